// The modules the saver links in: its Direct3D 9 renderer and the codecs for its archives,
// images and scene, and the sound manager, which loads the audio library the saver carries.
// Every program that links the host gets this table, the Windows tests included, so they
// create "DirectX9" by name just as the saver does.
#include "engine/audio/SoundManager.h"
#include "engine/render/d3d9/D3D9Module.h"
#include "engine/resources/LinkedModules.h"

namespace Vorn {

namespace {

constexpr LinkedModule saverRenderers[] = {
    { "DirectX9", nullptr, &CreateD3D9Renderer },
};

[[maybe_unused]] const bool saverModulesRegistration = RegisterLinkedModules<saverRenderers, linkedCodecModules>();
[[maybe_unused]] const bool saverSoundRegistration = SoundManager::RegisterLifecycle();

} // namespace

} // namespace Vorn
