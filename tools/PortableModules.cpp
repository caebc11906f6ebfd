// The modules linked into the command-line tools and the native test and fuzz programs:
// every codec and the null renderer, so that they load files and make a renderer by name
// without a graphics device. The Windows programs link the saver's table instead
// (host/SaverModules.cpp).
#include "engine/render/NullRenderer.h"
#include "engine/resources/LinkedModules.h"

namespace Vorn {

namespace {

constexpr LinkedModule portableRenderers[] = {
    { "Null", nullptr, &CreateNullRenderer },
};

[[maybe_unused]] const bool portableModulesRegistration = RegisterLinkedModules<portableRenderers, linkedCodecModules>();

} // namespace

} // namespace Vorn
