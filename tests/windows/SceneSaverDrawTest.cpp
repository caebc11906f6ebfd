// The scene saver in process on the real Direct3D 9 device, with the archives of the built
// saver: the town loaded from Main.STR, its textures cached, the scene advanced in fixed
// steps through a shot, across the cut and into the next, and the pictures read back: two
// shots look different, the frame at the end of a shot and at the start of the next is
// black, half a second before the cut the picture is half dark, and a scene without
// camera sets never fades. The user's photo on the poster, seen through a camera aimed at
// it: a photo replaces the poster's picture, a missing, damaged or oversized one leaves it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/RenderShadowmapEffectController.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/animation/ShadowmapEffect.h"
#include "engine/audio/SoundNode.h"
#include "engine/audio/SoundNode2.h"
#include "engine/core/Array.h"
#include "engine/core/MathUtil.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/render/Texture.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "host/SceneSaver.h"
#include "tests/support/LogCapture.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SaverProcess.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t WindowWidth = 160;
constexpr int32_t WindowHeight = 120;

class SaverSceneEnvironment : public SceneWindowEnvironment {
public:
    SaverSceneEnvironment() : SceneWindowEnvironment("SceneSaverDrawTest", WindowWidth, WindowHeight) {}
    void SetUp() override
    {
        SceneWindowEnvironment::SetUp();
        for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "STRSceneCodec", "RAR2FileCodec" })
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
    }
};

[[maybe_unused]] ::testing::Environment* const saverEnvironment =
    ::testing::AddGlobalTestEnvironment(new SaverSceneEnvironment());

// The saver's loading-screen steps opened up, so that the overlay quad and camera its fade
// draws with exist as in a real start.
class TestSceneSaver : public SceneSaver {
public:
    using ScreensaverApp::CreateLoaderVisuals;
    using ScreensaverApp::DestroyLoaderVisuals;
    Settings& CurrentSettings() { return current; }
};

// --- Pictures ----------------------------------------------------------------------------------

double MeanBrightness(const Picture& picture)
{
    double sum = 0;
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x) {
            const Rgb c = picture.At(x, y);
            sum += c.r + c.g + c.b;
        }
    return sum / (3.0 * picture.width * picture.height);
}

// Mean of the absolute channel differences of two pictures of the same size.
double MeanDifference(const Picture& a, const Picture& b)
{
    double sum = 0;
    for (UINT y = 0; y < a.height; ++y)
        for (UINT x = 0; x < a.width; ++x) {
            const Rgb p = a.At(x, y), q = b.At(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / (3.0 * a.width * a.height);
}

// The part of a picture from (x, y), width × height.
Picture Crop(const Picture& picture, UINT x, UINT y, UINT width, UINT height)
{
    Picture part;
    part.width = width;
    part.height = height;
    for (UINT row = y; row < y + height; ++row)
        for (UINT column = x; column < x + width; ++column)
            part.pixels.push_back(picture.pixels.at(size_t(row) * picture.width + column));
    return part;
}

int Brightest(const Picture& picture)
{
    int most = 0;
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x) {
            const Rgb c = picture.At(x, y);
            most = std::max(most, std::max(c.r, std::max(c.g, c.b)));
        }
    return most;
}

Rgb CentreMean(const Picture& picture, int size)
{
    const int x0 = int(picture.width) / 2 - size / 2, y0 = int(picture.height) / 2 - size / 2;
    long sum[3] = { 0, 0, 0 };
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x) {
            const Rgb c = picture.At(UINT(x), UINT(y));
            sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
    const long n = long(size) * size;
    return Rgb{ int(sum[0] / n), int(sum[1] / n), int(sum[2] / n) };
}

void Save(const Picture& picture, const char* name)
{
    const std::string path = std::string(VORN_SCREENSHOT_DIR) + "\\" + name;
    EXPECT_TRUE(SavePng(picture, path.c_str())) << path;
}

// A 24-bit Windows bitmap of one colour.
std::string SolidBitmap(int width, int height, Rgb colour)
{
    const int stride = (width * 3 + 3) & ~3;
    std::string file(54 + size_t(stride) * height, '\0');
    auto put32 = [&file](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, uint32_t(stride * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + size_t(y) * stride + size_t(x) * 3;
            file[at] = char(colour.b), file[at + 1] = char(colour.g), file[at + 2] = char(colour.r);
        }
    return file;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

// --- Fixture -----------------------------------------------------------------------------------

class SceneSaverDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetRenderer(), nullptr);
        saver = new TestSceneSaver();
    }

    void TearDown() override
    {
        if (saver) {
            saver->DestroySaverData();
            saver->DestroyLoaderVisuals();
        }
        saver = nullptr;
        renderer.SetCamera(nullptr);
        // Loading the scene made the user's photo folder; an empty one is not left behind.
        Pointer<TestSceneSaver> paths = new TestSceneSaver();
        std::string folder = paths->PhotoPath(false).GetBuffer();
        folder = folder.substr(0, folder.rfind('\\'));
        RemoveDirectoryA(folder.c_str());
        VirtualDirectory* root = FileManager::GetRoot();
        while (root->GetDirectoryCount() > 0)
            delete root->GetDirectory(0);
    }

    // A MEDIADATA archive of the built saver, mounted under its name as the saver does.
    static void MountSaverArchive(int id, const char* name)
    {
        std::string error;
        const std::string bytes = ReadSaverResource(id, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        MemoryFile file{ String(name) };
        uint8_t* copy = new uint8_t[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        file.SetSourceData(copy, uint32_t(bytes.size()));
        ASSERT_EQ(FileManager::MountArchive(&file), 0) << name;
    }

    // The saver's own start-up steps after the loading screen, with both archives mounted.
    void StartTown()
    {
        MountSaverArchive(VORN_RESOURCE_UI_ARCHIVE, "CustomData.rar2");
        MountSaverArchive(VORN_RESOURCE_SCENE_ARCHIVE, "Media.rar2");
        ASSERT_EQ(saver->CreateLoaderVisuals(), 0);
        ASSERT_EQ(saver->CreateSaverData(), 0);
        ASSERT_EQ(saver->CacheSaverData(), 0);
    }

    ScreensaverController* Tour() const
    {
        Array<Object*> found(1, 4);
        saver->GetSceneRoot()->CollectObjectsByType(ScreensaverController::TYPE, found);
        return found.GetCount() > 0 ? static_cast<ScreensaverController*>(found[0]) : nullptr;
    }

    // Advances the saver until the current shot has run `seconds`.
    void RunShotTo(ScreensaverController& tour, double seconds)
    {
        ASSERT_GE(seconds, tour.GetElapsed());
        ASSERT_EQ(saver->Update(seconds - tour.GetElapsed()), 0);
    }

    // One frame as the saver's loop draws it (the saver's Render, the fade included), or
    // the scene alone; read back before EndFrame presents it.
    Picture Frame(bool saverRender)
    {
        EXPECT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        if (saverRender) {
            EXPECT_EQ(saver->Render(), 0);
        } else {
            saver->GetSceneRoot()->OnDraw(renderer);
            renderer.FlushSortedGeometry();
        }
        Picture picture = ReadTarget(Device());
        EXPECT_EQ(renderer.EndFrame(), 0);
        EXPECT_EQ(picture.width, UINT(WindowWidth));
        return picture;
    }

    Renderer& renderer = *GetRenderer();
    Pointer<TestSceneSaver> saver;
};

} // namespace

// --- The tour and its fades --------------------------------------------------------------------

TEST_F(SceneSaverDraw, ShotsDifferAndFadeToBlackAroundTheCut)
{
    StartTown();
    ScreensaverController* tour = Tour();
    ASSERT_NE(tour, nullptr);
    ASSERT_GE(tour->GetSetCount(), 2);
    const int32_t firstShot = tour->GetCurrentSet();
    ASSERT_GE(firstShot, 0);
    const double firstLength = tour->GetSet(firstShot).duration;
    ASSERT_GT(firstLength, 3.0);

    // The first frame of a shot is black: the picture fades in from it.
    EXPECT_LE(Brightest(Frame(true)), 1) << "the shot's first frame is not black";

    // In the middle of the shot nothing fades: the saver's frame is the scene's own.
    RunShotTo(*tour, 3.0);
    const Picture first = Frame(true);
    Save(first, "SceneSaverDrawTest-first-shot.png");
    EXPECT_GT(MeanBrightness(first), 30.0) << "the first shot shows nothing";
    EXPECT_EQ(MeanDifference(first, Frame(false)), 0.0) << "a fade is drawn in the middle of a shot";

    // Half a second before the cut the picture is half dark, everywhere.
    RunShotTo(*tour, firstLength - 0.5);
    const Picture faded = Frame(true);
    const Picture clear = Frame(false);
    EXPECT_EQ(renderer.GetCamera(), tour->GetSet(firstShot).camera.Get()) << "the fade did not give the camera back";
    EXPECT_GT(MeanBrightness(clear), 30.0);
    int worst = 0;
    for (UINT y = 0; y < clear.height; ++y)
        for (UINT x = 0; x < clear.width; ++x) {
            const Rgb c = clear.At(x, y), f = faded.At(x, y);
            worst = std::max({ worst, std::abs(2 * f.r - c.r), std::abs(2 * f.g - c.g), std::abs(2 * f.b - c.b) });
        }
    EXPECT_LE(worst, 4) << "the half-faded frame is not half the clear one";
    Save(faded, "SceneSaverDrawTest-half-faded.png");

    // At the very end of the shot the screen is black, and it stays black over the cut.
    RunShotTo(*tour, firstLength - 1e-4);
    EXPECT_LE(Brightest(Frame(true)), 1) << "the shot's last frame is not black";
    ASSERT_EQ(saver->Update(2e-4), 0);
    const int32_t secondShot = tour->GetCurrentSet();
    ASSERT_NE(secondShot, firstShot) << "the tour played the same shot twice in a row";
    EXPECT_LT(tour->GetElapsed(), 1e-3);
    EXPECT_LE(Brightest(Frame(true)), 1) << "the next shot does not start black";

    // The other shot, at the same time into it, shows another view.
    RunShotTo(*tour, 3.0);
    const Picture second = Frame(true);
    Save(second, "SceneSaverDrawTest-second-shot.png");
    // Not black: the tour picks the shot at random, and the darkest (a front in its own
    // shade) averages about 23.
    EXPECT_GT(MeanBrightness(second), 12.0) << "the second shot shows nothing";
    EXPECT_GT(MeanDifference(first, second), 15.0) << "the two shots look alike";
}

// A scene without a tour, or with a tour that has no sets: no cuts, so no fade ever.
TEST_F(SceneSaverDraw, SceneWithoutCameraSetsNeverFades)
{
    for (const bool emptyTour : { false, true }) {
        SCOPED_TRACE(emptyTour ? "a tour without sets" : "no tour");
        // A flat red wall in front of a camera, written as the saver's Main.STR.
        Pointer<SceneNode> scene = new SceneNode(String("Root"));
        Pointer<Camera> camera = new Camera(String("Camera"));
        ASSERT_EQ(SceneAuthoring::AttachChild(*scene, camera.Get()), 0);
        ColorEffect* paint = new ColorEffect(String("Paint"));
        paint->color = Color(0.8f, 0.2f, 0.1f, 1.0f);
        paint->cullBackFaces = false;
        Triangles* wall = new Triangles(String("Wall"));
        Vector3Buffer* corners = new Vector3Buffer(4);
        const Vector3 points[4] = { { -50, -50, 5 }, { -50, 50, 5 }, { 50, 50, 5 }, { 50, -50, 5 } };
        for (int i = 0; i < 4; ++i)
            corners->GetElements()[i] = points[i];
        IntBuffer* indices = new IntBuffer(6);
        const int32_t order[6] = { 0, 1, 2, 0, 2, 3 };
        for (int i = 0; i < 6; ++i)
            indices->GetElements()[i] = order[i];
        wall->SetVertices(corners);
        wall->SetIndices(indices);
        wall->UpdateModelState(true, false);
        wall->SetEffect(paint);
        ASSERT_EQ(SceneAuthoring::AttachChild(*scene, wall), 0);
        if (emptyTour) {
            ASSERT_EQ(scene->AttachController(new ScreensaverController(String("Tour"))), 0);
        }

        Stream written(4096, 4096);
        ASSERT_EQ(WriteScene(written, scene.Get()), 0);
        MemoryFile* file = new MemoryFile(String("Main.STR"));
        uint8_t* bytes = new uint8_t[size_t(written.GetPosition())];
        std::memcpy(bytes, written.GetBuffer(), size_t(written.GetPosition()));
        file->SetSourceData(bytes, uint32_t(written.GetPosition()));
        VirtualDirectory* media = new VirtualDirectory(String("Media.rar2"));
        ASSERT_EQ(media->AttachFile(file), 0);
        ASSERT_EQ(FileManager::GetRoot()->AttachDirectory(media), 0);
        MountSaverArchive(VORN_RESOURCE_UI_ARCHIVE, "CustomData.rar2");

        saver = new TestSceneSaver();
        ASSERT_EQ(saver->CreateLoaderVisuals(), 0);
        ASSERT_EQ(saver->CreateSaverData(), 0);
        Object* loadedCamera = saver->GetSceneRoot()->GetObjectByName(String("Camera"));
        ASSERT_NE(loadedCamera, nullptr);
        renderer.SetCamera(static_cast<Camera*>(loadedCamera));
        for (const double step : { 0.0, 0.5, 13.9, 0.1, 30.0 }) {
            ASSERT_EQ(saver->Update(step), 0);
            const Picture drawn = Frame(true);
            EXPECT_TRUE(Near(CentreMean(drawn, 20), Rgb{ 204, 51, 25 }, 3)) << "after a step of " << step;
            EXPECT_EQ(MeanDifference(drawn, Frame(false)), 0.0) << "after a step of " << step;
        }
        TearDown();
    }
}

// A device that makes no depth textures (made to answer so) loads a scene whose yard
// carries a shadow-map effect: the saver takes the effect off before the first frame and
// says so; a device that makes them keeps it.
TEST_F(SceneSaverDraw, WithoutDepthTexturesTheShadowMapsAreTakenOff)
{
    for (const bool depthTextures : { false, true }) {
        SCOPED_TRACE(depthTextures ? "depth textures" : "no depth textures");
        Pointer<SceneNode> scene = new SceneNode(String("Root"));
        SceneNode* yard = new SceneNode(String("Yard"));
        ASSERT_EQ(SceneAuthoring::AttachChild(*scene, yard), 0);
        ShadowmapEffect* shadows = new ShadowmapEffect(String("Shadows"));
        shadows->AttachController(new RenderShadowmapEffectController(String("Caster")));
        yard->AttachEffect(shadows);
        Stream written(4096, 4096);
        ASSERT_EQ(WriteScene(written, scene.Get()), 0);
        MemoryFile* file = new MemoryFile(String("Main.STR"));
        uint8_t* bytes = new uint8_t[size_t(written.GetPosition())];
        std::memcpy(bytes, written.GetBuffer(), size_t(written.GetPosition()));
        file->SetSourceData(bytes, uint32_t(written.GetPosition()));
        VirtualDirectory* media = new VirtualDirectory(String("Media.rar2"));
        ASSERT_EQ(media->AttachFile(file), 0);
        ASSERT_EQ(FileManager::GetRoot()->AttachDirectory(media), 0);
        MountSaverArchive(VORN_RESOURCE_UI_ARCHIVE, "CustomData.rar2");

        renderer.SetDepthTexturesAllowed(depthTextures);
        ASSERT_EQ(renderer.HasDepthTextures(), depthTextures);
        LogCapture log;
        saver = new TestSceneSaver();
        ASSERT_EQ(saver->CreateLoaderVisuals(), 0);
        ASSERT_EQ(saver->CreateSaverData(), 0);
        Object* loadedYard = saver->GetSceneRoot()->GetObjectByName(String("Yard"));
        ASSERT_NE(loadedYard, nullptr);
        EXPECT_EQ(static_cast<SceneNode*>(loadedYard)->GetEffectCount(), depthTextures ? 1 : 0);
        EXPECT_EQ(log.Contains("INFO. Тени отключены: устройство не создаёт текстуры глубины (эффектов теней: 1)."),
                  !depthTextures);
        renderer.SetDepthTexturesAllowed(true);
        TearDown();
    }
}

// --- The user's photo --------------------------------------------------------------------------

// The poster through a camera standing in the street 4 m in front of it, looking straight
// at it (the poster hangs on the sheriff's street wall facing -x, its middle at
// (11.9, 2.4, -25)).
TEST_F(SceneSaverDraw, UserPhotoReplacesThePosterAndADamagedOrOversizedOneLeavesIt)
{
    const std::string photo = saver->PhotoPath(true).GetBuffer();
    ASSERT_FALSE(photo.empty());
    const Rgb photoColour{ 40, 90, 220 };

    struct Case {
        const char* name;
        std::string bytes; // empty: no photo
    } cases[] = {
        { "no photo", std::string() },
        { "photo", SolidBitmap(32, 24, photoColour) },
        { "damaged photo", std::string("BM this is not a picture at all, only words") },
        { "photo wider than a device texture", SolidBitmap(40000, 1, photoColour) },
    };
    Picture seen[4];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        saver = new TestSceneSaver();
        DeleteFileA(photo.c_str());
        if (!cases[i].bytes.empty()) {
            saver->PhotoPath(true); // the folders, as the settings dialog makes them
            ASSERT_TRUE(WriteFileBytes(photo, cases[i].bytes)) << photo;
        }
        LogCapture log;
        StartTown();
        EXPECT_EQ(log.Contains("WARNING. Фотография слишком велика для постера [40000x1]. Файл [" + photo + "]"), i == 3);
        EXPECT_EQ(log.Contains("ERROR. Неудачна загрузка изображения [" + photo + "]."), i == 2) << [&log] {
            std::string all;
            for (const std::string& line : log.Lines())
                all += line + "\n";
            return all;
        }();
        auto* town = static_cast<SceneNode*>(saver->GetSceneRoot());
        ASSERT_TRUE(town->IsKindOf(SceneNode::TYPE));
        // The poster's own colours: the old film at strength 0 lays no tint, flicker,
        // line or grain over them.
        Array<Object*> films(1, 1);
        town->CollectObjectsByType(SepiaFilmPostRenderEffect::TYPE, films);
        for (int32_t f = 0; f < films.GetCount(); ++f) {
            static_cast<SepiaFilmPostRenderEffect*>(films[f])->sepiaPower = 0.0f;
            static_cast<SepiaFilmPostRenderEffect*>(films[f])->film = false;
        }
        Pointer<Camera> look = new Camera(String("Poster Look"));
        look->localTransform = Transform(Vector3(7.9f, 2.4f, -25.0f),
                                         Quaternion::FromAxisAngle(Vector3(0, 1, 0), -HalfPi), Vector3(1, 1, 1));
        ASSERT_EQ(SceneAuthoring::AttachChild(*town, look.Get()), 0);
        town->UpdateGeometricState(0.0, true);
        renderer.SetCamera(look.Get());
        seen[i] = Frame(false);
        Save(seen[i], (std::string("SceneSaverDrawTest-poster-") + std::to_string(i) + ".png").c_str());
        TearDown();
    }
    DeleteFileA(photo.c_str());

    // The photo fills the poster, tinted as the poster's paint tints its picture.
    const Rgb withPhoto = CentreMean(seen[1], 16);
    EXPECT_TRUE(Near(withPhoto, Rgb{ int(photoColour.r * 0.95f), int(photoColour.g * 0.92f), int(photoColour.b * 0.88f) }, 4));
    // The scene's own picture is yellowed paper, and a damaged photo leaves exactly that,
    // as does one too large for the device to hold (the device would draw it black).
    const Rgb own = CentreMean(seen[0], 16);
    EXPECT_GT(own.r, own.b + 20) << "the poster does not show its own picture";
    EXPECT_EQ(MeanDifference(seen[0], seen[2]), 0.0) << "a damaged photo changed the poster";
    EXPECT_EQ(MeanDifference(seen[0], seen[3]), 0.0) << "a photo too large for the device changed the poster";
}

// --- Sound settings ------------------------------------------------------------------------------

// The switches as the user sets them, applied at load: effects off silences and stops every
// sound node but the music; music off keeps the music's node playing at volume 0; the
// projector's rattle follows the film strength (0.3 gives 6, 1.0 gives 23).
TEST_F(SceneSaverDraw, SoundSwitchesAndFilmStrengthSetTheSoundNodes)
{
    const struct {
        bool sfx, music;
        const char* filmPower;
        int32_t musicVolume, windmillVolume, projectorVolume;
        bool windmillPlaying;
    } cases[] = {
        { true, true, "0.3", 60, 35, 6, true },
        // The rattle's volume follows the film even then, but its node no longer plays.
        { false, true, "1.0", 60, 0, 23, false },
        { true, false, "1.0", 0, 35, 23, true },
    };
    for (const auto& c : cases) {
        SetUp();
        saver->CurrentSettings().SFX = c.sfx;
        saver->CurrentSettings().Music = c.music;
        saver->ParseDefaultOption(String("OldFilmPower"), String(c.filmPower));
        saver->SetDefaultOptions();
        StartTown();
        auto node = [this](const char* name) {
            Object* found = saver->GetSceneRoot()->GetObjectByName(String(name));
            EXPECT_TRUE(found && found->IsKindOf(SoundNode::TYPE)) << name;
            return static_cast<SoundNode*>(found);
        };
        SoundNode* music = node("Sound Music");
        SoundNode* windmill = node("Sound Windmill");
        SoundNode* projector = node("Sound Plenka");
        ASSERT_TRUE(music && windmill && projector);
        const std::string label = std::string("SFX ") + (c.sfx ? "on" : "off") + ", music " + (c.music ? "on" : "off");
        EXPECT_EQ(music->GetVolume(), c.musicVolume) << label;
        EXPECT_TRUE(music->playing) << label;
        EXPECT_EQ(windmill->GetVolume(), c.windmillVolume) << label;
        EXPECT_EQ(windmill->playing, c.windmillPlaying) << label;
        EXPECT_EQ(projector->GetVolume(), c.projectorVolume) << label;
        EXPECT_EQ(projector->playing, c.sfx) << label;
        // The wind's two-sound source is an effect too.
        Object* wind = saver->GetSceneRoot()->GetObjectByName(String("Sound Wind"));
        ASSERT_TRUE(wind && wind->IsKindOf(SoundNode2::TYPE)) << label;
        EXPECT_EQ(static_cast<SoundNode2*>(wind)->GetVolume(), c.sfx ? 40 : 0) << label;
        TearDown();
    }
}

// The user's widescreen and old-film settings reach the town's film effect, and the band
// shows as black bars over the sky.
TEST_F(SceneSaverDraw, FilmSettingsReachTheFilmEffectAndTheBandShows)
{
    const struct {
        const char* widescreen;
        const char* filmPower;
        float power;
    } cases[] = { { "1", "0.3", 0.3f }, { "0", "1.0", 1.0f } };
    for (const auto& c : cases) {
        SetUp();
        saver->ParseDefaultOption(String("FilmResolution"), String(c.widescreen));
        saver->ParseDefaultOption(String("OldFilmPower"), String(c.filmPower));
        saver->SetDefaultOptions();
        StartTown();
        Array<Object*> films(1, 1);
        saver->GetSceneRoot()->CollectObjectsByType(SepiaFilmPostRenderEffect::TYPE, films);
        ASSERT_EQ(films.GetCount(), 1);
        const auto& film = *static_cast<SepiaFilmPostRenderEffect*>(films[0]);
        const bool widescreen = std::string(c.widescreen) == "1";
        EXPECT_EQ(film.film, widescreen) << c.widescreen;
        EXPECT_EQ(film.sepiaPower, c.power) << c.widescreen;

        ScreensaverController* tour = Tour();
        ASSERT_NE(tour, nullptr);
        RunShotTo(*tour, 5.0); // mid-shot: no fade
        const Picture picture = Frame(true);
        const int bar = WindowHeight / 8;
        EXPECT_EQ(Brightest(Crop(picture, 0, 0, WindowWidth, bar)) <= 1, widescreen) << c.widescreen;
        EXPECT_EQ(Brightest(Crop(picture, 0, WindowHeight - bar, WindowWidth, bar)) <= 1, widescreen) << c.widescreen;
        // The picture between the bars is the town, whichever shot the tour drew first: the
        // darkest (a front in its own shade) averages about 25.
        EXPECT_GT(MeanBrightness(Crop(picture, 0, bar, WindowWidth, WindowHeight - 2 * bar)), 12.0) << c.widescreen;
        TearDown();
    }
}
