// The kinds of device call the renderer counts, named for the benchmarks' tables.
#pragma once

#include <cstdint>

#include "engine/render/DeviceStateCache.h"

namespace Vorn {

// Pairs a label with a member pointer, so one loop can read each counter from any counts object
// through counts.*kind.count.
struct DeviceCallKind {
    const char* name;
    int64_t DeviceCallCounts::*count;
};

// Rows appear in the order given here. Each row names one DeviceCallCounts field, and the last
// groups clears, targets and viewports under a single counter.
inline constexpr DeviceCallKind deviceCallKinds[] = {
    { "render states", &DeviceCallCounts::renderStates },
    { "texture stage states", &DeviceCallCounts::textureStageStates },
    { "sampler states", &DeviceCallCounts::samplerStates },
    { "textures", &DeviceCallCounts::textures },
    { "programs", &DeviceCallCounts::programs },
    { "vertex declarations", &DeviceCallCounts::declarations },
    { "stream sources", &DeviceCallCounts::streams },
    { "index buffers", &DeviceCallCounts::indices },
    { "constant uploads", &DeviceCallCounts::constants },
    { "transforms", &DeviceCallCounts::transforms },
    { "materials", &DeviceCallCounts::materials },
    { "draw calls", &DeviceCallCounts::draws },
    { "buffer and texture uploads", &DeviceCallCounts::uploads },
    { "other (clears, targets, viewports)", &DeviceCallCounts::other },
};

} // namespace Vorn
