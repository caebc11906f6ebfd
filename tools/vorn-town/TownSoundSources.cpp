// Where the town's sounds play from: the tune and the projector everywhere, the others
// where they ring.
#include "engine/audio/SoundNode.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "tools/vorn-town/TownSections.h"

namespace Vorn {

namespace Town {

void PlaceSounds(SceneNode& root)
{
    // Sound: the tune and the projector everywhere, the creak of the hotel's sign where it
    // hangs. (Levels 0-100; the saver sets the projector's from the film strength.)
    SceneNode* sounds = Group(root, "Sounds", At(0, 0, 0));
    const struct {
        const char* name;
        const char* file;
        bool positional;
        Vector3 at;
        float minDistance;
        int32_t volume;
    } sources[] = {
        { "Sound Music", "Sounds\\music.ogg", false, Vector3(0, 0, 0), 3.4028235e38f, 60 },
        { "Sound Plenka", "Sounds\\projector.ogg", false, Vector3(0, 0, 0), 3.4028235e38f, 7 },
        { "Sound Sign", "Sounds\\windmill.ogg", true, Vector3(6.5f, 5.5f, 24.0f), 8.0f, 35 },
    };
    for (const auto& source : sources) {
        SoundNode* sound = new SoundNode(String(source.name));
        sound->localTransform = At(source.at.x, source.at.y, source.at.z);
        sound->soundFile = String(source.file);
        sound->positional = source.positional;
        sound->SetLooping(true);
        sound->SetMinDistance(source.minDistance);
        sound->SetVolume(source.volume);
        SceneAuthoring::AttachChild(*sounds, sound);
    }
}

} // namespace Town

} // namespace Vorn
