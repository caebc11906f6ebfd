/*
 * Drives the screensaver's life in three phases that the entry point calls in order. Create picks
 * the run mode and then runs a table of start-up steps: defaults, registry, strings, engine and
 * windows. Only in Saver and Test modes does it run a second table that shows the loading screen
 * and builds the saver's data. Run dispatches on the mode, and Destroy undoes the scene data first
 * and then the windows, renderer and engine. Engine input reaches OnInput, which clears the
 * running flag on the exit gestures before passing each event on to the derived saver.
 */
#include "host/ScreensaverApp.h"

#include <new>

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/InputManager.h"
#include "engine/core/Log.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/core/Status.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/ModuleManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Triangles.h"

namespace Vorn {

// Set by the constructor and cleared by the destructor, so GetInstance returns null outside that
// span; the dialog procedures check for that.
ScreensaverApp* ScreensaverApp::instance = nullptr;

// The mode stays Configure until SelectMode chooses one. Module is the handle of the running
// executable, in which the dialog templates are looked up.
ScreensaverApp::ScreensaverApp()
    : InputHandler(String()), mode(RunMode::Configure), module(GetModuleHandleW(nullptr)), parentWindow(nullptr),
      registryPath("Software\\HALVARD Studio\\Test Screensaver"), webSiteUrl("https://dustvale.example/"),
      strings(32), hostWindow(nullptr), running(false)
{
    instance = this;
}

// Only clears pointers. The windows, renderer and engine are released by Destroy, not here.
ScreensaverApp::~ScreensaverApp()
{
    instance = nullptr;
    module = nullptr;
    parentWindow = nullptr;
    hostWindow = nullptr;
}

namespace {

// One row of a start-up table: the member function to call, the error line logged when it returns
// non-zero, and the info line logged when it returns 0.
struct Step {
    int (ScreensaverApp::*run)();
    const char* failure;
    const char* success; // null: nothing is logged on success
    bool fatal;          // false: the failure is logged and start-up goes on
};

// Runs the steps in order, logging each one's outcome; 1 at the first fatal failure.
template <size_t count>
int RunSteps(ScreensaverApp& app, const Step (&steps)[count])
{
    for (const Step& step : steps) {
        // Any non-zero return counts as a failure, not only 1.
        if ((app.*step.run)() != 0) {
            LogError("%s", step.failure);
            // In these tables only LogSettings is non-fatal, so a failure to print the settings
            // never stops start-up.
            if (step.fatal)
                return StatusFailed;
        } else if (step.success) {
            LogInfo("%s", step.success);
        }
    }
    return StatusOk;
}

} // namespace

// The mode comes first because Initialize and the later steps branch on it. It is logged as its
// integer value.
int ScreensaverApp::Create()
{
    // ReadRegistry runs after ApplyDefaults so stored values win over defaults. The strings are
    // loaded before the windows and dialogs that show them.
    static const Step steps[] = {
        { &ScreensaverApp::LoadDefaults, "Невозможно загрузить значения параметров по-умолчанию.",
          "Значения параметров по-умолчанию загружены.", true },
        { &ScreensaverApp::ApplyDefaults, "Невозможно установить значения параметров по-умолчанию.",
          "Значения параметров по-умолчанию установлены.", true },
        { &ScreensaverApp::ReadRegistry, "Невозможно прочитать значения параметров из реестра.",
          "Значения параметров прочитаны из реестра.", true },
        { &ScreensaverApp::LogSettings, "Невозможно вывести значения параметров.", nullptr, false },
        { &ScreensaverApp::LoadStrings, "Невозможно загрузить значения локальных данных.",
          "Значения локальных данных загружены.", true },
        { &ScreensaverApp::Initialize, "Невозможно инициализировать скринсейвер.", "Скринсейвер инициализирован.", true },
        { &ScreensaverApp::CreateWindows, "Невозможно создать окна скринсейвера.", "Окна скринсейвера созданы.", true },
    };

    if (SelectMode() != 0) {
        LogError("Невозможно выбрать режим скринсейвера.");
        return StatusFailed;
    }
    LogInfo("Режим скринсейвера %d.", static_cast<int>(mode));
    if (RunSteps(*this, steps) != 0)
        return StatusFailed;

    // Configure, Preview and ChangePassword stop here without gamma, sound or scene data, but
    // running is still set to true.
    if (mode != RunMode::Saver && mode != RunMode::Test) {
        running = true;
        return StatusOk;
    }
    // GetRenderer can return null, and then gamma is left as it was.
    if (Renderer* renderer = GetRenderer())
        renderer->SetGamma(current.Gamma);
    // With both music and sound effects off the stream volume is 0 whatever the slider holds. For
    // example, Volume 70 with Music and SFX both false gives 0.
    SoundManager::SetStreamVolume((current.Music || current.SFX) ? current.Volume : 0);
    // The loader visuals come before the loading screen that draws with them. The still frame is
    // up before CreateSaverData and CacheSaverData run.
    static const Step saverSteps[] = {
        { &ScreensaverApp::CreateLoaderVisuals, "Невозможно создать данные визуализации.", nullptr, true },
        { &ScreensaverApp::ShowLoadingScreen, "Невозможно вывести загрузочный экран.", nullptr, true },
        { &ScreensaverApp::CreateSaverData, "Невозможно создать данные скринсейвера.", nullptr, true },
        { &ScreensaverApp::CacheSaverData, "Невозможно закэшировать данные скринсейвера.", nullptr, true },
    };
    if (RunSteps(*this, saverSteps) != 0)
        return StatusFailed;
    running = true;
    return StatusOk;
}

// Configure, Preview, Saver and Test do work and ChangePassword succeeds at once. A mode value
// outside the enum leaves the switch and fails.
int ScreensaverApp::Run()
{
    switch (mode) {
    case RunMode::Configure:
        LogInfo("Запущен режим конфигурирования.");
        return RunConfigure();
    case RunMode::Preview:
        return RunPreview();
    case RunMode::Saver:
    case RunMode::Test:
        return RunFrameLoop();
    case RunMode::ChangePassword:
        return StatusOk;
    }
    return StatusFailed;
}

// Teardown goes in the reverse of Create: saver data before the loader visuals, then windows, then
// Shutdown. It stops at the first failure, and the later steps are skipped.
int ScreensaverApp::Destroy()
{
    if (mode == RunMode::Saver || mode == RunMode::Test) {
        if (DestroySaverData() != 0) {
            LogError("Невозможно удалить данные скринсейвера.");
            return StatusFailed;
        }
        if (DestroyLoaderVisuals() != 0) {
            LogError("Невозможно удалить данные визуализации.");
            return StatusFailed;
        }
    }
    if (DestroyWindows() != 0) {
        LogError("Невозможно удалить окна скринсейвера.");
        return StatusFailed;
    }
    LogInfo("Окна скринсейвера удалены.");
    if (Shutdown() != 0) {
        LogError("Невозможно завершить работу скринсейвера.");
        return StatusFailed;
    }
    LogInfo("Скринсейвер завершил работу.");
    return StatusOk;
}

int ScreensaverApp::Initialize()
{
    // ChangePassword needs no engine, renderer or archives, so only the saver's OnInitialize runs.
    if (mode == RunMode::ChangePassword)
        return OnInitialize();
    // The engine comes up before the renderer is created, and Shutdown takes them down in the
    // opposite order.
    if (Engine::Initialize() != 0) {
        LogError("Невозможно инициализировать движок.");
        return StatusFailed;
    }
    if (CreateRenderer() != 0) {
        LogError("Невозможно создать рендерер DirectX.");
        return StatusFailed;
    }
    // Both lists end with RAR2FileCodec, and both kinds of mode mount a .rar2 archive below.
    static const char* const interfaceCodecs[] = { "BMPImageCodec", "JPGImageCodec", "RAR2FileCodec" };
    static const char* const sceneCodecs[] = { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec",
                                               "CUBEImageCodec", "STRSceneCodec", "RAR2FileCodec" };
    const bool scene = mode == RunMode::Saver || mode == RunMode::Test;
    const char* const* codecs = scene ? sceneCodecs : interfaceCodecs;
    // The count comes from the chosen array's size: 6 in Saver and Test, 3 otherwise.
    const size_t codecCount = scene ? sizeof sceneCodecs / sizeof *sceneCodecs : sizeof interfaceCodecs / sizeof *interfaceCodecs;
    // A codec that does not load shows later, as the file it should have read.
    for (size_t i = 0; i < codecCount; ++i)
        ModuleManager::LoadModule(String(codecs[i]));
    // Every module is loaded before the first LoadCodec call.
    for (size_t i = 0; i < codecCount; ++i)
        CodecManager::LoadCodec(String(codecs[i]));
    // Mounted in every mode that reaches this point; Media.rar2 is added only for scene modes.
    if (FileManager::MountResourceArchive(VORN_RESOURCE_UI_ARCHIVE, String("CustomData.rar2")) != 0) {
        LogError("Невозможно подсоединить директорию CustomData.");
        return StatusFailed;
    }
    if (scene) {
        if (FileManager::MountResourceArchive(VORN_RESOURCE_SCENE_ARCHIVE, String("Media.rar2")) != 0) {
            LogError("Невозможно подсоединить директорию Media.");
            return StatusFailed;
        }
        // Only Saver and Test register for input, so only they can be ended by OnInput.
        if (RegisterInputHandler(this) != 0) {
            LogError("Невозможно зарегистрировать обработчик событий.");
            return StatusFailed;
        }
    }
    return OnInitialize();
}

// OnShutdown runs first, while the renderer and engine the saver used still exist. ChangePassword
// never made them, so it ends right after OnShutdown.
int ScreensaverApp::Shutdown()
{
    if (OnShutdown() != 0)
        return StatusFailed;
    if (mode == RunMode::ChangePassword)
        return StatusOk;
    if (DestroyRenderer() != 0) {
        LogError("Невозможно удалить рендерер DirectX.");
        return StatusFailed;
    }
    if (Engine::Shutdown() != 0) {
        LogError("Невозможно завершить работу движка.");
        return StatusFailed;
    }
    return StatusOk;
}

int ScreensaverApp::OnInput(const InputEvent* event)
{
    // A null event goes straight to the saver and leaves running as it is.
    if (!event)
        return OnSaverInput(event);
    const InputDevice device = static_cast<InputDevice>(event->device);
    const InputAction action = static_cast<InputAction>(event->action);
    // Any key or mouse button press ends the saver.
    if ((device == InputDevice::Keyboard || device == InputDevice::Mouse) && action == InputAction::Press)
        running = false;
    // Ten moves are forgiven (a mouse jiggles when the desk is touched); the eleventh of
    // the process ends the saver, and the count never starts again.
    static int32_t movesLeft = 10;
    // The && short-circuits, so movesLeft drops only on mouse moves with ExitOnMouseMove set. The
    // eleventh such move takes it from 0 to -1 and ends the run.
    if (device == InputDevice::Mouse && action == InputAction::Move && current.ExitOnMouseMove && --movesLeft < 0)
        running = false;
    // Only a close event whose code is 0 ends the saver.
    if (device == InputDevice::Window && action == InputAction::Close && event->code == 0)
        running = false;
    return OnSaverInput(event);
}

// --- renderer ------------------------------------------------------------------------------

int ScreensaverApp::CreateRenderer()
{
    // The renderer is made from the module named DirectX9.
    return CreateRendererFromModule(String("DirectX9"));
}

int ScreensaverApp::DestroyRenderer()
{
    return Vorn::DestroyRenderer();
}

const String* ScreensaverApp::FindString(const char* key) const
{
    // The key is wrapped as a String for the table lookup. A key that is absent gives null.
    return strings.Find(String(key));
}

} // namespace Vorn
