// Renders the six faces of the cube texture it controls from one point in the scene, for
// environment reflections: before the frame is drawn, a square camera with a quarter-turn
// field of view looks from the centre node's world position along each axis in turn and
// draws the controller's node list into that face. Once, or every frame with
// `regenerate`; a cube rendered once is rendered again when the renderer has let go of its
// device texture (after a lost device, say).
#pragma once

#include "engine/animation/PostUpdateController.h"
#include "engine/animation/RenderList.h"

namespace Vorn {

class Node;

class RenderCubeTextureController : public PostUpdateController {
    VORN_DECLARE_CLASS(RenderCubeTextureController)
public:
    explicit RenderCubeTextureController(const String& controllerName = String());

    // Streaming, after Controller's part: regenerate, the centre node's reference, the
    // node list.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Draws the six faces into a controlled CubeTexture (nothing for any other object),
    // leaving the renderer's camera and targets as it found them.
    void PostUpdate() override;

    // Where each face's camera looks, which way is up and which way is right.
    struct Face {
        Vector3 direction, up, right;
    };
    static const Face Faces[6];

    // The node is not held: it lives in the scene, which may itself hold this controller.
    void SetCenterNode(Node* node) { centerNode = node; }
    Node* GetCenterNode() const { return centerNode; }
    bool IsRendered() const { return rendered; }

    RenderList nodes;
    bool regenerate = false;

private:
    Node* centerNode = nullptr;
    bool rendered = false; // not stored
};

VORN_REGISTER_CLASS(RenderCubeTextureController)

} // namespace Vorn
