// The image codec "CUBEImageCodec" (extensions "CUBE", "cube", "Cube"): the six faces of a
// cube map as six TGA pictures one after another, faces in slice order 0 to 5. Its images
// are VolumeImages of depth 6; all six faces share one size and one format.
#pragma once

#include "engine/resources/Codec.h"

namespace Vorn {

class CubeImageCodec : public ImageCodec {
public:
    CubeImageCodec();

    // StatusOk; StatusFailed for a target that is no VolumeImage, a file that cannot be
    // read, or a face that is missing, damaged or unlike the first; StatusMissing for a null
    // argument.
    int Load(VirtualFile* file, Image* image) override;
    // StatusOk; StatusFailed for an image that is no VolumeImage of six slices with pixels,
    // or a file that cannot be written; StatusNoMemory; StatusMissing for a null argument or
    // a format other than RGB or RGBA.
    int Save(VirtualFile* file, Image* image) override;
};

} // namespace Vorn
