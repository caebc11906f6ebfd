// The host's frame loop, driven by a test saver on the real Direct3D 9 renderer in a small
// window: real key, mouse and close messages end it, mouse moves end it only when the
// settings ask and only from the eleventh, and frame time comes from the tick count.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <vector>

#include <d3d9.h>

#include "engine/core/Engine.h"
#include "engine/core/InputManager.h"
#include "engine/render/Renderer.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "tests/support/LogCapture.h"
#include "tests/windows/support/AcceptingSaver.h"
#include "tests/windows/support/DevicePictures.h"

using namespace Vorn;

namespace {

// Accepts everything; counts frames, and stops by itself after a frame limit so that a
// run which input does not end still comes back.
class LoopSaver : public AcceptingSaver {
public:
    int RunLoop(bool exitOnMouseMove, int limit)
    {
        current.ExitOnMouseMove = exitOnMouseMove;
        frameLimit = limit;
        frames = 0;
        elapsed.clear();
        running = true;
        return RunFrameLoop();
    }

    int Update(double elapsedSeconds) override
    {
        // The device's answer for this frame's BeginFrame, when the test scripts one.
        if (static_cast<size_t>(frames) < cooperativeLevels.size())
            static_cast<D3D9Renderer*>(GetRenderer())->SimulateCooperativeLevel(cooperativeLevels[frames]);
        elapsed.push_back(elapsedSeconds);
        if (++frames >= frameLimit)
            Stop();
        if (pause > 0)
            Sleep(pause);
        return 0;
    }

    // Frames that reached Render clear the target to red and read back its centre.
    int Render() override
    {
        drawn.push_back(frames);
        Renderer* renderer = GetRenderer();
        renderer->Clear(ClearColor, Color(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        const Picture picture = ReadTarget(*static_cast<D3D9Renderer*>(renderer)->GetDevice());
        centre = picture.pixels.empty() ? Black : picture.At(picture.width / 2, picture.height / 2);
        return 0;
    }

    int frames = 0;
    int frameLimit = 0;
    std::vector<HRESULT> cooperativeLevels; // by frame, from the first; D3D_OK beyond
    std::vector<int> drawn;                  // frame numbers (from 1) that reached Render
    Rgb centre = Black;
    DWORD pause = 0;
    std::vector<double> elapsed;
};

class FrameLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(Engine::Initialize(), 0);
        ASSERT_EQ(CreateRendererFromModule(String("DirectX9")), 0);
        Renderer* renderer = GetRenderer();
        int32_t windowed = -1;
        for (int32_t i = 0; i < renderer->GetDisplayModeCount() && windowed < 0; ++i)
            if (!renderer->GetDisplayMode(i)->fullScreen)
                windowed = i;
        ASSERT_GE(windowed, 0) << renderer->GetDisplayModeCount() << " modes, none windowed";
        // The pointer stays off the window, so the system sends no moves of its own.
        SetCursorPos(1000, 1000);
        ASSERT_EQ(renderer->OpenWindow(windowed, String("Frame loop"), nullptr, 0, 0, 64, 64), 0);
        saver = new LoopSaver();
        saver->AddReference();
        ASSERT_EQ(RegisterInputHandler(saver), 0);
        // Whatever the window system says on its own is taken in while moves end nothing.
        saver->RunLoop(false, 5);
    }
    static void TearDownTestSuite()
    {
        DestroyRenderer();
        Engine::Shutdown();
        if (saver)
            saver->ReleaseReference();
    }

    static void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        PostMessageA(static_cast<HWND>(GetRenderer()->GetWindow()), message, wParam, lParam);
    }

    static LoopSaver* saver;
};

LoopSaver* FrameLoop::saver = nullptr;

} // namespace

TEST_F(FrameLoop, KeyAndButtonPressesEndTheLoopReleasesDoNot)
{
    const struct {
        UINT message;
        WPARAM wParam;
        int frames; // 1: ended by the input of the first frame; 3: ran to its limit
    } cases[] = {
        { WM_KEYDOWN, 'Q', 1 },     { WM_KEYDOWN, VK_SPACE, 1 }, { WM_LBUTTONDOWN, 0, 1 },
        { WM_RBUTTONDOWN, 0, 1 },   { WM_MBUTTONDOWN, 0, 1 },    { WM_KEYUP, 'Q', 3 },
        { WM_LBUTTONUP, 0, 3 },
    };
    for (const auto& test : cases) {
        Post(test.message, test.wParam);
        EXPECT_EQ(saver->RunLoop(false, 3), 0);
        EXPECT_EQ(saver->frames, test.frames) << "message " << test.message;
    }
}

// The count of forgiven moves belongs to the process, so the steps run in this order.
TEST_F(FrameLoop, TheEleventhMouseMoveEndsTheLoopWhenTheSettingsAskForIt)
{
    for (int i = 0; i < 20; ++i)
        Post(WM_MOUSEMOVE, 0, MAKELPARAM(i, i));
    EXPECT_EQ(saver->RunLoop(false, 3), 0);
    EXPECT_EQ(saver->frames, 3) << "moves must not count while exit on mouse move is off";

    for (int i = 0; i < 10; ++i)
        Post(WM_MOUSEMOVE, 0, MAKELPARAM(i, 2 * i));
    EXPECT_EQ(saver->RunLoop(true, 3), 0);
    EXPECT_EQ(saver->frames, 3) << "ten moves are forgiven";

    Post(WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    EXPECT_EQ(saver->RunLoop(true, 3), 0);
    EXPECT_EQ(saver->frames, 1) << "the eleventh ends the loop";
}

TEST_F(FrameLoop, FrameTimeComesFromTheTickCount)
{
    saver->pause = 15;
    const DWORD start = GetTickCount();
    EXPECT_EQ(saver->RunLoop(false, 12), 0);
    const DWORD end = GetTickCount();
    saver->pause = 0;
    ASSERT_EQ(saver->elapsed.size(), 12u);
    double total = 0.0;
    for (double seconds : saver->elapsed) {
        EXPECT_GE(seconds, 0.0);
        // Whole milliseconds: the tick count has no finer steps.
        EXPECT_NEAR(seconds * 1000.0, std::round(seconds * 1000.0), 1e-6);
        total += seconds;
    }
    // Every frame but the last ran its pause after the previous reading.
    EXPECT_GE(total, 11 * 0.015 - 0.002);
    EXPECT_LE(total, (end - start) / 1000.0 + 0.001);
}

// The system takes the device away (a locked workstation, a security prompt): the loop
// skips those frames and goes on, the renderer resets the device once the system allows
// it, and the frames after that are drawn and presented again.
TEST_F(FrameLoop, ALostDeviceSkipsFramesAndTheLoopDrawsAgainAfterTheReset)
{
    LogCapture log;
    saver->cooperativeLevels = { D3D_OK,           D3D_OK,           D3DERR_DEVICELOST,     D3DERR_DEVICELOST,
                                 D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3D_OK };
    saver->drawn.clear();
    EXPECT_EQ(saver->RunLoop(false, 10), 0);
    saver->cooperativeLevels.clear();
    static_cast<D3D9Renderer*>(GetRenderer())->SimulateCooperativeLevel(D3D_OK);

    EXPECT_EQ(saver->frames, 10) << "the loss must not end the loop";
    EXPECT_EQ(saver->drawn, (std::vector<int>{ 1, 2, 8, 9, 10 }));
    EXPECT_TRUE(Near(saver->centre, Red, 0)) << "the reset device draws again";

    const int lost = log.IndexOf("WARNING. Устройство потеряно, кадры пропускаются до его восстановления.");
    const int reset = log.IndexOf("INFO. Устройство сброшено после потери.");
    const int resumed = log.IndexOf("INFO. Устройство восстановлено, рендеринг продолжается. Пропущено кадров [5].");
    EXPECT_GE(lost, 0);
    EXPECT_GT(reset, lost);
    EXPECT_GT(resumed, reset);
    EXPECT_FALSE(log.Contains("ERROR. Неудачно начало рендеринга."));
}

// Last: the closed window ends the suite's use of it.
TEST_F(FrameLoop, ClosingTheWindowEndsTheLoop)
{
    Post(WM_CLOSE);
    EXPECT_EQ(saver->RunLoop(false, 3), 0);
    EXPECT_EQ(saver->frames, 1);
}
