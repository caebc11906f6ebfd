// One pass of an effect: a render state block plus Apply, which binds the vertex streams,
// shaders, shader constants and textures for one draw of the geometry. The renderer keeps
// the pass's vertex layout and recorded states through the RendererResource part; the
// changed flag tells it to record them again at the next draw.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Pointer.h"
#include "engine/core/Status.h"
#include "engine/render/RenderStateBlock.h"
#include "engine/resources/RendererResource.h"

namespace Vorn {

// What a pass's Apply answers, and an effect's ApplyPass hands on. Only PassDraw has the
// geometry, or a scene node's children, drawn with the pass; callers test for anything else.
// A pass that cannot bind what it needs answers a failure status (StatusFailed,
// StatusMissing). PassSkipChildren is no failure: a scene-node effect's pass that draws all
// it draws itself (a full-screen pass over the captured picture) answers it, so that the
// children are not drawn again in that pass. It has the value 1, as a failure does.
enum : int {
    PassDraw = StatusOk,
    PassSkipChildren = 1,
};

class Pass : public Object, public RendererResource {
    VORN_DECLARE_CLASS(Pass)
public:
    // Asks the renderer it is bound to, if any, to release what it cached for the pass.
    ~Pass() override;

    // Binds what the pass draws with: PassDraw, PassSkipChildren or a failure status.
    virtual int Apply() = 0;
    // Marks the pass changed; derived passes also copy their effect's settings.
    virtual void Refresh();

    RenderStateBlock* GetRenderStateBlock() const { return renderStateBlock.Get(); }

protected:
    explicit Pass(const String& passName = String());

    Pointer<RenderStateBlock> renderStateBlock; // made by the constructor, with the defaults
};

VORN_REGISTER_CLASS(Pass)

} // namespace Vorn
