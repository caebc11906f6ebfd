// The loading screen and the clock and frame-counter overlay, drawn by the host on the real
// Direct3D 9 device with the user-interface pictures of the built saver: "loader.jpg"
// stretched over the screen and the corner ornaments at their own pixel size at two window
// sizes; the clock's glyphs where the layout puts them, in both forms, at a fixed local
// time; the counter; nothing at all with both switched off; missing and damaged pictures.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/Camera.h"
#include "host/OverlayText.h"
#include "tests/support/LogCapture.h"
#include "tests/windows/support/AcceptingSaver.h"
#include "tests/windows/support/DevicePictures.h"
#include "tests/windows/support/SaverProcess.h"
#include "tests/windows/support/SceneDrawing.h"

using namespace Vorn;

namespace {

// The host's loading-screen and overlay steps, opened up; the saver's own visuals are
// steered by the test.
class OverlaySaver : public AcceptingSaver {
public:
    using ScreensaverApp::CreateLoaderVisuals;
    using ScreensaverApp::DestroyLoaderVisuals;
    using ScreensaverApp::DrawLoadingFrame;
    using ScreensaverApp::DrawOverlay;
    using ScreensaverApp::GetOverlayCamera;
    using ScreensaverApp::GetOverlayEffect;
    using ScreensaverApp::ShowLoadingScreen;

    int CreateVisuals() override { return createVisualsResult; }
    int DestroyVisuals() override { return destroyVisualsResult; }

    Settings& Current() { return current; }
    FpsCounter& Fps() { return fps; }

    int createVisualsResult = 0;
    int destroyVisualsResult = 0;
};

LocalTime SevenPastOne()
{
    LocalTime time;
    time.hour = 13;
    time.minute = 7;
    time.second = 9;
    return time;
}

class OverlayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(Engine::Initialize(), 0);
        for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "RAR2FileCodec" })
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
        ASSERT_EQ(CreateRendererFromModule(String("DirectX9")), 0);
    }
    void TearDown() override
    {
        if (Renderer* renderer = GetRenderer())
            renderer->CloseWindow();
        DestroyRenderer();
        EXPECT_EQ(Engine::Shutdown(), 0);
    }
};

[[maybe_unused]] ::testing::Environment* const overlayEnvironment =
    ::testing::AddGlobalTestEnvironment(new OverlayEnvironment());

// --- Pictures ----------------------------------------------------------------------------------

// A decoded picture of the archive; rows of an Image run from the bottom up.
struct Texels {
    Pointer<Image> image;

    explicit Texels(const char* name) : image(new Image(FileManager::FindFile(String(name)), String(name))) {}
    int Width() const { return image->GetWidth(); }
    int Height() const { return image->GetHeight(); }
    // Channel c (0 red .. 3 alpha, 255 without one) of the texel in column x, row y from the top.
    int At(int x, int y, int c) const
    {
        const int bytes = image->GetBytesPerPixel();
        if (c == 3 && bytes < 4)
            return 255;
        return image->GetData()[(size_t(Height() - 1 - y) * Width() + x) * bytes + c];
    }
};

int Brightness(const Rgb& c)
{
    return std::max(c.r, std::max(c.g, c.b));
}

// The mean colour of a block of the picture.
Rgb BlockMean(const Picture& picture, int x0, int y0, int size)
{
    long sum[3] = { 0, 0, 0 };
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x) {
            const Rgb c = picture.At(UINT(x), UINT(y));
            sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
    const long n = long(size) * size;
    return Rgb{ int(sum[0] / n), int(sum[1] / n), int(sum[2] / n) };
}

// The mean colour of the texels under a screen block, when the texture is stretched over
// a screen of the given size.
Rgb TexelMean(const Texels& texels, int x0, int y0, int size, int screenWidth, int screenHeight)
{
    const int tx0 = x0 * texels.Width() / screenWidth, tx1 = (x0 + size) * texels.Width() / screenWidth;
    const int ty0 = y0 * texels.Height() / screenHeight, ty1 = (y0 + size) * texels.Height() / screenHeight;
    long sum[3] = { 0, 0, 0 };
    for (int y = ty0; y < ty1; ++y)
        for (int x = tx0; x < tx1; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += texels.At(x, y, c);
    const long n = long(tx1 - tx0) * (ty1 - ty0);
    return Rgb{ int(sum[0] / n), int(sum[1] / n), int(sum[2] / n) };
}

void Save(const Picture& picture, const std::string& name)
{
    const std::string path = std::string(VORN_SCREENSHOT_DIR) + "\\" + name;
    EXPECT_TRUE(SavePng(picture, path.c_str())) << path;
}

// --- Fixture -----------------------------------------------------------------------------------

class OverlayDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        archive = new std::string(ReadSaverResource(VORN_RESOURCE_UI_ARCHIVE, &error));
        ASSERT_FALSE(archive->empty()) << error;
    }
    static void TearDownTestSuite()
    {
        delete archive;
        archive = nullptr;
    }

    void SetUp() override
    {
        MemoryFile file{ String("CustomData.rar2") };
        uint8_t* copy = new uint8_t[archive->size()];
        std::memcpy(copy, archive->data(), archive->size());
        file.SetSourceData(copy, uint32_t(archive->size()));
        ASSERT_EQ(FileManager::MountArchive(&file), 0);
        saver = new OverlaySaver();
    }

    void TearDown() override
    {
        if (saver)
            saver->DestroyLoaderVisuals();
        saver = nullptr;
        SetLocalTimeSource(nullptr);
        UnmountAll();
    }

    static void UnmountAll()
    {
        VirtualDirectory* root = FileManager::GetRoot();
        while (root->GetDirectoryCount() > 0)
            delete root->GetDirectory(0);
    }

    // A windowed 32-bit window with a 24-bit depth buffer of that client size.
    static void OpenWindow(int32_t width, int32_t height)
    {
        Renderer& renderer = *GetRenderer();
        int32_t mode = -1;
        for (int32_t i = 0; i < renderer.GetDisplayModeCount() && mode < 0; ++i) {
            const DisplayMode& candidate = *renderer.GetDisplayMode(i);
            if (!candidate.fullScreen && candidate.colorBits == 32 && candidate.depthBits == 24 &&
                candidate.multisampleIndex == 1)
                mode = i;
        }
        ASSERT_GE(mode, 0) << "no windowed 32-bit mode with a 24-bit depth buffer";
        ASSERT_EQ(renderer.OpenWindow(mode, String("OverlayDrawTest"), nullptr, 0, 0, width, height), 0);
        ASSERT_EQ(renderer.GetViewportWidth(), width);
        ASSERT_EQ(renderer.GetViewportHeight(), height);
    }

    // One frame of the loop's overlay over black, read back before it is presented; the
    // scene's camera stays current.
    Picture OverlayFrame()
    {
        Renderer& renderer = *GetRenderer();
        const Pointer<Camera> sceneCamera = new Camera();
        renderer.SetCamera(sceneCamera.Get());
        renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        EXPECT_EQ(saver->DrawOverlay(), 0);
        const Picture picture = ReadTarget(Device());
        renderer.EndFrame();
        EXPECT_EQ(renderer.GetCamera(), sceneCamera.Get()) << "the overlay must give the camera back";
        renderer.SetCamera(nullptr);
        return picture;
    }

    // The loading frame as ShowLoadingScreen draws it, read back before it is presented
    // (presenting discards the back buffer).
    Picture LoadingFrame()
    {
        Renderer& renderer = *GetRenderer();
        renderer.SetCamera(saver->GetOverlayCamera());
        renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(renderer.BeginFrame(), 0);
        saver->DrawLoadingFrame();
        const Picture picture = ReadTarget(Device());
        renderer.EndFrame();
        renderer.SetCamera(nullptr);
        return picture;
    }

    static std::string* archive;
    Pointer<OverlaySaver> saver;
};

std::string* OverlayDraw::archive = nullptr;

// The glyphs of a text drawn from screen position (x, y): every glyph's ink starts and
// ends in its own cell where the glyph picture puts it (within a pixel and a half, for the
// filtering), blanks and everything outside the text's band stay black.
void ExpectText(const Picture& picture, const std::string& text, float x, float y)
{
    using namespace OverlayLayout;
    const int width = int(picture.width), height = int(picture.height);
    const float cellWidth = GlyphWidth * width;
    const int top = int(std::lround((1.0f - y - GlyphHeight) * height));
    const int bottom = int(std::lround((1.0f - y) * height));
    const char* const names[] = { "digit_0.tga", "digit_1.tga", "digit_2.tga", "digit_3.tga", "digit_4.tga",
                                  "digit_5.tga", "digit_6.tga", "digit_7.tga", "digit_8.tga", "digit_9.tga" };
    float left = x * width;
    for (char character : text) {
        SCOPED_TRACE(std::string("character '") + character + "' of \"" + text + "\"");
        const float cellRight = left + (character == ' ' ? cellWidth / 2 : cellWidth);
        // Ink seen in the cell's columns (not the outer half pixel, which a neighbour may share).
        int firstInk = -1, lastInk = -1;
        for (int column = int(std::ceil(left + 0.5f)); column < int(std::floor(cellRight - 0.5f)); ++column)
            for (int row = top; row < bottom; ++row)
                if (Brightness(picture.At(UINT(column), UINT(row))) >= 128) {
                    if (firstInk < 0)
                        firstInk = column;
                    lastInk = column;
                    break;
                }
        if (character == ' ') {
            EXPECT_EQ(firstInk, -1) << "a blank draws nothing";
        } else {
            const std::string name = character >= '0' && character <= '9' ? names[character - '0']
                                     : character == ':'                   ? "digit_ddot.tga"
                                                                          : std::string("digit_") + character + ".tga";
            const Texels glyph(name.c_str());
            // The glyph's ink by texel column (the brightest texel of the column, white
            // times alpha over black), sampled as the device samples it: pixel j at
            // u = (j - left) / cell width, linear between texel centres.
            std::vector<int> ink(size_t(glyph.Width()), 0);
            for (int column = 0; column < glyph.Width(); ++column)
                for (int row = 0; row < glyph.Height(); ++row) {
                    const int colour = std::max(glyph.At(column, row, 0), std::max(glyph.At(column, row, 1), glyph.At(column, row, 2)));
                    ink[size_t(column)] = std::max(ink[size_t(column)], colour * glyph.At(column, row, 3) / 255);
                }
            const float scale = cellWidth / glyph.Width();
            int expectedFirst = -1, expectedLast = -1;
            for (int column = int(std::ceil(left + 0.5f)); column < int(std::floor(cellRight - 0.5f)); ++column) {
                const float s = (column - left) / scale - 0.5f;
                const int i = int(std::floor(s));
                const float f = s - i;
                const auto at = [&](int k) { return k < 0 || k >= glyph.Width() ? 0 : ink[size_t(k)]; };
                if (at(i) * (1 - f) + at(i + 1) * f >= 128) {
                    if (expectedFirst < 0)
                        expectedFirst = column;
                    expectedLast = column;
                }
            }
            ASSERT_GE(expectedFirst, 0) << name << " has no ink";
            ASSERT_GE(firstInk, 0) << "nothing drawn in the cell from x " << left;
            EXPECT_NEAR(firstInk, expectedFirst, 1) << "cell from x " << left;
            EXPECT_NEAR(lastInk, expectedLast, 1) << "cell from x " << left;
        }
        left = cellRight;
    }
    // Nothing outside the text's box.
    const int boxLeft = int(std::floor(x * width)) - 1, boxRight = int(std::ceil(left)) + 1;
    int strays = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if ((row < top - 1 || row > bottom || column < boxLeft || column > boxRight) &&
                Brightness(picture.At(UINT(column), UINT(row))) > 8)
                ++strays;
    EXPECT_EQ(strays, 0) << "pixels drawn outside \"" << text << "\"";
}

} // namespace

// "loader.jpg" fills the screen whatever its size, and each ornament keeps its own pixel
// size in its corner: its opaque texels land one for one on the screen's pixels.
TEST_F(OverlayDraw, LoadingFrameStretchesThePictureAndKeepsTheOrnamentsPixelSized)
{
    const Texels loader("loader.jpg");
    const struct {
        const char* file;
        bool right, top;
    } corners[] = { { "4loader_ld.tga", false, false },
                    { "4loader_rd.tga", true, false },
                    { "4loader_lu.tga", false, true },
                    { "4loader_ru.tga", true, true } };
    for (const auto& size : { std::make_pair(800, 600), std::make_pair(1280, 1024) }) {
        const int width = size.first, height = size.second;
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        OpenWindow(width, height);
        LogCapture log;
        saver = new OverlaySaver();
        ASSERT_EQ(saver->CreateLoaderVisuals(), 0);
        EXPECT_TRUE(log.Contains("INFO. LoadingTexture Loaded"));
        const Picture picture = LoadingFrame();
        ASSERT_EQ(picture.width, UINT(width));
        ASSERT_EQ(picture.height, UINT(height));
        Save(picture, "loading-" + std::to_string(width) + "x" + std::to_string(height) + ".png");

        // The picture, block by block, away from the ornaments.
        const int block = 16;
        int blocks = 0, wrong = 0;
        for (int y = 0; y + block <= height; y += block)
            for (int x = 0; x + block <= width; x += block) {
                const bool inCorner = (x < 112 || x + block > width - 112) && (y < 112 || y + block > height - 112);
                if (inCorner)
                    continue;
                ++blocks;
                if (!Near(BlockMean(picture, x, y, block), TexelMean(loader, x, y, block, width, height), 8))
                    ++wrong;
            }
        EXPECT_LE(wrong, blocks / 100) << wrong << " of " << blocks << " blocks do not show loader.jpg there";

        for (const auto& corner : corners) {
            SCOPED_TRACE(corner.file);
            const Texels ornament(corner.file);
            const int left = corner.right ? width - ornament.Width() : 0;
            const int top = corner.top ? 0 : height - ornament.Height();
            // Each pixel is sampled between four texels (the device samples pixel j at
            // u = j / width, on the corner of texels j - 1 and j) and blended over the
            // picture. Where the ornament covers at least half of a pixel, that is what
            // the screen shows; a pixel's shift would show at every stroke's edge.
            int covered = 0, mismatched = 0;
            for (int y = 1; y < ornament.Height(); ++y)
                for (int x = 1; x < ornament.Width(); ++x) {
                    double premultiplied[3] = { 0, 0, 0 }, alpha = 0;
                    for (int ty = y - 1; ty <= y; ++ty)
                        for (int tx = x - 1; tx <= x; ++tx) {
                            const double a = ornament.At(tx, ty, 3) / 255.0;
                            alpha += a / 4;
                            for (int c = 0; c < 3; ++c)
                                premultiplied[c] += ornament.At(tx, ty, c) * a / 4;
                        }
                    if (alpha < 0.5)
                        continue;
                    ++covered;
                    const int sx = left + x, sy = top + y;
                    const int bx = sx * loader.Width() / width, by = sy * loader.Height() / height;
                    int expected[3];
                    for (int c = 0; c < 3; ++c)
                        expected[c] = int(std::lround(premultiplied[c] + loader.At(bx, by, c) * (1 - alpha)));
                    // The tolerance covers the picture underneath, taken here from its
                    // nearest texel; a pixel's shift makes errors of over a hundred.
                    if (!Near(picture.At(UINT(sx), UINT(sy)), Rgb{ expected[0], expected[1], expected[2] }, 32))
                        ++mismatched;
                }
            EXPECT_GT(covered, 500) << "the ornament covers too little to compare";
            EXPECT_LE(mismatched, covered / 100) << mismatched << " of " << covered << " covered pixels differ";
        }
        // The frame itself, presented; the camera is let go of.
        EXPECT_EQ(saver->ShowLoadingScreen(), 0);
        EXPECT_EQ(GetRenderer()->GetCamera(), nullptr);
        EXPECT_FALSE(log.Contains("ERROR. Неудачно начало рендеринга."));
        EXPECT_EQ(saver->DestroyLoaderVisuals(), 0);
        saver = nullptr;
    }
}

TEST_F(OverlayDraw, ClockSitsAtTheBottomRightInBothFormsAndTheCounterAtTheTopLeft)
{
    OpenWindow(800, 600);
    ASSERT_EQ(saver->CreateLoaderVisuals(), 0);
    SetLocalTimeSource(&SevenPastOne);
    Settings& settings = saver->Current();
    settings.ShowFPS = false;
    settings.ShowTime = true;

    settings.Hour24 = true;
    const Picture hour24 = OverlayFrame();
    Save(hour24, "clock-24-hour.png");
    ExpectText(hour24, "13:07:09", 1.0f - 8 * 0.0375f - 0.01875f, 0.025f);

    settings.Hour24 = false;
    const Picture hour12 = OverlayFrame();
    Save(hour12, "clock-12-hour.png");
    ExpectText(hour12, "1:07:09 pm ", 1.0f - 11 * 0.0375f + 0.01875f, 0.025f);

    // 65 frames of 1/64 s: 64 frames a second.
    settings.ShowFPS = true;
    settings.ShowTime = false;
    for (int i = 0; i < 65; ++i)
        saver->Fps().Count(1.0 / 64);
    ExpectText(OverlayFrame(), "64", 0.009375f, 0.9f);
}

// A card without shader programs draws the overlay through the fixed-function pipeline,
// with the same camera and the same places.
TEST_F(OverlayDraw, ClockDrawsTheSameWithoutShaderPrograms)
{
    OpenWindow(800, 600);
    GetRenderer()->LimitShaderLevels(ShaderNone, ShaderNone);
    ASSERT_EQ(saver->CreateLoaderVisuals(), 0);
    SetLocalTimeSource(&SevenPastOne);
    saver->Current().ShowFPS = false;
    saver->Current().ShowTime = true;
    saver->Current().Hour24 = true;
    const Picture picture = OverlayFrame();
    GetRenderer()->LimitShaderLevels(ShaderLevel3, ShaderLevel3);
    const TextureEffect& effect = *saver->GetOverlayEffect();
    EXPECT_NE(effect.GetCurrentTechnique(), effect.GetTechnique(0)) << "the program technique was chosen";
    ExpectText(picture, "13:07:09", 1.0f - 8 * 0.0375f - 0.01875f, 0.025f);
}

TEST_F(OverlayDraw, NothingIsDrawnWithClockAndCounterOff)
{
    OpenWindow(800, 600);
    ASSERT_EQ(saver->CreateLoaderVisuals(), 0);
    saver->Current().ShowFPS = false;
    saver->Current().ShowTime = false;
    const Picture picture = OverlayFrame();
    ASSERT_FALSE(picture.pixels.empty());
    int drawn = 0;
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x)
            drawn += Brightness(picture.At(x, y)) > 0;
    EXPECT_EQ(drawn, 0);
}

// A damaged picture and missing ones leave their textures empty: the loading frame and the
// overlay still draw, and the glyphs that did load are where they belong.
TEST_F(OverlayDraw, MissingAndDamagedPicturesLeaveEmptyTexturesAndDrawingGoesOn)
{
    UnmountAll();
    VirtualDirectory* damaged = new VirtualDirectory(String("Damaged"), FileManager::GetRoot());
    for (const char* name : { "loader.jpg", "digit_1.tga", "digit_3.tga" }) {
        MemoryFile* file = new MemoryFile(String(name));
        uint8_t* junk = new uint8_t[64];
        for (int i = 0; i < 64; ++i)
            junk[i] = uint8_t(i * 37 + 11);
        file->SetSourceData(junk, 64);
        ASSERT_EQ(damaged->AttachFile(file), 0);
    }
    // The rest of the glyphs, and no ornaments, from the real archive's pictures.
    {
        MemoryFile archiveFile{ String("CustomData.rar2") };
        uint8_t* copy = new uint8_t[archive->size()];
        std::memcpy(copy, archive->data(), archive->size());
        archiveFile.SetSourceData(copy, uint32_t(archive->size()));
        ASSERT_EQ(FileManager::MountArchive(&archiveFile), 0);
    }
    VirtualDirectory* real = FileManager::GetRoot()->GetDirectory(1);
    for (const char* name : { "4loader_ld.tga", "4loader_rd.tga", "4loader_lu.tga", "4loader_ru.tga" })
        delete real->FindFile(String(name));

    OpenWindow(800, 600);
    LogCapture log;
    ASSERT_EQ(saver->CreateLoaderVisuals(), 0);
    EXPECT_TRUE(log.Contains("ERROR. Неудачна загрузка изображения [loader.jpg]."));
    EXPECT_TRUE(log.Contains("ERROR. Неудачна загрузка изображения [digit_3.tga]."));
    EXPECT_FALSE(log.Contains("INFO. LoadingTexture Loaded")) << "nothing was loaded";
    Save(LoadingFrame(), "loading-damaged.png");
    EXPECT_EQ(saver->ShowLoadingScreen(), 0);

    SetLocalTimeSource(&SevenPastOne);
    saver->Current().ShowTime = true;
    saver->Current().Hour24 = false;
    const Picture picture = OverlayFrame();
    ASSERT_FALSE(picture.pixels.empty());
    Save(picture, "clock-damaged.png");
    // "1:07:09 pm ": the glyphs after the damaged "1" are in their places.
    ExpectText(picture, ":07:09 pm ", 1.0f - 11 * 0.0375f + 0.01875f + 0.0375f, 0.025f);
}

TEST_F(OverlayDraw, TheSaversVisualsDecideCreationAndTeardown)
{
    OpenWindow(800, 600);
    LogCapture log;
    saver->createVisualsResult = 1;
    EXPECT_EQ(saver->CreateLoaderVisuals(), 1);
    saver->destroyVisualsResult = 1;
    EXPECT_EQ(saver->DestroyLoaderVisuals(), 1);
    EXPECT_TRUE(log.Contains("ERROR. Невозможно удалить данные визуализации дочернего сейвера."));
    saver->destroyVisualsResult = 0;
    EXPECT_EQ(saver->DestroyLoaderVisuals(), 0);
}
