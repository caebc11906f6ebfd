// Work that waits until the whole scene has been updated: something registers with the
// renderer during the scene update (RegisterPostUpdate), and the renderer's BeginFrame
// runs PostUpdate once for each registration of that frame, after BeginScene and before
// the frame is drawn. The post-update controllers (engine/animation) are what registers;
// they render shadow maps, reflections and cube maps into textures.
#pragma once

namespace Vorn {

class PostUpdateHandler {
public:
    virtual void PostUpdate() = 0;

protected:
    ~PostUpdateHandler() = default;
};

} // namespace Vorn
