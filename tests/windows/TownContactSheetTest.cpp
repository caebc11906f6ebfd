// Every camera set of the built saver's town, drawn by the saver in process on the real
// Direct3D 9 device: each shot half a second after its start, in its middle and half a
// second before its end, saved for people to look at as one picture per shot
// (town/shot-NN.png, NN counting the sets from 1) and one contact sheet of all of them
// (town/contact-sheet.png, one row per shot, with an index beside it). What it checks is
// what a look at the sheet would show as plainly wrong: two shots that show the same view,
// a frame of nearly one colour (a camera inside a wall, or looking at empty sky or past
// the world's edge), and tower clock hands that do not stand at the local time.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/core/Array.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneNode.h"
#include "host/SceneSaver.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SaverProcess.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

constexpr int32_t FrameWidth = 320;
constexpr int32_t FrameHeight = 240;
// Frames on the contact sheet are drawn at half size, so that twenty shots still fit a
// picture one can look at whole.
constexpr UINT ThumbScale = 2;
constexpr UINT Gap = 4;
constexpr UINT LabelHeight = 18;
constexpr int FramesPerShot = 3;

class TownSheetEnvironment : public SceneWindowEnvironment {
public:
    TownSheetEnvironment() : SceneWindowEnvironment("TownContactSheetTest", FrameWidth, FrameHeight) {}
    void SetUp() override
    {
        SceneWindowEnvironment::SetUp();
        for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "STRSceneCodec", "RAR2FileCodec" })
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
    }
};

[[maybe_unused]] ::testing::Environment* const sheetEnvironment =
    ::testing::AddGlobalTestEnvironment(new TownSheetEnvironment());

class TownSaver : public SceneSaver {
public:
    using ScreensaverApp::CreateLoaderVisuals;
    using ScreensaverApp::DestroyLoaderVisuals;
};

// --- Pictures ----------------------------------------------------------------------------------

Picture Blank(UINT width, UINT height, uint32_t colour)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * height, colour);
    return picture;
}

void Paste(Picture& onto, const Picture& part, UINT x, UINT y)
{
    for (UINT row = 0; row < part.height && y + row < onto.height; ++row)
        for (UINT column = 0; column < part.width && x + column < onto.width; ++column)
            onto.pixels[size_t(y + row) * onto.width + x + column] = part.pixels[size_t(row) * part.width + column];
}

// Each pixel the mean of a scale × scale block.
Picture Shrunk(const Picture& picture, UINT scale)
{
    Picture small = Blank(picture.width / scale, picture.height / scale, 0);
    for (UINT y = 0; y < small.height; ++y)
        for (UINT x = 0; x < small.width; ++x) {
            int sum[3] = { 0, 0, 0 };
            for (UINT dy = 0; dy < scale; ++dy)
                for (UINT dx = 0; dx < scale; ++dx) {
                    const Rgb c = picture.At(x * scale + dx, y * scale + dy);
                    sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
                }
            const int n = int(scale * scale);
            small.pixels[size_t(y) * small.width + x] =
                0xFF000000u | uint32_t(sum[0] / n) << 16 | uint32_t(sum[1] / n) << 8 | uint32_t(sum[2] / n);
        }
    return small;
}

// Light text on a dark strip, lettered by GDI with the system's default font (the test
// runs where Windows' own text drawing is at hand; the names may be any text).
Picture Label(const std::string& text, UINT width, UINT height)
{
    const uint32_t background = 0xFF202020u;
    Picture label = Blank(width, height, background);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return label;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = -LONG(height); // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        std::memset(bits, 0, size_t(width) * height * 4);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 4, int(height) / 2 - 7, text.c_str(), int(text.size()));
        GdiFlush();
        // The text is white on black: any channel is its coverage.
        const auto* drawn = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < label.pixels.size(); ++i) {
            const uint32_t ink = (drawn[i] >> 8) & 0xFF;
            const uint32_t r = 0x20 + ink * (0xF0 - 0x20) / 255, g = 0x20 + ink * (0xE0 - 0x20) / 255,
                           b = 0x20 + ink * (0xC0 - 0x20) / 255;
            label.pixels[i] = 0xFF000000u | r << 16 | g << 8 | b;
        }
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(dc);
    return label;
}

// The picture without its top and bottom eighths, where the film's widescreen band puts
// black bars that would make any frame look varied and any two frames alike.
Picture Band(const Picture& picture)
{
    const UINT bar = picture.height / 8;
    Picture band;
    band.width = picture.width;
    band.height = picture.height - 2 * bar;
    band.pixels.assign(picture.pixels.begin() + long(size_t(bar) * picture.width),
                       picture.pixels.begin() + long(size_t(bar + band.height) * picture.width));
    return band;
}

double Brightness(const Rgb& c)
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Standard deviation of the pixels' brightness: a few units for a picture of one colour
// with the film's grain over it.
double BrightnessSpread(const Picture& picture)
{
    double sum = 0, squares = 0;
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x) {
            const double v = Brightness(picture.At(x, y));
            sum += v;
            squares += v * v;
        }
    const double n = double(picture.width) * picture.height;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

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

std::string ScreenshotPath(const std::string& name)
{
    return std::string(VORN_SCREENSHOT_DIR) + "\\town\\" + name;
}

// Degrees of a rotation about the x axis, in [0, 360); the y and z parts of its axis are
// returned in offAxis (0 for a pure x rotation).
double AngleAboutX(const Quaternion& q, double& offAxis)
{
    offAxis = std::sqrt(double(q.y) * q.y + double(q.z) * q.z);
    const double degrees = 2.0 * std::atan2(double(q.x), double(q.w)) * 180.0 / 3.14159265358979;
    return std::fmod(degrees + 720.0, 360.0);
}

// How far apart two angles in degrees are around the circle.
double AngleApart(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

struct ShotFrames {
    int32_t set = -1;
    std::string camera;
    double duration = 0;
    double tourTime = 0; // seconds of scene time when the shot's first frame was drawn
    Picture frames[FramesPerShot];
};

// --- Fixture -----------------------------------------------------------------------------------

class TownContactSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetRenderer(), nullptr);
        saver = new TownSaver();
    }

    void TearDown() override
    {
        if (saver) {
            saver->DestroySaverData();
            saver->DestroyLoaderVisuals();
        }
        saver = nullptr;
        renderer.SetCamera(nullptr);
        Pointer<TownSaver> paths = new TownSaver();
        std::string folder = paths->PhotoPath(false).GetBuffer();
        folder = folder.substr(0, folder.rfind('\\'));
        RemoveDirectoryA(folder.c_str());
        VirtualDirectory* root = FileManager::GetRoot();
        while (root->GetDirectoryCount() > 0)
            delete root->GetDirectory(0);
    }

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

    // The scene as the current shot's camera sees it, the film look included; without the
    // saver's fade, which the chosen moments keep clear of anyway.
    Picture Frame()
    {
        EXPECT_EQ(renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0), 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        saver->GetSceneRoot()->OnDraw(renderer);
        renderer.FlushSortedGeometry();
        Picture picture = ReadTarget(Device());
        EXPECT_EQ(renderer.EndFrame(), 0);
        return picture;
    }

    // Runs the saver for `seconds` in steps no longer than a slow frame's, as the saver
    // itself would: smoke and dust are simulated step by step, and one long step would
    // show every particle born in the same instant.
    void Advance(double seconds)
    {
        constexpr double Step = 0.1;
        seconds = std::max(0.0, seconds);
        tourTime += seconds;
        for (; seconds > Step; seconds -= Step)
            ASSERT_EQ(saver->Update(Step), 0);
        ASSERT_EQ(saver->Update(seconds), 0);
    }
    double tourTime = 0;

    // The tour chooses its shots at random; the saver is run from cut to cut until every
    // set has been current once, and each is drawn while it is.
    std::vector<ShotFrames> DrawEveryShot(ScreensaverController& tour)
    {
        const int32_t count = tour.GetSetCount();
        std::vector<ShotFrames> shots(static_cast<size_t>(count));
        int32_t drawn = 0;
        for (int32_t cut = 0; cut < 200 * count && drawn < count; ++cut) {
            const int32_t current = tour.GetCurrentSet();
            if (current < 0 || current >= count) {
                ADD_FAILURE() << "no current set";
                break;
            }
            const CameraSet& set = tour.GetSet(current);
            const double length = set.duration;
            ShotFrames& shot = shots[size_t(current)];
            if (shot.set < 0) {
                shot.set = current;
                shot.camera = set.camera ? set.camera->GetName().GetBuffer() : "(no camera)";
                shot.duration = length;
                const double moments[FramesPerShot] = { std::min(0.5, length / 2), length / 2,
                                                        std::max(length / 2, length - 0.5) };
                for (int i = 0; i < FramesPerShot; ++i) {
                    Advance(moments[i] - tour.GetElapsed());
                    if (i == 0)
                        shot.tourTime = tourTime;
                    shot.frames[i] = Frame();
                }
                ++drawn;
            }
            // Just past the cut.
            Advance(length - tour.GetElapsed() + 1e-3);
        }
        EXPECT_EQ(drawn, count) << "the tour did not come to every set";
        return shots;
    }

    Renderer& renderer = *GetRenderer();
    Pointer<TownSaver> saver;
};

} // namespace

TEST_F(TownContactSheet, EveryShotIsDrawnAndShowsAViewOfItsOwn)
{
    StartTown();
    ScreensaverController* tour = Tour();
    ASSERT_NE(tour, nullptr);
    ASSERT_GT(tour->GetSetCount(), 0);
    std::vector<ShotFrames> shots = DrawEveryShot(*tour);

    // The pictures, first: they are what one looks at when a check below fails.
    CreateDirectoryA((std::string(VORN_SCREENSHOT_DIR) + "\\town").c_str(), nullptr);
    const UINT rowWidth = FramesPerShot * FrameWidth + (FramesPerShot - 1) * Gap;
    const UINT thumbWidth = FrameWidth / ThumbScale, thumbHeight = FrameHeight / ThumbScale;
    const UINT sheetRowWidth = FramesPerShot * thumbWidth + (FramesPerShot + 1) * Gap;
    const UINT sheetRowHeight = thumbHeight + LabelHeight + Gap;
    Picture sheet = Blank(sheetRowWidth, Gap + UINT(shots.size()) * sheetRowHeight, 0xFF101010u);
    std::string index = "Camera sets of the town, in the order of the tour's list; frames at 0.5 s, the middle and "
                        "0.5 s before the end of each shot.\r\n";
    for (const ShotFrames& shot : shots) {
        if (shot.set < 0)
            continue;
        char number[16], seconds[32];
        std::snprintf(number, sizeof number, "shot-%02d", shot.set + 1);
        std::snprintf(seconds, sizeof seconds, "%.1f s", shot.duration);
        char at[48];
        std::snprintf(at, sizeof at, "drawn from %.0f s of the tour", shot.tourTime);
        const std::string caption = std::string(number) + "   " + shot.camera + "   " + seconds + "   " + at;
        index += std::string(number) + ".png\t" + shot.camera + "\t" + seconds + "\t" + at + "\r\n";

        Picture row = Blank(rowWidth, FrameHeight + LabelHeight, 0xFF101010u);
        for (int i = 0; i < FramesPerShot; ++i)
            Paste(row, shot.frames[i], UINT(i) * (FrameWidth + Gap), 0);
        Paste(row, Label(caption, rowWidth, LabelHeight), 0, FrameHeight);
        EXPECT_TRUE(SavePng(row, ScreenshotPath(std::string(number) + ".png").c_str())) << number;

        const UINT top = Gap + UINT(shot.set) * sheetRowHeight;
        for (int i = 0; i < FramesPerShot; ++i)
            Paste(sheet, Shrunk(shot.frames[i], ThumbScale), Gap + UINT(i) * (thumbWidth + Gap), top);
        Paste(sheet, Label(caption, sheetRowWidth - 2 * Gap, LabelHeight), Gap, top + thumbHeight);
    }
    EXPECT_TRUE(SavePng(sheet, ScreenshotPath("contact-sheet.png").c_str()));
    if (FILE* out = std::fopen(ScreenshotPath("contact-sheet.txt").c_str(), "wb")) {
        std::fwrite(index.data(), 1, index.size(), out);
        std::fclose(out);
    }

    // No frame is nearly one colour.
    for (const ShotFrames& shot : shots)
        for (int i = 0; i < FramesPerShot && shot.set >= 0; ++i) {
            const double spread = BrightnessSpread(Band(shot.frames[i]));
            std::printf("shot-%02d frame %d: brightness spread %.1f\n", shot.set + 1, i + 1, spread);
            EXPECT_GT(spread, 8.0) << "shot-" << shot.set + 1 << " (" << shot.camera << "), frame " << i + 1
                                   << " of " << FramesPerShot << " is nearly one colour";
        }
    // Every shot shows a view no other shot shows: their middle frames differ clearly
    // (the film's grain alone makes two frames of one view differ by a few units).
    for (size_t a = 0; a < shots.size(); ++a)
        for (size_t b = a + 1; b < shots.size(); ++b) {
            if (shots[a].set < 0 || shots[b].set < 0)
                continue;
            const double apart = MeanDifference(Band(shots[a].frames[1]), Band(shots[b].frames[1]));
            std::printf("shot-%02d and shot-%02d: mean difference %.1f\n", shots[a].set + 1, shots[b].set + 1, apart);
            EXPECT_GT(apart, 10.0) << shots[a].camera << " and " << shots[b].camera << " show the same view";
        }
}

// The tower clock's hands stand at the local time of the run once the saver has updated
// its scene: the hour hand a twelfth of a turn per hour, the minute hand a sixtieth per
// minute, both turning the negative way about their node's x axis from 12 o'clock.
TEST_F(TownContactSheet, TowerClockShowsTheLocalTime)
{
    StartTown();
    ASSERT_EQ(saver->Update(0.25), 0);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    Array<Object*> hours(1, 1), minutes(1, 1);
    saver->GetSceneRoot()->CollectObjectsByType(ClockHourController::TYPE, hours);
    saver->GetSceneRoot()->CollectObjectsByType(ClockMinuteController::TYPE, minutes);
    ASSERT_GT(hours.GetCount(), 0) << "the town has no hour hand";
    ASSERT_GT(minutes.GetCount(), 0) << "the town has no minute hand";

    const double hour = (now.wHour % 12) + now.wMinute / 60.0;
    const double minute = now.wMinute + now.wSecond / 60.0;
    const double expectedHour = std::fmod(360.0 - hour * 30.0, 360.0);
    const double expectedMinute = std::fmod(360.0 - minute * 6.0, 360.0);
    const struct {
        Array<Object*>& controllers;
        double expected;
        const char* what;
    } hands[] = { { hours, expectedHour, "hour hand" }, { minutes, expectedMinute, "minute hand" } };
    for (const auto& hand : hands)
        for (int32_t i = 0; i < hand.controllers.GetCount(); ++i) {
            const Node* node = GetControlledNode(*static_cast<Controller*>(hand.controllers[i]));
            ASSERT_NE(node, nullptr) << hand.what << " controls no node";
            double offAxis = 0;
            const double angle = AngleAboutX(node->localTransform.rotation, offAxis);
            EXPECT_LT(offAxis, 1e-3) << hand.what << " " << node->GetName().GetBuffer();
            EXPECT_LT(AngleApart(angle, hand.expected), 1.5)
                << hand.what << " " << node->GetName().GetBuffer() << " stands at " << angle << " degrees, the time "
                << now.wHour << ":" << now.wMinute << ":" << now.wSecond << " wants " << hand.expected;
        }
}
