// Renders the scene mirrored in a horizontal plane into the texture it controls, for
// water that reflects what stands above it: before the frame is drawn, the main camera is
// turned for a moment into its mirror image below the plane y = h (h the plane node's
// height, 0 without one), its near plane made oblique so that the card clips away what
// lies below the water, and the controller's node list is drawn into the texture with the
// winding reversed; the camera, targets and viewport are then put back. With the film
// look's band on, the reflection is drawn into the same band, so that the water can look
// it up at its own position on the screen.
#pragma once

#include "engine/animation/PostUpdateController.h"
#include "engine/animation/RenderList.h"
#include "engine/core/Matrix4.h"

namespace Vorn {

class Node;

class RenderScreenspaceReflectTextureController : public PostUpdateController {
    VORN_DECLARE_CLASS(RenderScreenspaceReflectTextureController)
public:
    explicit RenderScreenspaceReflectTextureController(const String& controllerName = String());

    // Streaming, after Controller's part: the plane node's reference, the node list.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Draws the mirrored view into a controlled Texture (nothing for any other object, or
    // without a current camera).
    void PostUpdate() override;

    // The mirror in the plane y = h, as a row-vector matrix applied before the view.
    static Matrix4 MirrorMatrix(float h);
    // `projection` with its near plane replaced by the plane y = h, given the inverse
    // transpose of the view-projection; unchanged when the plane passes through the eye.
    static Matrix4 ObliqueProjection(const Matrix4& projection, const Matrix4& inverseTranspose, float h);

    // The node is not held: it lives in the scene, which may itself hold this controller.
    void SetPlaneNode(Node* node) { planeNode = node; }
    Node* GetPlaneNode() const { return planeNode; }

    RenderList nodes;

private:
    Node* planeNode = nullptr;
};

VORN_REGISTER_CLASS(RenderScreenspaceReflectTextureController)

} // namespace Vorn
