// The engine window against real Win32: windows made by CreateSystemWindow (on the
// desktop, inside a parent, full screen), real messages sent and posted to them, and the
// input events a registered handler receives from ProcessInput. Also the "MEDIADATA"
// resources of this test program (EngineWindowTest.rc).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/InputManager.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "tests/support/LogCapture.h"

using namespace Vorn;

namespace Vorn {

// Declared inside Vorn so that argument-dependent lookup finds it when EXPECT_EQ compares vectors
// of InputEvent; two events are equal only when all four fields match.
bool operator==(const InputEvent& a, const InputEvent& b)
{
    return a.device == b.device && a.action == b.action && a.code == b.code && a.value == b.value;
}

} // namespace Vorn

namespace {

class RecordingHandler : public InputHandler {
public:
    RecordingHandler() : InputHandler(String("window test")) {}
    // Copies each delivered event in arrival order, so a test can compare the whole sequence of
    // one ProcessInput call against an expected vector.
    int OnInput(const InputEvent* event) override
    {
        events.push_back(*event);
        return 0;
    }

    std::vector<InputEvent> events;
};

// Registered once for the whole program: handlers stay until the engine shuts down.
RecordingHandler* recorder = nullptr;
// Collects every log line the engine writes; tests compare its lines exactly, so each test clears
// it right before the call whose output it checks.
CaptureSink* capture = nullptr;

// Runs once around all tests: the sink is registered before Engine::Initialize so that no log line
// escapes it, and the handler is registered after, because registration needs a running engine.
class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        capture = new CaptureSink();
        capture->AddReference();
        RegisterSink(capture);
        ASSERT_EQ(Engine::Initialize(), 0);
        recorder = new RecordingHandler();
        ASSERT_EQ(RegisterInputHandler(recorder), 0);
    }
    void TearDown() override
    {
        // Shutdown comes before the sink is removed, so any lines written during shutdown still
        // reach a registered sink.
        EXPECT_EQ(Engine::Shutdown(), 0);
        UnregisterSink(capture);
        capture->ReleaseReference();
    }
};

// The initializer runs before main, which adds the environment before any test starts; Google Test
// owns the environment object from then on.
[[maybe_unused]] ::testing::Environment* const engineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// Writes each event as "(device,action,code,value) " so a failed comparison prints what actually
// arrived.
std::string Describe(const std::vector<InputEvent>& events)
{
    std::string text;
    for (const InputEvent& event : events)
        text += "(" + std::to_string(event.device) + "," + std::to_string(event.action) + "," +
                std::to_string(event.code) + "," + std::to_string(event.value) + ") ";
    return text;
}

// True when any of the given bits is set, not all of them: asking for WS_CHILD | WS_POPUP and
// getting false means neither style is present.
bool HasStyle(HWND window, int which, DWORD bits)
{
    return (static_cast<DWORD>(GetWindowLongA(window, which)) & bits) != 0;
}

// Looks the class up under this program's module handle, the instance the engine's classes are
// checked against in every test here.
bool ClassExists(const char* className)
{
    WNDCLASSA windowClass{};
    return GetClassInfoA(GetModuleHandleA(nullptr), className, &windowClass) != 0;
}

// dmSize must be filled in before the call; if the call fails, the zeroed mode comes back and
// before/after comparisons still match each other.
DEVMODEA CurrentMode()
{
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

// Whatever the window system says on its own (activation, a pointer over the window)
// is taken in and forgotten, so that a test sees only the messages it sends.
void Settle()
{
    // Five rounds of about 10 ms give the system time to post its own messages, and the last
    // ProcessInput takes in whatever arrived during the final sleep.
    for (int i = 0; i < 5; ++i) {
        ProcessInput();
        Sleep(10);
    }
    ProcessInput();
    recorder->events.clear();
    capture->lines.clear();
}

// The event the engine delivers each time a window closes or is destroyed; tests count how many
// copies arrive.
constexpr InputEvent windowClosed{ 2, 4, 0, 0 };

class EngineWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer stays off the window, so the system sends no moves of its own.
        SetCursorPos(2, 2);
        Settle();
    }
    void TearDown() override
    {
        // Three cleanups. A live window is destroyed through the engine, which also removes its
        // class. A window already gone with its class still registered needs the null form, which
        // removes only the class. The parent goes after its child.
        if (window && IsWindow(static_cast<HWND>(window)))
            DestroySystemWindow(window);
        else if (ClassExists(className.c_str()))
            DestroySystemWindow(nullptr);
        if (parent)
            DestroyWindow(parent);
        // Takes in the close events from the destruction so that the next test starts with an
        // empty recorder.
        Settle();
    }

    void CreateDesktopWindow()
    {
        // The last four arguments are position and size; the child test passes zeros and gets the
        // parent's client area, and the full-screen test passes 0, 0, 1024, 768 and reads back
        // that rectangle.
        ASSERT_EQ(CreateSystemWindow(&window, String(windowName.c_str()), nullptr, false, 32, 200, 150, 320, 240), 0);
        ASSERT_NE(window, nullptr);
        Settle();
    }

    HWND Window() const { return static_cast<HWND>(window); }

    // The engine's class name is the window name plus " Class" ("Orphan" gives "Orphan Class"), so
    // tests that rename the window change both fields together, and TearDown finds the class.
    std::string windowName = "Dustvale Test";
    std::string className = "Dustvale Test Class";
    WindowHandle window = nullptr;
    HWND parent = nullptr;
};

} // namespace

TEST_F(EngineWindow, DesktopWindowIsAVisibleWindowOfTheNamedClass)
{
    ASSERT_EQ(CreateSystemWindow(&window, String(windowName.c_str()), nullptr, false, 32, 200, 150, 320, 240), 0);
    ASSERT_NE(window, nullptr);
    // A successful creation writes exactly one line, which names the window.
    EXPECT_EQ(capture->lines, std::vector<std::string>{ "INFO. Создание системного окна [Dustvale Test]." });
    EXPECT_TRUE(IsWindowVisible(Window()));
    EXPECT_TRUE(ClassExists(className.c_str()));
    char title[64] = {};
    GetWindowTextA(Window(), title, sizeof(title));
    EXPECT_STREQ(title, "Dustvale Test");
    EXPECT_TRUE(HasStyle(Window(), GWL_EXSTYLE, WS_EX_OVERLAPPEDWINDOW));
    EXPECT_FALSE(HasStyle(Window(), GWL_STYLE, WS_CHILD | WS_POPUP));

    // Only one engine window class at a time: a second creation cannot register it.
    capture->lines.clear();
    WindowHandle second = nullptr;
    // Fails with 1 because the class of the first window is still registered; the first window is
    // left alive, and the second handle stays null.
    EXPECT_EQ(CreateSystemWindow(&second, String(windowName.c_str()), nullptr, false, 32, 0, 0, 100, 100), 1);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(capture->Contains("ERROR. Невозможно зарегестрировать класс окна [Dustvale Test Class]."));

    const DEVMODEA before = CurrentMode();
    capture->lines.clear();
    EXPECT_EQ(DestroySystemWindow(window), 0);
    EXPECT_TRUE(capture->lines.empty()) << capture->lines.front();
    EXPECT_FALSE(IsWindow(Window()));
    EXPECT_FALSE(ClassExists(className.c_str()));
    // Destroying a windowed window must not touch the display mode.
    const DEVMODEA after = CurrentMode();
    EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
    EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
    // Destruction said so itself.
    ASSERT_EQ(ProcessInput(), 0);
    // Exactly one close event when the engine destroys the window, against two for WM_CLOSE, where
    // the close and the destruction each report.
    EXPECT_EQ(recorder->events, std::vector<InputEvent>(1, windowClosed)) << Describe(recorder->events);
}

TEST_F(EngineWindow, KeyboardAndMouseMessagesBecomeEvents)
{
    CreateDesktopWindow();
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Posted messages wait in the thread's queue until ProcessInput pumps them, so their order is
    // kept.
    const Message posted[] = {
        { WM_KEYDOWN, 'A', 0x001E0001 },
        { WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u) },
        { WM_KEYDOWN, VK_ESCAPE, 0x00010001 },
        { WM_KEYDOWN, VK_LWIN, 0x015B0001 },   // no engine code
        { WM_KEYDOWN, VK_SHIFT, 0x002A0001 },  // only the sided variants have codes
        { WM_KEYDOWN, VK_RSHIFT, 0x00360001 },
        { WM_MOUSEMOVE, 0, MAKELPARAM(17, 33) },
        { WM_MOUSEMOVE, 0, MAKELPARAM(40000, 65535) }, // a captured mouse left of and above
        { WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1) },
        { WM_LBUTTONUP, 0, MAKELPARAM(1, 1) },
        { WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 1) },
        { WM_RBUTTONUP, 0, MAKELPARAM(1, 1) },
        { WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(1, 1) },
        { WM_MBUTTONUP, 0, MAKELPARAM(1, 1) },
        { WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(210, 160) }, // nothing
    };
    for (const Message& message : posted)
        ASSERT_TRUE(PostMessageA(Window(), message.message, message.wParam, message.lParam));
    // System keys produce nothing; these go straight to the procedure (Alt held down).
    SendMessageA(Window(), WM_SYSKEYDOWN, 'X', 0x20000001);
    SendMessageA(Window(), WM_SYSKEYUP, 'X', static_cast<LPARAM>(0xE0000001u));
    SendMessageA(Window(), WM_SYSKEYDOWN, VK_SHIFT, 0x20000001);
    // The procedure queues; only ProcessInput delivers.
    EXPECT_TRUE(recorder->events.empty()) << Describe(recorder->events);

    ASSERT_EQ(ProcessInput(), 0);
    // Matched in order against the posted messages: keyboard messages give device 0 and mouse
    // messages device 1, with press 1, release 2 and move 3. VK_LWIN and plain VK_SHIFT both come
    // out with code 100, and the wheel message gives no event.
    const std::vector<InputEvent> expected = {
        { 0, 1, 10, 0 }, { 0, 2, 10, 0 }, { 0, 1, 49, 0 }, { 0, 1, 100, 0 }, { 0, 1, 100, 0 }, { 0, 1, 93, 0 },
        { 1, 3, 17, 33 }, { 1, 3, 40000, 65535 }, { 1, 1, 0, 0 }, { 1, 2, 0, 0 }, { 1, 1, 1, 0 }, { 1, 2, 1, 0 },
        { 1, 1, 2, 0 }, { 1, 2, 2, 0 },
    };
    EXPECT_EQ(recorder->events, expected) << Describe(recorder->events);

    // Consumed: the next frame has nothing to deliver.
    recorder->events.clear();
    // A second call finds nothing, so each queued event is delivered once.
    ASSERT_EQ(ProcessInput(), 0);
    EXPECT_TRUE(recorder->events.empty()) << Describe(recorder->events);
}

TEST_F(EngineWindow, ClosingTheWindowEndsWithCloseEvents)
{
    CreateDesktopWindow();
    ASSERT_TRUE(PostMessageA(Window(), WM_CLOSE, 0, 0));
    ASSERT_EQ(ProcessInput(), 0);
    // The default procedure answers the close by destroying the window, which reports
    // itself as well.
    EXPECT_EQ(recorder->events, std::vector<InputEvent>(2, windowClosed)) << Describe(recorder->events);
    EXPECT_FALSE(IsWindow(Window()));

    // The window is gone, so only the class is left to tear down.
    capture->lines.clear();
    // With the window already destroyed, the null form warns once, removes the class and still
    // returns 0.
    EXPECT_EQ(DestroySystemWindow(nullptr), 0);
    EXPECT_EQ(capture->lines, std::vector<std::string>{ "WARNING. Указатель на окно равен 0." });
    EXPECT_FALSE(ClassExists(className.c_str()));
}

TEST_F(EngineWindow, AltF4IsNoKeyEventButStillCloses)
{
    CreateDesktopWindow();
    // DefWindowProc turns Alt+F4 into a close, which gives the same two close events as a posted
    // WM_CLOSE and no key event.
    SendMessageA(Window(), WM_SYSKEYDOWN, VK_F4, 0x203E0001);
    ASSERT_EQ(ProcessInput(), 0);
    EXPECT_EQ(recorder->events, std::vector<InputEvent>(2, windowClosed)) << Describe(recorder->events);
    EXPECT_FALSE(IsWindow(Window()));
}

TEST_F(EngineWindow, DestroyingAWindowTwiceFailsAndKeepsTheClass)
{
    CreateDesktopWindow();
    // Destroying the window behind the engine's back makes its destroy fail with 1 and keeps the
    // class; TearDown's null-handle branch then removes it.
    ASSERT_TRUE(DestroyWindow(Window()));
    capture->lines.clear();
    EXPECT_EQ(DestroySystemWindow(window), 1);
    EXPECT_EQ(capture->lines, std::vector<std::string>{ "ERROR. Невозможно удалить системное окно." });
    EXPECT_TRUE(ClassExists(className.c_str()));
}

TEST_F(EngineWindow, ChildFillsItsParentsClientArea)
{
    // A plain parent class whose procedure is DefWindowProcA, so only the engine's child procedure
    // turns messages into events.
    WNDCLASSA parentClass{};
    parentClass.lpfnWndProc = DefWindowProcA;
    parentClass.hInstance = GetModuleHandleA(nullptr);
    parentClass.lpszClassName = "EngineWindowTestParent";
    RegisterClassA(&parentClass);
    parent = CreateWindowExA(0, "EngineWindowTestParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 400,
                             300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);

    windowName = "Preview";
    className = "Preview Class";
    // Zero size with a parent makes the child fill the parent's client area, as the rectangles
    // below check.
    ASSERT_EQ(CreateSystemWindow(&window, String("Preview"), parent, false, 32, 0, 0, 0, 0), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(Window()), parent);
    EXPECT_TRUE(HasStyle(Window(), GWL_STYLE, WS_CHILD));
    EXPECT_TRUE(IsWindowVisible(Window()));
    RECT parentArea{};
    RECT childArea{};
    GetClientRect(parent, &parentArea);
    GetClientRect(Window(), &childArea);
    // Client rectangles always start at 0, 0, so right and bottom are the width and height.
    EXPECT_EQ(childArea.right, parentArea.right);
    EXPECT_EQ(childArea.bottom, parentArea.bottom);
    Settle();

    // Delivered through the child's procedure exactly as on the desktop window: button code 1 for
    // the right button.
    ASSERT_TRUE(PostMessageA(Window(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4)));
    ASSERT_EQ(ProcessInput(), 0);
    const std::vector<InputEvent> rightPress = { { 1, 1, 1, 0 } };
    EXPECT_EQ(recorder->events, rightPress) << Describe(recorder->events);

    EXPECT_EQ(DestroySystemWindow(window), 0);
    EXPECT_FALSE(IsWindow(Window()));
    // Destroying the child must leave the parent alive; the parent is destroyed in TearDown.
    EXPECT_TRUE(IsWindow(parent));
    EXPECT_FALSE(ClassExists("Preview Class"));
    UnregisterClassA("EngineWindowTestParent", GetModuleHandleA(nullptr));
}

TEST_F(EngineWindow, ChildOfAMissingParentFailsAndUnregistersTheClass)
{
    // A handle that names no window: creation fails with 1, logs the three lines in order, and
    // unregisters the class it had registered.
    ASSERT_EQ(CreateSystemWindow(&window, String("Orphan"), reinterpret_cast<WindowHandle>(0x4321), false, 32, 0, 0, 0,
                                 0),
              1);
    EXPECT_EQ(window, nullptr);
    const std::vector<std::string> expected = {
        "INFO. Создание системного окна [Orphan].",
        "WARNING. Указатель на окно равен 0.",
        "ERROR. Невозможно создать окно [Orphan].",
    };
    EXPECT_EQ(capture->lines, expected);
    EXPECT_FALSE(ClassExists("Orphan Class"));
}

TEST_F(EngineWindow, NullPlacesAndNullHandles)
{
    // A null output pointer fails with 3 before any class is registered.
    EXPECT_EQ(CreateSystemWindow(nullptr, String("Nowhere"), nullptr, false, 32, 0, 0, 100, 100), 3);
    EXPECT_TRUE(capture->Contains("ERROR. Указатель на окно равен 0."));
    EXPECT_FALSE(ClassExists("Nowhere Class"));

    // With no class registered, the null destruction still warns, then fails to unregister.
    capture->lines.clear();
    // With no class to remove, the null form warns, then logs the failed unregistration and
    // returns 1.
    EXPECT_EQ(DestroySystemWindow(nullptr), 1);
    const std::vector<std::string> expected = {
        "WARNING. Указатель на окно равен 0.",
        "ERROR. Невозможно разрегестрировать класс системного окна.",
    };
    EXPECT_EQ(capture->lines, expected);
}

TEST_F(EngineWindow, FullScreenNeedsAListedModeAndLeavesTheDesktopAlone)
{
    // Does the first display device list 1024 x 768 x 32 at the origin?
    DISPLAY_DEVICEA device{};
    device.cb = sizeof(device);
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &device, 0));
    bool listed = false;
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    // Walks the mode indices until EnumDisplaySettingsA fails, so every listed mode is checked.
    for (DWORD index = 0; EnumDisplaySettingsA(device.DeviceName, index, &mode); ++index)
        listed = listed || (mode.dmPelsWidth == 1024 && mode.dmPelsHeight == 768 && mode.dmBitsPerPel == 32 &&
                            mode.dmPosition.x == 0 && mode.dmPosition.y == 0);

    const DEVMODEA before = CurrentMode();
    windowName = "Full";
    className = "Full Class";
    // Returns 0 whether or not the mode is listed; only the handle shows whether a window was
    // made.
    ASSERT_EQ(CreateSystemWindow(&window, String("Full"), nullptr, true, 32, 0, 0, 1024, 768), 0);
    const DEVMODEA during = CurrentMode();
    EXPECT_EQ(during.dmPelsWidth, before.dmPelsWidth);
    EXPECT_EQ(during.dmPelsHeight, before.dmPelsHeight);
    if (listed) {
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(HasStyle(Window(), GWL_STYLE, WS_POPUP));
        RECT area{};
        GetWindowRect(Window(), &area);
        EXPECT_EQ(area.left, 0);
        EXPECT_EQ(area.top, 0);
        EXPECT_EQ(area.right, 1024);
        EXPECT_EQ(area.bottom, 768);
        EXPECT_EQ(DestroySystemWindow(window), 0);
    } else {
        EXPECT_EQ(window, nullptr);
        EXPECT_FALSE(ClassExists("Full Class"));
    }
    const DEVMODEA after = CurrentMode();
    EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
    EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
}

TEST_F(EngineWindow, FullScreenWithoutAMatchingModeGivesNoWindow)
{
    windowName = "Odd";
    className = "Odd Class";
    // An unlisted size still returns 0, unlike the missing parent, which returns 1; the handle
    // stays null, one warning follows the info line, and the class is removed.
    ASSERT_EQ(CreateSystemWindow(&window, String("Odd"), nullptr, true, 32, 0, 0, 1023, 767), 0);
    EXPECT_EQ(window, nullptr);
    const std::vector<std::string> expected = {
        "INFO. Создание системного окна [Odd].",
        "WARNING. Указатель на окно равен 0.",
    };
    EXPECT_EQ(capture->lines, expected);
    EXPECT_FALSE(ClassExists("Odd Class"));
}

// Uses no fixture, so it clears the sink itself before reading.
TEST(MediaResource, ReadsTheProgramsOwnBytesAndReportsMissingOnes)
{
    capture->lines.clear();
    const uint8_t* data = nullptr;
    int32_t size = 0;
    ASSERT_EQ(ReadMediaResource(500, &data, &size), 0);
    ASSERT_EQ(size, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 8), std::string("Rar!\x1A\x07\x00\xFF", 8));
    // The bytes stay in the program image: a second read gives the same place.
    const uint8_t* again = nullptr;
    ASSERT_EQ(ReadMediaResource(500, &again, &size), 0);
    EXPECT_EQ(again, data);
    EXPECT_TRUE(capture->lines.empty());

    // 501 exists, but with another type.
    for (int32_t id : { 999, 501, 0, -3, 0x10000 + 500 }) {
        capture->lines.clear();
        EXPECT_EQ(ReadMediaResource(id, &data, &size), 1) << id;
        EXPECT_EQ(capture->lines, std::vector<std::string>{ "ERROR. Невозможно найти ресурс ID[" + std::to_string(id) +
                                                             "]." });
    }

    capture->lines.clear();
    // Each null output pointer fails with 3 and one error line.
    EXPECT_EQ(ReadMediaResource(500, nullptr, &size), 3);
    EXPECT_EQ(ReadMediaResource(500, &data, nullptr), 3);
    EXPECT_EQ(capture->lines, std::vector<std::string>(2, "ERROR. Указатель на данные ресурса равен 0."));
}

// GetTimeMs must be positive and must not go backwards between two readings.
TEST(Win32Platform, ClockAndLibraries)
{
    const double before = GetTimeMs();
    EXPECT_GT(before, 0.0);
    EXPECT_GE(GetTimeMs(), before);
    EXPECT_EQ(PumpMessages(), 0);

    void* library = OpenLibrary(String("kernel32.dll"));
    ASSERT_NE(library, nullptr);
    // kernel32 is already loaded, so the symbol OpenLibrary finds must be the very address
    // GetProcAddress gives.
    EXPECT_EQ(FindLibrarySymbol(library, String("GetTickCount")),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount")));
    EXPECT_EQ(FindLibrarySymbol(library, String("NoSuchSymbolAnywhere")), nullptr);
    EXPECT_TRUE(CloseLibrary(library));
    // An empty name, a missing file and a null handle all fail without a crash: null from the
    // lookups, false from CloseLibrary.
    EXPECT_EQ(OpenLibrary(String("")), nullptr);
    EXPECT_EQ(OpenLibrary(String("no_such_library_here.dll")), nullptr);
    EXPECT_EQ(FindLibrarySymbol(nullptr, String("GetTickCount")), nullptr);
    EXPECT_FALSE(CloseLibrary(nullptr));
}
