// Turns the one-channel height image of the texture it controls into a tangent-space
// normal map, once: each pixel's normal comes from the height's fall towards its right and
// lower neighbours (wrapping round at the edges), scaled by `bumpScale`, stored as
// (n + 1) / 2 in red, green and blue, with the height kept in alpha when `heightInAlpha`.
// A flat region becomes (128, 128, 255). A texture whose image is not one 8-bit channel is
// left alone and looked at again at every update, since its image may still be replaced.
#pragma once

#include <cstdint>

#include "engine/animation/Controller.h"

namespace Vorn {

class NormalmapTextureController : public Controller {
    VORN_DECLARE_CLASS(NormalmapTextureController)
public:
    explicit NormalmapTextureController(const String& controllerName = String());

    // Streaming, after Controller's part: bumpScale, then heightInAlpha.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Converts a controlled Texture's height image (once); the active flag is not looked at.
    void Update(double elapsedSeconds) override;

    bool IsConverted() const { return converted; }

    // `src` holds width × height heights; `dst` receives 3 (or 4 with `alpha`) bytes a pixel.
    static void HeightToNormals(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, float scale,
                                bool alpha);

    float bumpScale = 5.0f;
    bool heightInAlpha = false;

private:
    bool converted = false; // not stored
    bool warned = false;    // the wrong format has been logged; not stored
};

VORN_REGISTER_CLASS(NormalmapTextureController)

} // namespace Vorn
