// A camera with three more stored parameters that nothing in the engine reads; they are
// kept so that scenes that set them load and save unchanged.
#pragma once

#include "engine/scene/Camera.h"

namespace Vorn {

class FPCamera : public Camera {
    VORN_DECLARE_CLASS(FPCamera)
public:
    explicit FPCamera(const String& cameraName = String()) : Camera(cameraName) {}

    // Camera's part, then fpValueA, fpValueB (four bytes each) and fpFlag.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    float fpValueA = 1.0f;
    float fpValueB = 3.0f;
    bool fpFlag = false;
};

VORN_REGISTER_CLASS(FPCamera)

} // namespace Vorn
