/*
 * Starts a query's visible-pixel count at zero; on destruction the release is skipped when
 * RendererOf finds no renderer.
 */
#include "engine/render/OcclusionQuery.h"

#include "engine/render/Renderer.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(OcclusionQuery, Object, "Vorn.OcclusionQuery")

OcclusionQuery::OcclusionQuery(const String& queryName) : Object(queryName), visiblePixelCount(0) {}

OcclusionQuery::~OcclusionQuery()
{
    if (Renderer* renderer = RendererOf(*this))
        renderer->ReleaseQuery(this);
}

} // namespace Vorn
