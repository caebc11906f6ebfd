// Where the town's sounds play from: the tune and the projector everywhere, the bell, the
// windmill and the piano where they ring, and the wind from the west across the valley.
#include "engine/audio/SoundNode.h"
#include "engine/audio/SoundNode2.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownSections.h"

namespace Vorn {

namespace Town {

namespace {

constexpr float Everywhere = 3.4028235e38f; // the minimum distance of a sound not placed

} // namespace

void PlaceSounds(SceneNode& root)
{
    // Levels 0-100. The saver sets the projector's from the film strength, so its 7 here
    // only matters to a viewer that does not. A sound that does not loop is restarted
    // `rate` times a second: the bell once a quarter of a minute, so every few shots of the
    // tour hear it ring out.
    SceneNode* sounds = Group(root, "Sounds", At(0, 0, 0));
    const Vector3 hub = Layout::Windmill + Vector3(0, Layout::WindmillHubHeight, 0);
    const struct {
        const char* name;
        const char* file;
        bool positional;
        Vector3 at;
        float minDistance;
        int32_t volume;
        bool looping;
        float rate; // plays per second when not looping
    } sources[] = {
        { "Sound Music", "Sounds\\music.ogg", false, Vector3(0, 0, 0), Everywhere, 60, true, 0 },
        { "Sound Plenka", "Sounds\\projector.ogg", false, Vector3(0, 0, 0), Everywhere, 7, true, 0 },
        { "Sound Bell", "Sounds\\bell.ogg", true, Layout::Belfry, 30.0f, 80, false, 1.0f / 15.0f },
        { "Sound Windmill", "Sounds\\windmill.ogg", true, hub, 8.0f, 35, true, 0 },
        { "Sound Piano", "Sounds\\piano.ogg", true, Layout::SaloonPiano, 6.0f, 45, true, 0 },
    };
    for (const auto& source : sources) {
        SoundNode* sound = new SoundNode(String(source.name));
        sound->localTransform = At(source.at.x, source.at.y, source.at.z);
        sound->soundFile = String(source.file);
        sound->positional = source.positional;
        sound->SetLooping(source.looping);
        sound->SetRate(source.rate);
        sound->SetMinDistance(source.minDistance);
        sound->SetVolume(source.volume);
        SceneAuthoring::AttachChild(*sounds, sound);
    }

    // The wind: one of two gusts every 12 s from the start, never cut short (the longer
    // gust lasts 9 s); the dust on the street rises in step with them (TownAir.cpp). It blows from far out in the west; its minimum distance reaches past the whole
    // town, so it is as loud everywhere and only turns with the camera.
    SoundNode2* wind = new SoundNode2(String("Sound Wind"));
    wind->localTransform = At(-250.0f, 20.0f, 0.0f);
    wind->soundFileA = String("Sounds\\wind1.ogg");
    wind->soundFileB = String("Sounds\\wind2.ogg");
    wind->positional = true;
    wind->SetMinDistance(450.0f);
    wind->SetVolume(40);
    wind->SetTiming(12.0f, 0.0f);
    SceneAuthoring::AttachChild(*sounds, wind);
}

} // namespace Town

} // namespace Vorn
