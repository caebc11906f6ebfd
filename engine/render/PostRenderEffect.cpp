/*
 * Builds the passes and techniques behind the post-render effects, and implements the effects'
 * capture, letterbox, streaming and film-clock methods. Every effect gets a letterbox technique
 * whose two passes draw the children into the band and then restore the viewport. The sepia and
 * film techniques start with a capture pass, whose PassDraw sends the children into the screen
 * texture. Full-screen program passes then draw that capture back and answer PassSkipChildren.
 * Each technique builds its passes on the first Validate. Update advances the film clock, and the
 * film passes read their per-frame constants from that clock.
 */
#include "engine/render/PostRenderEffect.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"
#include "engine/render/SepiaTone.h"
#include "engine/render/Shader.h"
#include "engine/render/Technique.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Triangles.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(PostRenderEffect, SceneNodeEffect, "Vorn.PostRenderEffect")
VORN_IMPLEMENT_CLASS(SepiaPostRenderEffect, PostRenderEffect, "Vorn.SepiaPostRenderEffect")
VORN_IMPLEMENT_CLASS(SepiaFilmPostRenderEffect, SepiaPostRenderEffect, "Vorn.SepiaFilmPostRenderEffect")

namespace {

// The programs take the quad's clip-space corners as they are and map them to texture
// coordinates ((x + 1) / 2, (1 - y) / 2). The two that read the capture add c2.xy, half a
// texel: Direct3D 9 puts pixel centres on whole coordinates, so without it every pixel
// would sample the capture on the seam between two texels and the picture would come back
// blurred or shifted by one pixel.
const char SepiaVertexProgram[] = "vs_1_1\n"
                                  "def c1, 0, 1, 0.5, 0\n"
                                  "dcl_position v0\n"
                                  "\tmov oD0.x, c0.x\n"
                                  "\tmov oPos.xy, v0.xyyy\n"
                                  "\tmov oPos.zw, c1.yyxy\n"
                                  "\tadd r0.x, c1.y, v0.x\n"
                                  "\tadd r0.y, c1.y, -v0.y\n"
                                  "\tmov r1.xy, c2\n"
                                  "\tmad oT0.xy, c1.z, r0.xy, r1.xy\n";

// captured × (1 − p) + (luminance + tint) × p, with p, the diffuse red, clamped to [0, 1].
const char SepiaPixelProgram[] = "ps.1.1\n"
                                 "def c0, 1.000000, 0.000000, 0.000000, 0.000000\n"
                                 "def c1, " VORN_SEPIA_TEXT(VORN_SEPIA_LUMINANCE) ", 0.000000\n"
                                 "def c2, " VORN_SEPIA_TEXT(VORN_SEPIA_TINT) ", 0.000000\n"
                                 "tex t0\n"
                                 "dp3 t1.rgb, c0, v0\n"
                                 "dp3 t2.rgb, t0, c1\n"
                                 "dp3 t3.rgb, c0, v0\n"
                                 "+ mov_sat t1.a, t1.b\n"
                                 "mul r0.a, t0.a, t3.b\n"
                                 "add t1.rgb, t2, c2\n"
                                 "+ mad r0.a, 1-t1.a, t0.a, r0\n"
                                 "mul r1.rgb, t1, t3\n"
                                 "mad r0.rgb, 1-t1.a, t0, r1\n";

// As the sepia program, with the flicker in the diffuse green.
const char FilmVertexProgram[] = "vs_1_1\n"
                                 "def c1, 0, 1, 0.5, 0\n"
                                 "dcl_position v0\n"
                                 "\tmov oD0.xy, c0\n"
                                 "\tmov oPos.xy, v0.xyyy\n"
                                 "\tmov oPos.zw, c1.yyxy\n"
                                 "\tadd r0.x, c1.y, v0.x\n"
                                 "\tadd r0.y, c1.y, -v0.y\n"
                                 "\tmov r1.xy, c2\n"
                                  "\tmad oT0.xy, c1.z, r0.xy, r1.xy\n";

// captured × (1 − p) + (flicker × luminance + tint) × p, with the flicker in the diffuse green and
// p the diffuse red clamped to [0, 1]; alpha is mixed the same way.
const char FilmPixelProgram[] = "ps.1.1\n"
                                "def c0, 0.000000, 1.000000, 0.000000, 0.000000\n"
                                "def c1, " VORN_SEPIA_TEXT(VORN_SEPIA_LUMINANCE) ", 0.000000\n"
                                "def c2, 1.000000, 0.000000, 0.000000, 0.000000\n"
                                "def c3, " VORN_SEPIA_TEXT(VORN_SEPIA_TINT) ", 0.000000\n"
                                "tex t0\n"
                                "dp3 t1.rgb, c0, v0\n"
                                "dp3 t2.rgb, t0, c1\n"
                                "dp3 t3.rgb, c2, v0\n"
                                "+ mov t1.a, t1.b\n"
                                "dp3 t1.rgb, c2, v0\n"
                                "+ mov t2.a, t2.b\n"
                                "mad t2.rgb, t1.a, t2.a, c3\n"
                                "+ mov_sat t3.a, t3.b\n"
                                "mul r0.rgb, t2, t1\n"
                                "+ mul r1.a, t0.a, t1.b\n"
                                "mad r0.rgb, 1-t3.a, t0, r0\n"
                                "+ mad r0.a, 1-t3.a, t0.a, r1\n";

// A strip 0.1 clip units wide whose left edge is at c1.x.
const char LineVertexProgram[] = "vs_1_1\n"
                                 "def c2, 1, 0.050000001, 0, 0.5\n"
                                 "dcl_position v0\n"
                                 "\tmov oD0.x, c0.x\n"
                                 "\tmov r1, c2\n"
                                 "\tadd r0.x, v0.x, r1.x\n"
                                 "\tmad oPos.x, r0.x, r1.y, c1.x\n"
                                 "\tmov oPos.y, v0.y\n"
                                 "\tmov oPos.zw, r1.xxzx\n"
                                 "\tadd r0.x, r1.x, v0.x\n"
                                 "\tadd r0.y, r1.x, -v0.y\n"
                                 "\tmul oT0.xy, r1.w, r0.xy\n";

// The whole screen, its texture coordinates shifted by c1.xy.
const char GrainVertexProgram[] = "vs_1_1\n"
                                  "def c2, 0, 1, 0.5, 0\n"
                                  "dcl_position v0\n"
                                  "\tmov oD0.x, c0.x\n"
                                  "\tmov oPos.xy, v0.xyyy\n"
                                  "\tmov r1.xyz, c2\n"
                                  "\tmov oPos.zw, r1.yyxy\n"
                                  "\tadd r0.x, r1.y, v0.x\n"
                                  "\tadd r0.y, r1.y, -v0.y\n"
                                  "\tmad oT0.xy, r1.z, r0.xy, c1.xy\n";

// The noise texture's colour and alpha scaled by the diffuse red.
const char NoisePixelProgram[] = "ps.1.1\n"
                                 "def c0, 1.000000, 0.000000, 0.000000, 0.000000\n"
                                 "tex t0\n"
                                 "dp3 t1.rgb, c0, v0\n"
                                 "mul r0.rgb, t0, t1\n"
                                 "+ mul r0.a, t0.a, t1.b\n";

// Two triangles covering clip space from (-1, -1) to (1, 1). The vertex programs read only x and y
// and write their own z and w, so the third value is never read.
const float quadCorners[6][3] = {
    { -1.0f, -1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f }, { 1.0f, -1.0f, 0.0f },
    { -1.0f, -1.0f, 0.0f }, { -1.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f },
};

// Both the widescreen band and the scratch line wobble at 60 radians a second.
constexpr float wobbleRate = 60.0f;

// 0 to 1 from the standard generator's fifteen bits, which is all of it on Windows; other
// libraries' larger range is cut to the same, so the jumps stay in their bounds.
float RandomFraction()
{
    // For example, a draw of 16383 gives about 0.5, and 32767 gives exactly 1.0, so callers can
    // get either end of their range.
    return static_cast<float>(std::rand() & 0x7FFF) / 32767.0f;
}

// A pass of the post-render effects: it acts on its effect and the current renderer.
class PostPass : public Pass {
public:
    // The pass holds its effect by reference, so the effect must outlive every pass its techniques
    // create.
    explicit PostPass(PostRenderEffect& owner) : effect(owner) {}

    int Apply() override
    {
        Renderer* renderer = GetRenderer();
        // A pass not yet bound to a renderer answers StatusMissing and binds nothing.
        return renderer ? Apply(*renderer) : StatusMissing;
    }

protected:
    virtual int Apply(Renderer& renderer) = 0;

    PostRenderEffect& effect;
};

// The first letterbox pass: the children are drawn into the band.
class LetterboxPass : public PostPass {
public:
    using PostPass::PostPass;

protected:
    // The quad is bound but drawn with a count of 0. Answering PassDraw is what gets the children
    // drawn, now inside the band that ApplyLetterbox set.
    int Apply(Renderer& renderer) override
    {
        effect.BindScreenQuad(renderer);
        effect.ApplyLetterbox(renderer);
        renderer.Draw(0);
        return PassDraw;
    }
};

// The second: back to the whole viewport, the children not drawn again.
class RestorePass : public PostPass {
public:
    using PostPass::PostPass;

protected:
    int Apply(Renderer& renderer) override
    {
        effect.BindScreenQuad(renderer);
        effect.RestoreViewport(renderer);
        renderer.Draw(0);
        return PassSkipChildren;
    }
};

class CapturePass : public PostPass {
public:
    using PostPass::PostPass;

protected:
    // Clearing colour and depth at the start of each capture keeps the last frame's picture and
    // depth out of the texture. PassDraw then has the children drawn into it.
    int Apply(Renderer& renderer) override
    {
        effect.BeginCapture(renderer);
        renderer.Clear(ClearColor | ClearDepth, renderer.GetClearColor(), 1.0f, 0);
        renderer.Draw(0);
        return PassDraw;
    }
};

// A full-screen pass drawn through its own pair of programs. The quad covers what was
// drawn before, so the depth buffer takes no part.
class ScreenShaderPass : public PostPass {
public:
    // Either allocation may fail under nothrow. The pass then reports IsComplete as false, and
    // AddShaderPass discards it.
    ScreenShaderPass(PostRenderEffect& owner, const char* vertexProgram, const char* pixelProgram)
        : PostPass(owner), vertexShader(new (std::nothrow) VertexShader()), pixelShader(new (std::nothrow) PixelShader())
    {
        if (vertexShader)
            vertexShader->SetSource(vertexProgram);
        if (pixelShader)
            pixelShader->SetSource(pixelProgram);
        if (RenderStateBlock* block = GetRenderStateBlock()) {
            block->depthTest = false;
            block->depthWrite = false;
        }
    }

    bool IsComplete() const { return vertexShader && pixelShader && GetRenderStateBlock(); }

protected:
    // The count is in four-float registers starting at c0, so 1 uploads four floats and 2 uploads
    // eight.
    void BindPrograms(Renderer& renderer, const float* constants, int32_t registerCount)
    {
        renderer.SetVertexShader(vertexShader.Get());
        renderer.SetVertexShaderConstants(0, constants, registerCount);
        renderer.SetPixelShader(pixelShader.Get());
    }
    // c2 of the capture programs: half a texel of the capture.
    void BindHalfTexel(Renderer& renderer)
    {
        const Texture* capture = effect.GetScreenTexture();
        const Image* image = capture ? capture->GetImage() : nullptr;
        // With no capture image, c2 is not written here.
        if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
            return;
        // For a 1280 × 540 capture this gives c2 = (0.000390625, 0.000926, 0, 0).
        const float halfTexel[4] = { 0.5f / float(image->GetWidth()), 0.5f / float(image->GetHeight()), 0.0f, 0.0f };
        renderer.SetVertexShaderConstants(2, halfTexel, 1);
    }
    // The capture is read back texel for texel, not filtered or wrapped.
    void SampleCaptureExactly()
    {
        // This assumes the pass has a render state block, which is why the constructors call it
        // only after IsComplete.
        TextureStage& stage = GetRenderStateBlock()->stages[0];
        stage.magFilter = TextureStage::MagNearest;
        stage.minFilter = TextureStage::MinNearest;
        stage.addressU = stage.addressV = TextureStage::AddressClamp;
    }

    Pointer<VertexShader> vertexShader;
    Pointer<PixelShader> pixelShader;
};

class SepiaPass : public ScreenShaderPass {
public:
    explicit SepiaPass(SepiaPostRenderEffect& owner)
        : ScreenShaderPass(owner, SepiaVertexProgram, SepiaPixelProgram), sepia(owner)
    {
        // Only the capture readers clamp and point-sample; the noise passes keep the default
        // sampling of their textures.
        if (IsComplete())
            SampleCaptureExactly();
    }

protected:
    int Apply(Renderer& renderer) override
    {
        // EndCapture must come first. It puts the render target back to the screen and binds the
        // quad with the capture on stage 0 before the draw reads it.
        effect.EndCapture(renderer);
        // c0.x reaches the pixel program as the diffuse red, the mix factor p, so a sepiaPower of
        // 0 leaves the capture unchanged.
        const float constants[4] = { sepia.sepiaPower, 0.0f, 0.0f, 0.0f };
        BindPrograms(renderer, constants, 1);
        BindHalfTexel(renderer);
        renderer.Draw(2);
        // The sepia technique ends with this pass, so the band is undone here.
        effect.RestoreViewport(renderer);
        return PassSkipChildren;
    }

private:
    SepiaPostRenderEffect& sepia;
};

class FlickerPass : public ScreenShaderPass {
public:
    explicit FlickerPass(SepiaFilmPostRenderEffect& owner)
        : ScreenShaderPass(owner, FilmVertexProgram, FilmPixelProgram), film(owner)
    {
        if (IsComplete())
            SampleCaptureExactly();
    }

protected:
    int Apply(Renderer& renderer) override
    {
        effect.EndCapture(renderer);
        // c0.x is the mix factor and c0.y is the flicker, which FilmVertexProgram copies to the
        // diffuse red and green.
        const float constants[4] = { film.sepiaPower, film.FlickerFactor(), 0.0f, 0.0f };
        BindPrograms(renderer, constants, 1);
        BindHalfTexel(renderer);
        renderer.Draw(2);
        // The viewport is not restored here. The line and grain passes that follow draw in the
        // same viewport, and the grain pass, the film technique's last, restores it.
        return PassSkipChildren;
    }

private:
    SepiaFilmPostRenderEffect& film;
};

// The line and the grain are laid over the picture by their noise's alpha.
class NoisePass : public ScreenShaderPass {
public:
    NoisePass(SepiaFilmPostRenderEffect& owner, const char* vertexProgram, bool grain)
        : ScreenShaderPass(owner, vertexProgram, NoisePixelProgram), film(owner), isGrain(grain)
    {
        // Blending lets the noise's alpha lay the line or grain over the sepia picture already
        // drawn.
        if (RenderStateBlock* block = GetRenderStateBlock())
            block->alphaBlend = true;
    }

protected:
    int Apply(Renderer& renderer) override
    {
        // BindScreenQuad also puts the screen texture on stage 0; the noise texture replaces it
        // below.
        effect.BindScreenQuad(renderer);
        float constants[8] = {};
        if (isGrain) {
            constants[0] = film.GrainStrength();
            // These eight floats fill c0 and c1. For grain, c0.x is the strength and c1.xy shifts
            // the texture. With filmTime 0 and jitterOffset 2, c1 = (0.25, 0.25).
            constants[4] = 0.5f * std::sin(0.01f * film.filmTime) + 0.125f * film.jitterOffset;
            constants[5] = 0.125f * film.jitterOffset;
        } else {
            // For the line, c0.x is the strength and c1.x is the strip's left edge, which
            // LineVertexProgram adds to its x.
            constants[0] = film.sepiaPower;
            constants[4] = film.LinePosition();
        }
        BindPrograms(renderer, constants, 2);
        // A scene without its noise picture gets no line or grain rather than a dark
        // strip from sampling nothing.
        BaseTexture* noise = isGrain ? film.GetGrainTexture() : film.GetLineTexture();
        renderer.SetTexture(noise, 0);
        renderer.Draw(noise ? 2 : 0);
        if (isGrain)
            effect.RestoreViewport(renderer);
        return PassSkipChildren;
    }

private:
    SepiaFilmPostRenderEffect& film;
    bool isGrain;
};

class LetterboxTechnique : public Technique {
public:
    explicit LetterboxTechnique(PostRenderEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        // Passes are built on the first call only; later calls report the list already made.
        if (passes.GetCount() > 0)
            return true;
        PostRenderEffect& post = *static_cast<PostRenderEffect*>(effect);
        // The short-circuit means the RestorePass is created only if the LetterboxPass was added.
        return AddPass(new (std::nothrow) LetterboxPass(post)) == 0 && AddPass(new (std::nothrow) RestorePass(post)) == 0;
    }
};

// Programs only: the sepia and film techniques need both vertex and pixel programs.
class ScreenProgramTechnique : public Technique {
public:
    explicit ScreenProgramTechnique(PostRenderEffect* owner) : Technique(owner) {}
    bool Validate() override
    {
        const Renderer* renderer = GetRenderer();
        // Shader support is checked on every call, before any cached passes are trusted, so a
        // renderer without programs always fails this technique.
        if (!renderer || renderer->GetVertexShaderLevel() == ShaderNone || renderer->GetPixelShaderLevel() == ShaderNone)
            return false;
        if (passes.GetCount() > 0)
            return true;
        if (BuildPasses())
            return true;
        // A partly built list is emptied. Otherwise the next Validate would see passes and report
        // success with some missing.
        passes.Clear();
        return false;
    }

protected:
    virtual bool BuildPasses() = 0;
    bool AddShaderPass(ScreenShaderPass* pass)
    {
        if (pass && !pass->IsComplete()) {
            // The rejected pass is handed to a Pointer that goes out of scope at once, so it is
            // released rather than left unowned.
            const Pointer<Pass> drop(pass);
            return false;
        }
        return AddPass(pass) == 0;
    }
};

class SepiaTechnique : public ScreenProgramTechnique {
public:
    using ScreenProgramTechnique::ScreenProgramTechnique;

protected:
    bool BuildPasses() override
    {
        auto& sepia = *static_cast<SepiaPostRenderEffect*>(effect);
        // The capture pass must come first, so its PassDraw fills the texture that the sepia pass
        // then draws back.
        return AddPass(new (std::nothrow) CapturePass(sepia)) == 0 && AddShaderPass(new (std::nothrow) SepiaPass(sepia));
    }
};

class FilmTechnique : public ScreenProgramTechnique {
public:
    using ScreenProgramTechnique::ScreenProgramTechnique;

protected:
    bool BuildPasses() override
    {
        auto& film = *static_cast<SepiaFilmPostRenderEffect*>(effect);
        // The order matters: capture, then flicker over the capture, then the line, then the
        // grain, which is the only one to restore the viewport.
        return AddPass(new (std::nothrow) CapturePass(film)) == 0 &&
               AddShaderPass(new (std::nothrow) FlickerPass(film)) &&
               AddShaderPass(new (std::nothrow) NoisePass(film, LineVertexProgram, false)) &&
               AddShaderPass(new (std::nothrow) NoisePass(film, GrainVertexProgram, true));
    }
};

} // namespace

// --- PostRenderEffect ------------------------------------------------------------------------

PostRenderEffect::PostRenderEffect(const String& effectName) : SceneNodeEffect(effectName)
{
    Triangles* quad = new (std::nothrow) Triangles();
    Vector3Buffer* corners = new (std::nothrow) Vector3Buffer(6);
    // A failed allocation leaves screenQuad empty, so BindScreenQuad then binds no geometry.
    if (quad && corners && corners->GetElements()) {
        for (int i = 0; i < 6; ++i)
            corners->GetElements()[i] = Vector3(quadCorners[i][0], quadCorners[i][1], quadCorners[i][2]);
        quad->SetVertices(corners);
        screenQuad = quad;
    } else {
        // Neither object has been handed to a Pointer yet, so both are deleted directly.
        delete corners;
        delete quad;
    }
    // Every post-render effect gets this technique first; the derived constructors add theirs
    // after it.
    AddTechnique(new (std::nothrow) LetterboxTechnique(this));
}

PostRenderEffect::~PostRenderEffect() = default;

void PostRenderEffect::ApplyLetterbox(Renderer& renderer)
{
    if (film) {
        const float width = static_cast<float>(renderer.GetViewportWidth());
        const float height = static_cast<float>(renderer.GetViewportHeight());
        // For a 1280 × 720 viewport, the band starts at y = 90 and is 540 high.
        renderer.SetViewport(0.0f, 0.125f * height, width, 0.75f * height);
        savedViewportWidth = width;
        savedViewportHeight = height;
        renderer.letterboxActive = true;
    } else {
        renderer.letterboxActive = false;
    }
    // The camera's matrices are updated after either branch, so its projection follows whatever
    // viewport is now set.
    if (Camera* camera = renderer.GetCamera())
        camera->UpdateMatrices();
}

void PostRenderEffect::RestoreViewport(Renderer& renderer)
{
    if (film)
        renderer.SetViewport(0.0f, 0.0f, savedViewportWidth, savedViewportHeight);
}

void PostRenderEffect::BindScreenQuad(Renderer& renderer)
{
    // A missing quad passes null for both the stream and the geometry instead of dereferencing it.
    renderer.SetPositionStream(screenQuad ? screenQuad->vertices.Get() : nullptr);
    renderer.SetCurrentGeometry(screenQuad.Get());
    renderer.SetTexture(screenTexture.Get(), 0);
}

void PostRenderEffect::BeginCapture(Renderer& renderer)
{
    ApplyLetterbox(renderer);
    const int32_t width = renderer.GetViewportWidth();
    const int32_t height = renderer.GetViewportHeight();
    const Image* image = screenTexture ? screenTexture->GetImage() : nullptr;
    // The size is taken after ApplyLetterbox, so with film set a 1280 × 720 screen gives a 1280 ×
    // 540 capture. A size change remakes the texture on the next capture.
    if (!image || image->GetWidth() != width || image->GetHeight() != height) {
        // A failed allocation leaves no texture: the children are then drawn straight
        // into the band, and the sepia pass finds nothing to lay over them.
        Image* screen = new (std::nothrow) Image(String("Screen Image"), PixelRgba, width, height);
        Texture* texture = screen ? new (std::nothrow) Texture(String("Screen Texture"), screen) : nullptr;
        if (!texture)
            delete screen;
        // Assigning to the Pointer releases any earlier capture texture.
        screenTexture = texture;
    }
    // Without a texture the render target is left unchanged, so the children go wherever it
    // already points.
    if (screenTexture)
        renderer.SetRenderTarget(screenTexture.Get());
    renderer.SetCurrentGeometry(screenQuad.Get());
}

void PostRenderEffect::EndCapture(Renderer& renderer)
{
    // The render target is reset only when BeginCapture could have set one.
    if (screenTexture)
        renderer.SetRenderTarget(nullptr);
    ApplyLetterbox(renderer);
    BindScreenQuad(renderer);
}

int PostRenderEffect::Save(Stream& stream)
{
    if (SceneNodeEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    // Load must read the fields in exactly the order written here: the base part, then this flag,
    // then whatever derived classes add.
    if (stream.WriteBool(film) != 0) {
        LogError("Невозможно сохранить флаг фильма. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int PostRenderEffect::Load(Stream& stream)
{
    if (SceneNodeEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (stream.ReadBool(film) != 0) {
        LogError("Невозможно загрузить флаг фильма. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

// --- SepiaPostRenderEffect -------------------------------------------------------------------

SepiaPostRenderEffect::SepiaPostRenderEffect(const String& effectName) : SepiaPostRenderEffect(effectName, true) {}

SepiaPostRenderEffect::SepiaPostRenderEffect(const String& effectName, bool sepiaTechnique)
    : PostRenderEffect(effectName)
{
    // The film effect passes false, so it carries only its own film technique next to the
    // letterbox one.
    if (sepiaTechnique)
        AddTechnique(new (std::nothrow) SepiaTechnique(this));
}

int SepiaPostRenderEffect::Save(Stream& stream)
{
    if (PostRenderEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteFloat(sepiaPower) != 0) {
        LogError("Невозможно сохранить степень сепии. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int SepiaPostRenderEffect::Load(Stream& stream)
{
    if (PostRenderEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (stream.ReadFloat(sepiaPower) != 0) {
        LogError("Невозможно загрузить степень сепии. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

// --- SepiaFilmPostRenderEffect ---------------------------------------------------------------

SepiaFilmPostRenderEffect::SepiaFilmPostRenderEffect(const String& effectName)
    : SepiaPostRenderEffect(effectName, false)
{
    AddTechnique(new (std::nothrow) FilmTechnique(this));
}

void SepiaFilmPostRenderEffect::Update(double elapsedSeconds)
{
    // A timer starting at 0 jumps on the first update. For example, draws of 0.5 and 0.5 give a
    // 0.75 s wait with the line at 0.
    UpdateControllers(elapsedSeconds);
    filmTime += static_cast<float>(elapsedSeconds);
    jitterTimer -= static_cast<float>(elapsedSeconds);
    if (jitterTimer < 0.0f) {
        jitterTimer = RandomFraction() * 1.5f;
        jitterOffset = RandomFraction() * 4.0f - 2.0f;
    }
}

float SepiaFilmPostRenderEffect::FlickerFactor() const
{
    // At filmTime 0 the factor is 0.9; it swings 0.1 either side as the sine runs.
    return 0.9f + 0.1f * std::sin(wobbleRate * filmTime);
}

float SepiaFilmPostRenderEffect::LinePosition() const
{
    // The wobble's amplitude is 0.01 × jitterTimer, so it shrinks towards nothing as the jump
    // nears. With 0.5 s left, the swing is ±0.005.
    if (jitterTimer < 1.0f)
        return jitterOffset + 0.01f * jitterTimer * std::sin(wobbleRate * filmTime);
    return jitterOffset;
}

float SepiaFilmPostRenderEffect::GrainStrength() const
{
    if (jitterTimer < 0.3f)
        return 0.0f;
    // The strength runs from 0.25 to 0.75 times sepiaPower; with a sepiaPower of 1 and the sine at
    // 1 it is 0.75.
    return (0.5f + 0.25f * std::sin(10.0f * filmTime)) * sepiaPower;
}

Object* SepiaFilmPostRenderEffect::GetObjectByName(const String& wanted)
{
    // The first match wins, searched in order: the base effect, then the line texture, then the
    // grain texture.
    if (Object* found = SepiaPostRenderEffect::GetObjectByName(wanted))
        return found;
    if (lineTexture)
        if (Object* found = lineTexture->GetObjectByName(wanted))
            return found;
    return grainTexture ? grainTexture->GetObjectByName(wanted) : nullptr;
}

void SepiaFilmPostRenderEffect::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    SepiaPostRenderEffect::CollectObjectsByType(type, found);
    if (lineTexture)
        lineTexture->CollectObjectsByType(type, found);
    if (grainTexture)
        grainTexture->CollectObjectsByType(type, found);
}

int SepiaFilmPostRenderEffect::Save(Stream& stream)
{
    const char* const name = GetName().GetBuffer();
    if (SepiaPostRenderEffect::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(lineTexture.Get()) != 0) {
        LogError("Невозможно сохранить текстуру линий. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(grainTexture.Get()) != 0) {
        LogError("Невозможно сохранить текстуру зернистости. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int SepiaFilmPostRenderEffect::Load(Stream& stream)
{
    if (SepiaPostRenderEffect::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    // Each texture is assigned only after its own read succeeds. A failed grain read therefore
    // returns with the new line texture already in place.
    BaseTexture* line = nullptr;
    if (stream.ReadOwnedObject(line) != 0) {
        LogError("Невозможно загрузить текстуру линий. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    lineTexture = line;
    BaseTexture* grain = nullptr;
    if (stream.ReadOwnedObject(grain) != 0) {
        LogError("Невозможно загрузить текстуру зернистости. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return StatusFailed;
    }
    grainTexture = grain;
    return StatusOk;
}

} // namespace Vorn
