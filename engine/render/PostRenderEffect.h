// Effects on everything a scene node draws below it: attached to the scene's top node they
// give the whole picture its film look. Three classes build on one another:
// - PostRenderEffect narrows the picture to a widescreen band when `film` is set;
// - SepiaPostRenderEffect draws the children into a screen-sized texture and lays that
//   back over the screen mixed with a sepia tone, `sepiaPower` of the way;
// - SepiaFilmPostRenderEffect adds brightness flicker, a jumping scratch line and moving
//   grain, each a blended full-screen pass over its own noise texture.
// Without vertex and pixel programs the last two fall back to the band alone.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/render/SceneNodeEffect.h"
#include "engine/render/Texture.h"

namespace Vorn {

class Renderer;
class Triangles;

class PostRenderEffect : public SceneNodeEffect {
    VORN_DECLARE_CLASS(PostRenderEffect)
public:
    explicit PostRenderEffect(const String& effectName = String());
    ~PostRenderEffect() override;

    // Streaming, after the scene-node effect's part: the film flag.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // With film set: the viewport W × H becomes the band (0, H/8) of W × 3H/4, W and H are
    // kept for RestoreViewport and the renderer's letterboxActive is set; with film clear
    // the viewport is left alone and the flag cleared. The current camera's matrices then
    // follow the viewport either way.
    void ApplyLetterbox(Renderer& renderer);
    // Back to the viewport ApplyLetterbox found; nothing with film clear.
    void RestoreViewport(Renderer& renderer);
    // The full-screen quad as the current geometry, with the screen texture on stage 0.
    void BindScreenQuad(Renderer& renderer);
    // Sends the children into the screen texture, made or remade at the size of the
    // (letterboxed) viewport.
    void BeginCapture(Renderer& renderer);
    // Back to the screen, letterboxed again, with the quad bound to draw the capture.
    void EndCapture(Renderer& renderer);

    Triangles* GetScreenQuad() const { return screenQuad.Get(); }
    Texture* GetScreenTexture() const { return screenTexture.Get(); }

    bool film = false; // widescreen band

protected:
    Pointer<Triangles> screenQuad;    // two triangles over clip space
    Pointer<Texture> screenTexture;   // the capture, made on first use
    float savedViewportWidth = 0.0f;  // the viewport before the band
    float savedViewportHeight = 0.0f;
};

VORN_REGISTER_CLASS(PostRenderEffect)

class SepiaPostRenderEffect : public PostRenderEffect {
    VORN_DECLARE_CLASS(SepiaPostRenderEffect)
public:
    explicit SepiaPostRenderEffect(const String& effectName = String());

    // Streaming, after the film flag: the sepia power.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    float sepiaPower = 1.0f; // 0 keeps the colours, 1 is full sepia

protected:
    // The film effect brings a technique of its own in place of the sepia one.
    SepiaPostRenderEffect(const String& effectName, bool sepiaTechnique);
};

VORN_REGISTER_CLASS(SepiaPostRenderEffect)

class SepiaFilmPostRenderEffect : public SepiaPostRenderEffect {
    VORN_DECLARE_CLASS(SepiaFilmPostRenderEffect)
public:
    explicit SepiaFilmPostRenderEffect(const String& effectName = String());

    // Streaming, after the sepia power: the line and grain textures.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // The controllers, then the film clock and the scratch line's jumps: when the wait
    // runs out the line moves to a random place in [-2, 2] and waits up to 1.5 s again.
    void Update(double elapsedSeconds) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    void SetLineTexture(BaseTexture* texture) { lineTexture = texture; }
    BaseTexture* GetLineTexture() const { return lineTexture.Get(); }
    void SetGrainTexture(BaseTexture* texture) { grainTexture = texture; }
    BaseTexture* GetGrainTexture() const { return grainTexture.Get(); }

    // Values the passes draw with this frame.
    // Brightness of the flicker, 0.8 to 1.0.
    float FlickerFactor() const;
    // Left edge of the scratch line in clip units, wobbling in the last second of a wait.
    float LinePosition() const;
    // Strength of the grain, none in the last 0.3 s of a wait.
    float GrainStrength() const;

    float filmTime = 0.0f;     // seconds of film
    float jitterTimer = 0.0f;  // seconds until the line jumps
    float jitterOffset = 0.0f; // where the line is, -2 to 2

protected:
    Pointer<BaseTexture> lineTexture;
    Pointer<BaseTexture> grainTexture;
};

VORN_REGISTER_CLASS(SepiaFilmPostRenderEffect)

} // namespace Vorn
