// The full-screen step of the host in process: which of the renderer's modes the settings
// choose, and the window the chosen mode opens on the real Direct3D 9 renderer.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/core/Engine.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ModuleManager.h"
#include "tests/windows/support/AcceptingSaver.h"

using namespace Vorn;

namespace {

class ModeSaver : public AcceptingSaver {
public:
    int32_t Choose(bool useDesktop, int32_t width, int32_t height, int32_t depth)
    {
        current.UseDesktopSettings = useDesktop;
        current.Width = width;
        current.Height = height;
        current.ColorDepth = depth;
        return ChooseDisplayMode();
    }
    int OpenFullScreen()
    {
        mode = RunMode::Test;
        return CreateWindows();
    }
};

// A renderer with a mode list of the test's own: the sizes Wine's Direct3D reports on a
// virtual screen are too few to tell the choices apart.
class ListedModesRenderer : public NullRenderer {
public:
    ListedModesRenderer()
    {
        const struct {
            int32_t width, height, bits;
            bool fullScreen;
        } modes[] = {
            { 320, 240, 32, true },    // 0: too small to be taken
            { 800, 600, 16, true },    // 1
            { 1024, 768, 32, false },  // 2: windowed records carry no size in practice
            { 1024, 768, 32, true },   // 3
            { 1024, 768, 32, true },   // 4: the same again (another depth format)
            { 1280, 1024, 32, true },  // 5: the desktop
            { 0, 0, 32, false },       // 6
        };
        for (const auto& mode : modes) {
            DisplayMode* record = new DisplayMode();
            record->width = mode.width;
            record->height = mode.height;
            record->colorBits = mode.bits;
            record->fullScreen = mode.fullScreen ? 1 : 0;
            displayModes.Append(record);
        }
        desktopModeIndex = 5;
    }
};

class ModeChoice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(Engine::Initialize(), 0);
        StaticModule* module = new StaticModule(String("ListedModes"));
        const Pointer<Module> hold(module);
        module->AddFunction(String("CreateRenderer"), +[](Renderer** slot) {
            *slot = new ListedModesRenderer();
            return 0;
        });
        ASSERT_EQ(ModuleManager::RegisterModule(module), 0);
    }
    static void TearDownTestSuite() { Engine::Shutdown(); }
    void TearDown() override
    {
        DestroyRenderer();
        ShowCursor(TRUE);
    }
};

} // namespace

TEST_F(ModeChoice, SettingsPickTheFirstListedModeOrFallBackToTheDesktop)
{
    ASSERT_EQ(CreateRendererFromModule(String("ListedModes")), 0);
    Pointer<ModeSaver> saver = new ModeSaver();
    const struct {
        bool useDesktop;
        int32_t width, height, bits;
        int32_t chosen;
    } cases[] = {
        { true, 1024, 768, 32, 5 },  // the desktop, whatever the size says
        { false, 1024, 768, 32, 3 }, // the first full-screen match
        { false, 800, 600, 16, 1 },
        { false, 800, 600, 32, 5 },  // no such depth: the desktop
        { false, 320, 240, 32, 5 },  // listed, but below 640 x 480
        { false, 0, -1, 32, 5 },     // damaged settings
    };
    for (const auto& test : cases)
        EXPECT_EQ(saver->Choose(test.useDesktop, test.width, test.height, test.bits), test.chosen)
            << test.width << "x" << test.height << "x" << test.bits;
}

// On the real device: the desktop's mode opens a full-screen window of its size.
TEST_F(ModeChoice, FullScreenWindowTakesTheChosenModesSize)
{
    ASSERT_EQ(CreateRendererFromModule(String("DirectX9")), 0);
    Renderer* renderer = GetRenderer();
    Pointer<ModeSaver> saver = new ModeSaver();
    const int32_t chosen = saver->Choose(true, 0, 0, 32);
    ASSERT_GE(chosen, 0);
    const DisplayMode mode = *renderer->GetDisplayMode(chosen);
    ASSERT_EQ(saver->OpenFullScreen(), 0);
    HWND window = static_cast<HWND>(renderer->GetWindow());
    ASSERT_NE(window, nullptr);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, mode.width);
    EXPECT_EQ(rect.bottom, mode.height);
    EXPECT_TRUE(renderer->IsFullScreen());
    EXPECT_EQ(renderer->GetColorBits(), mode.colorBits);
    EXPECT_EQ(renderer->CloseWindow(), 0);
}
