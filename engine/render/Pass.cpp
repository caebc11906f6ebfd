#include "engine/render/Pass.h"

#include "engine/render/Renderer.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(Pass, Object, "Vorn.Pass")

Pass::Pass(const String& passName) : Object(passName), renderStateBlock(new (std::nothrow) RenderStateBlock()) {}

Pass::~Pass()
{
    // The vertex declaration lives in this pass, the recorded states in its block; either
    // may be stored without the other.
    Renderer* renderer = RendererOf(*this);
    if (!renderer && renderStateBlock)
        renderer = RendererOf(*renderStateBlock);
    if (renderer)
        renderer->ReleasePass(this);
}

void Pass::Refresh()
{
    SetChanged(true);
}

} // namespace Vorn
