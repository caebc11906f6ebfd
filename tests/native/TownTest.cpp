// The town scene the build packs into the saver: its pictures are the same on every run,
// and the engine loads it back from its folder with the objects the saver relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/animation/RenderCubeTextureController.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/audio/SoundNode.h"
#include "engine/audio/SoundNode2.h"
#include "engine/core/Stream.h"
#include "engine/render/GlossReflectiveCubeTextureEffect.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/render/Texture.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "engine/render/TextureEffect.h"
#include "engine/scene/BoundingVolume.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/SceneNode.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TempDirectory.h"
#include "tools/vorn-town/Town.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownSounds.h"
#include "audiolib/core/OggDecoder.h"

using namespace Vorn;

namespace {

const char* const textureFiles[] = { "ground.jpg", "planks.jpg", "shingles.jpg", "sky.jpg", "Wanted_USER.jpg",
                                     "dial.tga", "siding.jpg", "brick.jpg", "stone.jpg", "adobe.jpg", "tin.jpg",
                                     "road.jpg", "mesa.jpg", "signs.jpg", "window.jpg", "door.jpg", "barrel.jpg",
                                     "crate.jpg", "iron.jpg", "canvas.jpg", "cactus.jpg", "shrub.tga",
                                     "tumbleweed.tga", "bird.tga", "folk.tga", "shadow.tga", "Vorn_linenoisemap.tga",
                                     "Vorn_grainnoisemap.tga", "brass.jpg", "brass-gloss.jpg" };

class TownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* codec : { "JPGImageCodec", "TGAImageCodec" })
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0);
    }
};

// The folder's files attached under the file manager's root, as a mounted archive is.
VirtualDirectory* Mount(const VornTest::TempDirectory& folder)
{
    VirtualDirectory* top = new VirtualDirectory(String(folder.Path().c_str()));
    top->AttachFile(new VirtualFile(String("Main.STR")));
    // Every picture the tool wrote: the scene names each one it uses.
    VirtualDirectory* textures = new VirtualDirectory(String("Textures"), top);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/Textures"))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    for (const std::string& file : written)
        textures->AttachFile(new VirtualFile(String(file.c_str())));
    VirtualDirectory* sounds = new VirtualDirectory(String("Sounds"), top);
    for (const char* file : { "music.ogg", "projector.ogg", "windmill.ogg", "bell.ogg", "piano.ogg", "wind1.ogg", "wind2.ogg" })
        sounds->AttachFile(new VirtualFile(String(file)));
    EXPECT_EQ(FileManager::GetRoot()->AttachDirectory(top), 0);
    return top;
}

// The town as the saver loads it: written to the folder, mounted, read back.
Pointer<Object> WriteAndLoad(const VornTest::TempDirectory& folder, VirtualDirectory*& mounted)
{
    Pointer<Object> loaded;
    EXPECT_EQ(Town::Write(folder.Path().c_str(), nullptr), 0);
    mounted = Mount(folder);
    VirtualFile* file = FileManager::FindFile(String("Main.STR"));
    EXPECT_NE(file, nullptr);
    if (!file || file->Open(VirtualFile::ReadMode) != 0)
        return loaded;
    EXPECT_EQ(ReadScene(*file, loaded), 0);
    file->Close();
    return loaded;
}

// The draw calls of a subtree: one for every geometry node that has an effect.
int DrawCalls(const Node& node)
{
    if (node.IsKindOf(GeometryNode::TYPE))
        return static_cast<const GeometryNode&>(node).GetEffect() ? 1 : 0;
    int calls = 0;
    if (node.IsKindOf(SceneNode::TYPE)) {
        const SceneNode& group = static_cast<const SceneNode&>(node);
        for (int32_t i = 0; i < group.GetChildCount(); ++i)
            if (const Node* child = group.GetChild(i))
                calls += DrawCalls(*child);
    }
    return calls;
}

// The meshes under a node whose texture has that name.
void MeshesWithTexture(const Node& node, const char* texture, std::vector<const GeometryNode*>& found)
{
    if (node.IsKindOf(GeometryNode::TYPE)) {
        const auto* effect = static_cast<const GeometryNode&>(node).GetEffect();
        if (effect && effect->IsKindOf(TextureEffect::TYPE) &&
            static_cast<const TextureEffect*>(effect)->GetTexture() &&
            static_cast<const TextureEffect*>(effect)->GetTexture()->GetName() == String(texture))
            found.push_back(static_cast<const GeometryNode*>(&node));
        return;
    }
    if (node.IsKindOf(SceneNode::TYPE)) {
        const SceneNode& group = static_cast<const SceneNode&>(node);
        for (int32_t i = 0; i < group.GetChildCount(); ++i)
            if (const Node* child = group.GetChild(i))
                MeshesWithTexture(*child, texture, found);
    }
}

} // namespace

// (Main.STR holds object numbers that keep counting within one process; the build's own
// test runs the tool twice and compares whole folders.)
TEST_F(TownTest, PicturesAreTheSameOnEveryRun)
{
    VornTest::TempDirectory first, second;
    ASSERT_EQ(Town::Write(first.Path().c_str(), nullptr), 0);
    ASSERT_EQ(Town::Write(second.Path().c_str(), nullptr), 0);
    EXPECT_FALSE(first.Read("Main.STR").empty());
    for (const char* file : textureFiles) {
        const std::string name = std::string("Textures/") + file;
        EXPECT_FALSE(first.Read(name).empty()) << file;
        EXPECT_TRUE(first.Read(name) == second.Read(name)) << file;
    }
}

TEST_F(TownTest, SceneLoadsWithTheObjectsTheSaverLooksFor)
{
    VornTest::TempDirectory folder;
    VirtualDirectory* mounted = nullptr;
    Pointer<Object> loaded = WriteAndLoad(folder, mounted);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsKindOf(SceneNode::TYPE));
    EXPECT_EQ(loaded->GetName(), String("Root"));

    Object* poster = loaded->GetObjectByName(String("Wanted_USER.jpg"));
    ASSERT_NE(poster, nullptr);
    EXPECT_TRUE(poster->IsKindOf(Texture::TYPE));
    ASSERT_NE(static_cast<Texture*>(poster)->GetImage(), nullptr);
    EXPECT_NE(static_cast<Texture*>(poster)->GetImage()->GetData(), nullptr);

    Array<Object*> found(1, 1);
    loaded->CollectObjectsByType(ScreensaverController::TYPE, found);
    ASSERT_EQ(found.GetCount(), 1);
    const ScreensaverController& tour = *static_cast<ScreensaverController*>(found[0]);
    // At least twenty shots of 8 to 20 s, each its own camera named by number and subject.
    ASSERT_GE(tour.GetSetCount(), 20);
    for (int32_t i = 0; i < tour.GetSetCount(); ++i) {
        const CameraSet& set = tour.GetSet(i);
        ASSERT_NE(set.camera, nullptr) << i;
        char number[16];
        std::snprintf(number, sizeof number, "Camera %02d ", int(i + 1));
        EXPECT_EQ(std::string(set.camera->GetName().GetBuffer()).rfind(number, 0), 0u) << set.camera->GetName().GetBuffer();
        EXPECT_GE(set.duration, 8.0) << i;
        EXPECT_LE(set.duration, 20.0) << i;
        EXPECT_NE(set.cameraAnimation, nullptr) << i;
        EXPECT_NE(set.targetAnimation, nullptr) << i;
    }
    // The names the saver looks for, and the placed sounds. Each source found its file:
    // a misspelt path would leave it silent without a word. The bell does not loop but is
    // struck again every quarter of a minute.
    const auto written = [](const String& path) {
        VirtualFile* file = FileManager::FindFile(path);
        if (!file || file->Open(VirtualFile::ReadMode) != 0)
            return false;
        file->Close();
        return true;
    };
    const struct {
        const char* name;
        bool positional, looping;
    } sources[] = { { "Sound Music", false, true }, { "Sound Plenka", false, true }, { "Sound Bell", true, false },
                    { "Sound Windmill", true, true }, { "Sound Piano", true, true } };
    for (const auto& source : sources) {
        Object* found = loaded->GetObjectByName(String(source.name));
        ASSERT_NE(found, nullptr) << source.name;
        ASSERT_TRUE(found->IsKindOf(SoundNode::TYPE)) << source.name;
        const SoundNode& sound = *static_cast<SoundNode*>(found);
        EXPECT_EQ(sound.IsLooping(), source.looping) << source.name;
        EXPECT_EQ(sound.positional, source.positional) << source.name;
        EXPECT_TRUE(written(sound.soundFile)) << source.name;
    }
    EXPECT_NEAR(static_cast<SoundNode*>(loaded->GetObjectByName(String("Sound Bell")))->GetRate(), 1.0f / 15.0f, 1e-4f);
    Object* wind = loaded->GetObjectByName(String("Sound Wind"));
    ASSERT_NE(wind, nullptr);
    ASSERT_TRUE(wind->IsKindOf(SoundNode2::TYPE));
    const SoundNode2& gusts = *static_cast<SoundNode2*>(wind);
    EXPECT_TRUE(written(gusts.soundFileA));
    EXPECT_TRUE(written(gusts.soundFileB));
    // The next gust stops the one still blowing: the shortest interval outlasts both.
    EXPECT_GE(gusts.GetInterval() - gusts.GetJitter(), 9.0f);
    Array<Object*> hands(1, 1);
    loaded->CollectObjectsByType(ClockHourController::TYPE, hands);
    loaded->CollectObjectsByType(ClockMinuteController::TYPE, hands);
    EXPECT_EQ(hands.GetCount(), 2);
    Array<Object*> textures(1, 1);
    loaded->CollectObjectsByType(Texture::TYPE, textures);
    EXPECT_GE(textures.GetCount(), 6);
    // The old film on the top node, with its two noise pictures.
    Array<Object*> films(1, 1);
    loaded->CollectObjectsByType(SepiaFilmPostRenderEffect::TYPE, films);
    ASSERT_EQ(films.GetCount(), 1);
    const auto& film = *static_cast<SepiaFilmPostRenderEffect*>(films[0]);
    EXPECT_EQ(film.GetOwner(), loaded.Get());
    ASSERT_NE(film.GetLineTexture(), nullptr);
    EXPECT_EQ(film.GetLineTexture()->GetName(), String("Vorn_linenoisemap.tga"));
    ASSERT_NE(film.GetGrainTexture(), nullptr);
    EXPECT_EQ(film.GetGrainTexture()->GetName(), String("Vorn_grainnoisemap.tga"));
    delete mounted;
}

// Every shot of the tour, sampled until each has been current: its camera is above the
// ground, within the land, outside every building, looks at its target and turns no faster
// than a slow pan (20 degrees a second) within a shot.
TEST_F(TownTest, EveryShotLooksAtItsTargetFromAboveTheGround)
{
    RecordingRenderer* renderer = MakeRecordingRendererCurrent();
    ASSERT_NE(renderer, nullptr);
    VornTest::TempDirectory folder;
    VirtualDirectory* mounted = nullptr;
    Pointer<Object> root = WriteAndLoad(folder, mounted);
    ASSERT_NE(root, nullptr);
    Node& town = static_cast<Node&>(*root);
    Array<Object*> tours(1, 1);
    root->CollectObjectsByType(ScreensaverController::TYPE, tours);
    ASSERT_EQ(tours.GetCount(), 1);
    const int32_t shots = static_cast<ScreensaverController*>(tours[0])->GetSetCount();

    const double step = 0.25;
    std::vector<std::string> seen;
    const Camera* previous = nullptr;
    Vector3 previousDirection;
    for (int frame = 0; frame < int(2400 / step) && int32_t(seen.size()) < shots; ++frame) {
        town.UpdateGeometricState(step, true);
        const Camera* camera = renderer->GetCamera();
        ASSERT_NE(camera, nullptr) << frame;
        const std::string name = camera->GetName().GetBuffer();
        if (std::find(seen.begin(), seen.end(), name) == seen.end())
            seen.push_back(name);
        const std::string when = name + " at " + std::to_string(frame * step) + " s";
        const Vector3 at = camera->GetWorldPosition();
        EXPECT_GT(at.y, 1.0f) << when;
        EXPECT_LT(std::sqrt(at.x * at.x + (at.z - 30) * (at.z - 30)), 300.0f) << when;
        for (const Town::Layout::Plot& plot : Town::Layout::Plots) {
            EXPECT_FALSE(Town::Layout::InPlot(plot, at.x, at.z) && at.y < plot.height + 4.0f)
                << when << " is inside the " << plot.name;
        }
        const Node* target = static_cast<Node*>(town.GetObjectByName(camera->GetName() + String(" Target")));
        ASSERT_NE(target, nullptr) << name;
        Vector3 towards = target->GetWorldPosition() - at;
        towards = towards * (1.0f / std::sqrt(towards.Dot(towards)));
        const Vector3 direction = camera->GetWorldDirection();
        EXPECT_GT(direction.Dot(towards), 0.99f) << when;
        if (camera == previous) {
            EXPECT_GT(direction.Dot(previousDirection), std::cos(20.0f * step * 3.14159265f / 180.0f)) << when;
        }
        previous = camera;
        previousDirection = direction;
    }
    EXPECT_EQ(int32_t(seen.size()), shots);
    root = nullptr;
    delete mounted;
    DestroyRenderer();
}

// The sounds decode to what was made: the tune a minute or more of stereo, every sound at a
// level that is heard but not clipped, no jump where a loop wraps, and the sounds played
// once (the bell, the gusts) ending in silence, since the restart or the other gust would
// otherwise cut them off with a click. The levels are printed to be read by ear's proxy.
TEST_F(TownTest, SoundsDecodeAtSaneLevelsAndLoopWithoutAJump)
{
    const struct {
        const char* file;
        int channels;
        double minSeconds;
        bool loops;
        double minRms, maxRms;
    } expected[] = { { "music.ogg", 2, 60.0, true, 0.06, 0.3 },   { "projector.ogg", 1, 3.9, true, 0.03, 0.3 },
                     { "windmill.ogg", 1, 7.9, true, 0.02, 0.3 }, { "bell.ogg", 1, 10.0, false, 0.02, 0.3 },
                     { "piano.ogg", 1, 30.0, true, 0.05, 0.3 },   { "wind1.ogg", 1, 7.0, false, 0.05, 0.3 },
                     { "wind2.ogg", 1, 8.5, false, 0.05, 0.3 } };
    const std::vector<Town::Sound> sounds = Town::MakeSounds();
    ASSERT_EQ(sounds.size(), sizeof(expected) / sizeof(expected[0]));
    size_t totalBytes = 0;
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_STREQ(sounds[i].file, expected[i].file);
        totalBytes += sounds[i].ogg.size();
        OggDecoder decoder;
        ASSERT_EQ(decoder.Open(sounds[i].ogg.data(), sounds[i].ogg.size()), SoundErrorNone) << sounds[i].file;
        EXPECT_EQ(decoder.GetChannels(), expected[i].channels) << sounds[i].file;
        std::vector<float> all;
        std::vector<float> chunk(4096 * 2);
        for (int got; (got = decoder.Read(chunk.data(), 4096, 2)) > 0;)
            all.insert(all.end(), chunk.begin(), chunk.begin() + got * 2);
        ASSERT_GT(all.size(), 2u) << sounds[i].file;
        const double seconds = double(all.size() / 2) / double(decoder.GetRate());
        EXPECT_GE(seconds, expected[i].minSeconds) << sounds[i].file;
        double sum = 0, peak = 0;
        for (float s : all) {
            sum += double(s) * s;
            peak = std::max(peak, double(std::fabs(s)));
        }
        const double rms = std::sqrt(sum / double(all.size()));
        std::printf("[  sound   ] %-14s %6.1f s %7zu bytes  RMS %6.1f dB  peak %6.1f dB\n", sounds[i].file, seconds,
                    sounds[i].ogg.size(), 20 * std::log10(rms + 1e-12), 20 * std::log10(peak + 1e-12));
        EXPECT_GT(rms, expected[i].minRms) << sounds[i].file;
        EXPECT_LT(rms, expected[i].maxRms) << sounds[i].file;
        EXPECT_LT(peak, 0.99) << sounds[i].file;
        if (expected[i].loops) {
            // Across the wrap the step is no bigger than the sound's own steps elsewhere.
            double largestStep = 0;
            for (size_t s = 2; s < all.size(); ++s)
                largestStep = std::max(largestStep, double(std::fabs(all[s] - all[s - 2])));
            const double wrapStep = std::fabs(all.front() - all[all.size() - 2]);
            EXPECT_LE(wrapStep, largestStep * 0.75 + 0.01) << sounds[i].file;
        } else {
            double tail = 0;
            for (size_t s = all.size() - size_t(decoder.GetRate() / 10) * 2; s < all.size(); ++s)
                tail = std::max(tail, double(std::fabs(all[s])));
            EXPECT_LT(tail, 0.01) << sounds[i].file;
        }
    }
    // The archive's share: the whole of it must stay well under its limit.
    EXPECT_LT(totalBytes, size_t(3) << 20);
}

// The film look's noise pictures: 32-bit, of their sizes, an almost white colour everywhere
// and the pattern in the alpha: thin streaks (alpha up to 194, mean about 8) and sparse
// specks (up to 255, mean about 0.3).
TEST_F(TownTest, FilmNoisePicturesCarryTheirPatternInTheAlpha)
{
    VornTest::TempDirectory folder;
    ASSERT_EQ(Town::Write(folder.Path().c_str(), nullptr), 0);
    const struct {
        const char* file;
        int32_t width, height;
        int maxAlpha;
        double minMean, maxMean;
    } cases[] = { { "Vorn_linenoisemap.tga", 128, 512, 194, 4.0, 14.0 },
                  { "Vorn_grainnoisemap.tga", 512, 512, 255, 0.1, 0.8 } };
    for (const auto& c : cases) {
        VirtualDirectory textures{ String((folder.Path() + "/Textures").c_str()) };
        VirtualFile* file = new VirtualFile(String(c.file));
        textures.AttachFile(file);
        Pointer<Image> image = new Image(file, String(c.file));
        ASSERT_NE(image->GetData(), nullptr) << c.file;
        EXPECT_EQ(image->GetFormat(), PixelRgba) << c.file;
        EXPECT_EQ(image->GetWidth(), c.width) << c.file;
        EXPECT_EQ(image->GetHeight(), c.height) << c.file;
        int most = 0, leastColour = 255;
        double sum = 0;
        const int32_t count = image->GetWidth() * image->GetHeight();
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* p = image->GetData() + 4 * i;
            leastColour = std::min({ leastColour, int(p[0]), int(p[1]), int(p[2]) });
            most = std::max(most, int(p[3]));
            sum += p[3];
        }
        EXPECT_GE(leastColour, 235) << c.file;
        EXPECT_LE(most, c.maxAlpha) << c.file;
        EXPECT_GE(most, c.maxAlpha - 20) << c.file;
        EXPECT_GE(sum / count, c.minMean) << c.file;
        EXPECT_LE(sum / count, c.maxMean) << c.file;
    }
}

// The drawn pictures at their sizes (none over 512 a side but the sky's panorama, the whole
// folder a few megabytes), and the cut-outs clear around their shapes: transparent corners,
// a shadow blob of the right strength, brush that is mostly air, and under the transparent
// pixels a colour of the cut-out rather than black, so that its edges do not darken when the
// picture is filtered.
TEST_F(TownTest, PicturesKeepTheirSizesAndCutOutsTheirAlpha)
{
    VornTest::TempDirectory folder;
    ASSERT_EQ(Town::Write(folder.Path().c_str(), nullptr), 0);
    size_t bytes = 0;
    for (const char* file : textureFiles)
        bytes += folder.Read(std::string("Textures/") + file).size();
    EXPECT_LT(bytes, 4u << 20);

    const int any = -1;
    const struct {
        const char* file;
        int32_t width, height;
        int centreAlpha;                   // any, or within 10 of this
        double minMeanAlpha, maxMeanAlpha; // over the whole picture, 0 to 255
    } cases[] = {
        { "sky.jpg", 1024, 256, any, 255, 255 },       { "signs.jpg", 512, 1024, any, 255, 255 },
        { "road.jpg", 512, 512, any, 255, 255 },       { "mesa.jpg", 512, 256, any, 255, 255 },
        { "Wanted_USER.jpg", 256, 320, any, 255, 255 }, { "window.jpg", 128, 256, any, 255, 255 },
        { "door.jpg", 128, 256, any, 255, 255 },       { "cactus.jpg", 128, 256, any, 255, 255 },
        { "shadow.tga", 64, 64, 140, 30, 60 },         { "shrub.tga", 128, 128, any, 5, 80 },
        { "tumbleweed.tga", 128, 128, any, 20, 140 },  { "bird.tga", 64, 64, 255, 10, 90 },
    };
    VirtualDirectory textures{ String((folder.Path() + "/Textures").c_str()) };
    for (const auto& c : cases) {
        VirtualFile* file = new VirtualFile(String(c.file));
        textures.AttachFile(file);
        Pointer<Image> image = new Image(file, String(c.file));
        ASSERT_NE(image->GetData(), nullptr) << c.file;
        EXPECT_EQ(image->GetWidth(), c.width) << c.file;
        EXPECT_EQ(image->GetHeight(), c.height) << c.file;
        const bool cutOut = c.maxMeanAlpha < 255;
        ASSERT_EQ(image->GetFormat(), cutOut ? PixelRgba : PixelRgb) << c.file;
        if (!cutOut)
            continue;
        const int32_t w = image->GetWidth(), h = image->GetHeight();
        auto pixel = [&](int32_t x, int32_t y) { return image->GetData() + 4 * (size_t(y) * size_t(w) + size_t(x)); };
        for (const auto& corner : { std::make_pair(0, 0), std::make_pair(w - 1, 0), std::make_pair(0, h - 1), std::make_pair(w - 1, h - 1) })
            EXPECT_EQ(pixel(corner.first, corner.second)[3], 0) << c.file;
        if (c.centreAlpha != any) {
            EXPECT_NEAR(pixel(w / 2, h / 2)[3], c.centreAlpha, 10) << c.file;
        }
        double sum = 0;
        int blackUnderClear = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = pixel(x, y);
                sum += p[3];
                if (p[3] == 0 && p[0] + p[1] + p[2] < 30)
                    ++blackUnderClear;
            }
        EXPECT_GE(sum / (w * h), c.minMeanAlpha) << c.file;
        EXPECT_LE(sum / (w * h), c.maxMeanAlpha) << c.file;
        if (std::string(c.file) != "shadow.tga") {
            EXPECT_EQ(blackUnderClear, 0) << c.file;
        }
    }
}

// The street is merged into few meshes, yet the clock's hands still stand just in front of
// its dial on the tower, and the poster (whose picture the user's photo replaces) is a
// mesh of its own on the sheriff's wall where the saver's poster shot looks.
TEST_F(TownTest, StreetDrawsInFewCallsWithTheClockHandsOnTheDialAndThePosterOnItsWall)
{
    VornTest::TempDirectory folder;
    VirtualDirectory* mounted = nullptr;
    Pointer<Object> loaded = WriteAndLoad(folder, mounted);
    ASSERT_NE(loaded, nullptr);
    Node& town = static_cast<Node&>(*loaded);
    town.UpdateGeometricState(0.0, true);

    Object* street = loaded->GetObjectByName(String("Main Street"));
    ASSERT_NE(street, nullptr);
    ASSERT_TRUE(street->IsKindOf(SceneNode::TYPE));
    const int calls = DrawCalls(*static_cast<Node*>(street));
    EXPECT_GE(calls, 30) << "the street has hardly any meshes";
    EXPECT_LE(calls, 250) << "the street's static faces are no longer merged";

    const Vector3 dial = Town::Layout::ClockDial;
    const Rtti* handTypes[] = { &ClockHourController::TYPE, &ClockMinuteController::TYPE };
    for (const Rtti* type : handTypes) {
        Array<Object*> found(1, 1);
        loaded->CollectObjectsByType(*type, found);
        ASSERT_EQ(found.GetCount(), 1);
        const Node* hand = GetControlledNode(*static_cast<Controller*>(found[0]));
        ASSERT_NE(hand, nullptr);
        const Vector3 at = hand->GetWorldPosition();
        EXPECT_NEAR(at.x, dial.x, 0.01f);
        EXPECT_NEAR(at.y, dial.y, 0.01f);
        // In front of the dial, on the street's side, and not lost in the air before it.
        EXPECT_LT(at.z, dial.z);
        EXPECT_GT(at.z, dial.z - 0.3f);
    }

    std::vector<const GeometryNode*> posters;
    MeshesWithTexture(town, "Wanted_USER.jpg", posters);
    ASSERT_EQ(posters.size(), 1u);
    const Vector3 centre = posters[0]->GetWorldBound()->GetCenter();
    const Vector3 poster = Town::Layout::Poster;
    EXPECT_NEAR(centre.x, poster.x, 0.05f);
    EXPECT_NEAR(centre.y, poster.y, 0.1f);
    EXPECT_NEAR(centre.z, poster.z, 0.1f);
    delete mounted;
}

namespace {

// Where a ray from `from` along `direction` first meets the mesh's faces, or a negative
// distance when it misses them all (the mesh's vertices are taken as world positions).
float RayHit(const GeometryNode& mesh, const Vector3& from, const Vector3& direction)
{
    const auto* positions = static_cast<const Vector3Buffer*>(mesh.vertices.Get());
    const IntBuffer* indices = mesh.indices.Get();
    float nearest = -1;
    for (int32_t i = 0; i + 2 < indices->GetCount(); i += 3) {
        const Vector3 a = positions->GetElements()[indices->GetElements()[i]];
        const Vector3 b = positions->GetElements()[indices->GetElements()[i + 1]];
        const Vector3 c = positions->GetElements()[indices->GetElements()[i + 2]];
        const Vector3 e1 = b - a, e2 = c - a, p = direction.Cross(e2);
        const float det = e1.Dot(p);
        if (std::fabs(det) < 1e-9f)
            continue;
        const Vector3 s = from - a;
        const float u = s.Dot(p) / det;
        const Vector3 q = s.Cross(e1);
        const float v = direction.Dot(q) / det, t = e2.Dot(q) / det;
        if (u >= 0 && v >= 0 && u + v <= 1 && t > 0 && (nearest < 0 || t < nearest))
            nearest = t;
    }
    return nearest;
}

// Inside a building's footprint, or on the street between the boardwalks.
bool OnPlotOrStreet(const Vector3& p)
{
    for (const Town::Layout::Plot& plot : Town::Layout::Plots)
        if (Town::Layout::InPlot(plot, p.x, p.z))
            return true;
    return std::fabs(p.x) < Town::Layout::StreetHalfWidth && p.z > Town::Layout::StreetSouth && p.z < Town::Layout::StreetNorth;
}

} // namespace

// The land closes the view and what lives on it keeps its place: the sky is met all round at
// the horizon from the street and from a crane, and beyond the ground's rim; the windmill's
// wheel turns about its hub; the tumbleweed rolls north on the street's ground; no plant
// grows in a building or on the street; and the town stays within its draw calls.
TEST_F(TownTest, LandClosesTheViewAndItsLifeKeepsItsPlace)
{
    VornTest::TempDirectory folder;
    VirtualDirectory* mounted = nullptr;
    Pointer<Object> loaded = WriteAndLoad(folder, mounted);
    ASSERT_NE(loaded, nullptr);
    Node& town = static_cast<Node&>(*loaded);
    town.UpdateGeometricState(0.0, true);
    EXPECT_LT(DrawCalls(town), 400);

    std::vector<const GeometryNode*> skies;
    MeshesWithTexture(town, "sky.jpg", skies);
    ASSERT_EQ(skies.size(), 1u);
    for (float height : { 1.6f, 120.0f })
        for (int step = 0; step < 72; ++step) {
            const float a = float(step) * 6.2831853f / 72;
            const Vector3 eye(3.0f * std::cos(a), height, -60.0f + 5.0f * std::sin(a));
            const Vector3 level(std::sin(a), 0, std::cos(a));
            // Just past the ground's rim, and along the eye's own level.
            const Vector3 rim = level * (Town::Layout::GroundRadius + 5) + Vector3(0, -height, 0) - Vector3(eye.x, 0, eye.z);
            EXPECT_GT(RayHit(*skies[0], eye, level), 0) << "no sky at the horizon, " << height << " m up, " << step * 5 << " degrees";
            EXPECT_GT(RayHit(*skies[0], eye, rim * (1 / rim.Length())), 0)
                << "no sky beyond the ground's rim, " << height << " m up, " << step * 5 << " degrees";
        }

    std::vector<const GeometryNode*> plants;
    MeshesWithTexture(town, "cactus.jpg", plants);
    const size_t cactusMeshes = plants.size();
    MeshesWithTexture(town, "shrub.tga", plants);
    ASSERT_GT(cactusMeshes, 0u);
    ASSERT_GT(plants.size(), cactusMeshes);
    int feet = 0;
    for (const GeometryNode* plant : plants) {
        const auto* positions = static_cast<const Vector3Buffer*>(plant->vertices.Get());
        for (int32_t i = 0; i < positions->GetCount(); ++i) {
            const Vector3 p = plant->worldTransform.ApplyToPoint(positions->GetElements()[i]);
            if (p.y > 0.2f)
                continue;
            ++feet;
            EXPECT_FALSE(OnPlotOrStreet(p)) << plant->GetName().GetBuffer() << " at " << p.x << ", " << p.z;
        }
    }
    EXPECT_GT(feet, 100);

    Node* wheel = static_cast<Node*>(town.GetObjectByName(String("Windmill Wheel")));
    Node* weed = static_cast<Node*>(town.GetObjectByName(String("Tumbleweed")));
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(weed, nullptr);
    const Vector3 hub = wheel->GetWorldPosition();
    EXPECT_NEAR(hub.y, Town::Layout::WindmillHubHeight, 0.01f);
    EXPECT_LT(std::hypot(hub.x - Town::Layout::Windmill.x, hub.z - Town::Layout::Windmill.z), 1.5f);
    const Vector3 blade = wheel->worldTransform.ApplyToVector(Vector3(0, 1, 0));
    Vector3 last = weed->GetWorldPosition();
    float travelled = 0;
    for (int step = 1; step <= 20; ++step) {
        town.UpdateGeometricState(0.25, true);
        // A quarter turn a second: the blades stand elsewhere, never off their hub.
        EXPECT_NEAR((wheel->GetWorldPosition() - hub).Length(), 0, 0.01f);
        if (step == 4) {
            EXPECT_LT(std::fabs(wheel->worldTransform.ApplyToVector(Vector3(0, 1, 0)).Dot(blade)), 0.2f);
        }
        const Vector3 at = weed->GetWorldPosition();
        EXPECT_LT(std::fabs(at.x), Town::Layout::StreetHalfWidth - Town::Layout::TumbleweedRadius) << step;
        EXPECT_GE(at.y, Town::Layout::TumbleweedRadius) << step;
        EXPECT_LT(at.y, Town::Layout::TumbleweedRadius + 0.3f) << step;
        EXPECT_GT(at.z, last.z) << "the tumbleweed does not roll north at " << step * 0.25 << " s";
        travelled += (at - last).Length();
        last = at;
    }
    EXPECT_GT(travelled, 8.0f);
    loaded = nullptr;
    delete mounted;
}

// The brass plate by the bank's door mirrors the street from a small cube drawn once from
// just before its face: the cube's list holds the town's groups but neither the water
// (mirrored for the frame's camera alone) nor the plate itself, and the plate is a glossy
// reflective mesh on the bank's front, facing the street, where shot 22 ends.
TEST_F(TownTest, BankPlateMirrorsTheStreetFromACubeDrawnOnce)
{
    VornTest::TempDirectory folder;
    VirtualDirectory* mounted = nullptr;
    Pointer<Object> loaded = WriteAndLoad(folder, mounted);
    ASSERT_NE(loaded, nullptr);
    Node& town = static_cast<Node&>(*loaded);
    town.UpdateGeometricState(0.0, true);

    Object* plate = loaded->GetObjectByName(String("Bank Plate"));
    ASSERT_NE(plate, nullptr);
    std::vector<const GeometryNode*> meshes;
    MeshesWithTexture(*static_cast<Node*>(plate), "brass.jpg", meshes);
    ASSERT_EQ(meshes.size(), 1u);
    const GeometryNode& mesh = *meshes[0];
    ASSERT_TRUE(mesh.GetEffect()->IsKindOf(GlossReflectiveCubeTextureEffect::TYPE));
    const auto& brass = static_cast<const GlossReflectiveCubeTextureEffect&>(*mesh.GetEffect());
    ASSERT_NE(brass.GetGlossmap(), nullptr);
    ASSERT_NE(brass.GetCubeTexture(), nullptr);
    ASSERT_TRUE(brass.GetCubeTexture()->IsKindOf(CubeTexture::TYPE));
    const auto& cube = static_cast<const CubeTexture&>(*brass.GetCubeTexture());
    ASSERT_NE(cube.GetImage(), nullptr);
    EXPECT_LE(cube.GetImage()->GetWidth(), 128);
    EXPECT_EQ(cube.GetImage()->GetDepth(), 6);

    // On the bank's front, facing the street: the front face's normals point east.
    const Town::Layout::Plot* bank = nullptr;
    for (const Town::Layout::Plot& p : Town::Layout::Plots)
        if (std::string(p.name) == "Bank")
            bank = &p;
    ASSERT_NE(bank, nullptr);
    const Vector3 centre = mesh.GetWorldBound()->GetCenter();
    EXPECT_NEAR(centre.x, -Town::Layout::BoardwalkOuter, 0.1f);
    EXPECT_GT(centre.z, bank->zSouth);
    EXPECT_LT(centre.z, bank->zSouth + bank->length);
    ASSERT_NE(mesh.normals, nullptr);
    EXPECT_NEAR(mesh.normals->GetElements()[0].x, 1.0f, 1e-5f);

    ASSERT_EQ(cube.GetControllerCount(), 1);
    Controller* controller = cube.GetController(0).Get();
    ASSERT_TRUE(controller->IsKindOf(RenderCubeTextureController::TYPE));
    const auto& mirror = static_cast<const RenderCubeTextureController&>(*controller);
    EXPECT_FALSE(mirror.regenerate);
    ASSERT_NE(mirror.GetCenterNode(), nullptr);
    const Vector3 eye = mirror.GetCenterNode()->GetWorldPosition();
    EXPECT_GT(eye.x, centre.x);
    EXPECT_LT(eye.x, centre.x + 0.5f);
    EXPECT_NEAR(eye.z, centre.z, 0.05f);
    std::vector<std::string> seen;
    for (int32_t i = 0; i < mirror.nodes.GetCount(); ++i)
        if (const Node* node = mirror.nodes.Get(i))
            seen.push_back(node->GetName().GetBuffer());
    for (const char* wanted : { "Main Street", "Windmill" })
        EXPECT_NE(std::find(seen.begin(), seen.end(), wanted), seen.end()) << wanted;
    for (const char* unwanted : { "Water", "Bank Plate" })
        EXPECT_EQ(std::find(seen.begin(), seen.end(), unwanted), seen.end()) << unwanted;
    delete mounted;
}
