// Counts the pixels that pass the depth test between BeginQuery and EndQuery; the renderer
// makes the device query at the first use and writes the count here.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/resources/RendererResource.h"

namespace Vorn {

class OcclusionQuery : public Object, public RendererResource {
    VORN_DECLARE_CLASS(OcclusionQuery)
public:
    // Asks the renderer holding the device query, if any, to release it.
    ~OcclusionQuery() override;

    int32_t GetVisiblePixelCount() const { return visiblePixelCount; }
    void SetVisiblePixelCount(int32_t count) { visiblePixelCount = count; }

protected:
    explicit OcclusionQuery(const String& queryName = String());

    int32_t visiblePixelCount;
};

VORN_REGISTER_CLASS(OcclusionQuery)

} // namespace Vorn
