#include "host/SceneSaver.h"

#include <shlobj.h>

#include <cstring>

#include "engine/animation/ScreensaverController.h"
#include "engine/animation/ShadowmapEffect.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundNode.h"
#include "engine/audio/SoundNode2.h"
#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "host/RegistryValues.h"

namespace Vorn {

SceneSaver::SceneSaver()
    : defaultFilmResolution(true), defaultOldFilmPower(0.3f), currentFilmResolution(true), currentOldFilmPower(0.3f)
{
}

SceneSaver::~SceneSaver() {}

// The scene ignores input; the host already ends the saver where it should.
int SceneSaver::OnSaverInput(const InputEvent*) { return StatusOk; }

int SceneSaver::SetDefaultOptions()
{
    currentFilmResolution = defaultFilmResolution;
    currentOldFilmPower = defaultOldFilmPower;
    return StatusOk;
}

int SceneSaver::LogOptions()
{
    LogInfo("Film Resolution: %s", currentFilmResolution ? "true" : "false");
    LogInfo("Old Film Power: %.3f", static_cast<double>(currentOldFilmPower));
    return StatusOk;
}

int SceneSaver::ParseDefaultOption(const String& key, const String& value)
{
    int32_t number = 0;
    if (key == String("FilmResolution") && ParseInteger(value, number))
        defaultFilmResolution = number != 0;
    else if (key == String("OldFilmPower"))
        ParseFloat(value, defaultOldFilmPower);
    return StatusOk;
}

int SceneSaver::ReadOptions(HKEY key)
{
    DWORD value = 0;
    if (ReadRegistryDword(key, "FilmResolution", value))
        currentFilmResolution = value != 0;
    // The float is kept as its raw IEEE-754 bits, so it comes back bit for bit; bits that
    // are no strength from 0 to 1 are mended with a warning.
    if (ReadRegistryDword(key, "OldFilmPower", value))
        ReadOldFilmPower(value, currentOldFilmPower);
    return StatusOk;
}

int SceneSaver::WriteOptions(HKEY key)
{
    DWORD bits = 0;
    std::memcpy(&bits, &currentOldFilmPower, sizeof bits);
    WriteRegistryDword(key, "FilmResolution", currentFilmResolution ? 1 : 0);
    WriteRegistryDword(key, "OldFilmPower", bits);
    return StatusOk;
}

int SceneSaver::OnInitialize() { return StatusOk; }
int SceneSaver::OnShutdown() { return StatusOk; }

// --- The scene ---------------------------------------------------------------------------------

int SceneSaver::CreateSaverData()
{
    VirtualFile* file = FileManager::FindFile(String("Main.STR"));
    if (!file) {
        LogError("Невозможно найти файл данных скринсейвера.");
        return StatusFailed;
    }
    Pointer<Object> loaded;
    if (CodecManager::LoadSceneFromFile(file, loaded) != 0 || !loaded || !loaded->IsKindOf(Node::TYPE)) {
        LogError("Невозможно загрузить данные скринсейвера из файла.");
        return StatusFailed;
    }
    sceneRoot = static_cast<Node*>(loaded.Get());
    DetachShadowsWithoutDepthTextures();
    ApplySoundSettings();
    ApplyFilmSettings();
    ApplyUserPhoto();
    Array<Object*> controllers(1, 4);
    sceneRoot->CollectObjectsByType(ScreensaverController::TYPE, controllers);
    shotController = controllers.GetCount() > 0 ? static_cast<ScreensaverController*>(controllers[0]) : nullptr;
    return StatusOk;
}

// A device that cannot make depth textures draws no shadow maps: every shadow-map effect is
// taken off the node it hangs on, which then draws its subtree as it is.
void SceneSaver::DetachShadowsWithoutDepthTextures()
{
    const Renderer* renderer = GetRenderer();
    if (!renderer || renderer->HasDepthTextures())
        return;
    Array<Object*> shadows(1, 4);
    sceneRoot->CollectObjectsByType(ShadowmapEffect::TYPE, shadows);
    for (int32_t i = 0; i < shadows.GetCount(); ++i) {
        ShadowmapEffect* effect = static_cast<ShadowmapEffect*>(shadows[i]);
        if (SceneNode* owner = effect->GetOwner())
            owner->DetachEffect(effect);
    }
    if (shadows.GetCount() > 0)
        LogInfo("Тени отключены: устройство не создаёт текстуры глубины (эффектов теней: %d).", shadows.GetCount());
}

// The user's sound switches and the film strength, applied once at load: effects off
// silences and stops every sound but the music; music off leaves its channel running at
// volume 0; the projector's rattle follows the film strength.
void SceneSaver::ApplySoundSettings()
{
    const Settings& settings = GetSettings();
    if (!settings.SFX) {
        Array<Object*> sounds(1, 16);
        sceneRoot->CollectObjectsByType(SoundNode::TYPE, sounds);
        for (int32_t i = 0; i < sounds.GetCount(); ++i) {
            SoundNode& node = *static_cast<SoundNode*>(sounds[i]);
            if (node.GetName() == String("Sound Music"))
                continue;
            node.SetVolume(0); // the channel too, frequency and pan unchanged
            node.playing = false;
            if (node.GetChannel())
                SoundManager::ChannelStop(node.GetChannel());
        }
        // Two-sound sources are effects too (the town's wind): with effects off they are
        // silenced rather than left blowing.
        Array<Object*> pairs(1, 4);
        sceneRoot->CollectObjectsByType(SoundNode2::TYPE, pairs);
        for (int32_t i = 0; i < pairs.GetCount(); ++i)
            static_cast<SoundNode2*>(pairs[i])->SetVolume(0);
    }
    Object* music = sceneRoot->GetObjectByName(String("Sound Music"));
    if (music && music->IsKindOf(SoundNode::TYPE) && !settings.Music)
        static_cast<SoundNode*>(music)->SetVolume(0);
    Object* projector = sceneRoot->GetObjectByName(String("Sound Plenka"));
    if (projector && projector->IsKindOf(SoundNode::TYPE))
        static_cast<SoundNode*>(projector)->SetVolume(static_cast<int32_t>(currentOldFilmPower * 23.3f));
}

// The widescreen band and the strength of the old-film look, on the scene's film effect.
void SceneSaver::ApplyFilmSettings()
{
    Array<Object*> films(1, 1);
    sceneRoot->CollectObjectsByType(SepiaFilmPostRenderEffect::TYPE, films);
    if (films.GetCount() == 0)
        return;
    SepiaFilmPostRenderEffect& film = *static_cast<SepiaFilmPostRenderEffect*>(films[0]);
    film.film = currentFilmResolution;
    film.sepiaPower = currentOldFilmPower;
}

String SceneSaver::PhotoPath(bool create) const
{
    char folder[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder)))
        return String();
    const String* appName = FindString("AppName");
    String path = String(folder) + String("\\HALVARD Studio");
    if (create)
        CreateDirectoryA(path.GetBuffer(), nullptr);
    path = path + String("\\") + (appName ? *appName : String("Test Screensaver"));
    if (create)
        CreateDirectoryA(path.GetBuffer(), nullptr);
    return path + String("\\Foto.bmp");
}

namespace {

// The settings dialog writes photos of at most 256 pixels a side. A larger picture put
// there by hand may be more than the device can hold as a texture, and a texture the
// device refuses draws the poster black, so such a photo is not taken.
const int32_t MaxPhotoSide = 2048;

} // namespace

// Without a photo the poster keeps the scene's picture; a photo that does not decode
// leaves it too (the image codec has said why), and so does one too large to upload.
void SceneSaver::ApplyUserPhoto()
{
    const String path = PhotoPath(true);
    if (path.IsEmpty() || GetFileAttributesA(path.GetBuffer()) == INVALID_FILE_ATTRIBUTES)
        return;
    Object* poster = sceneRoot->GetObjectByName(String("Wanted_USER.jpg"));
    if (!poster || !poster->IsKindOf(Texture::TYPE))
        return;
    VirtualFile* photoFile = new (std::nothrow) VirtualFile(path);
    if (!photoFile)
        return;
    Pointer<Image> photo = new (std::nothrow) Image(photoFile, String());
    delete photoFile;
    if (!photo || !photo->GetData())
        return;
    if (photo->GetWidth() > MaxPhotoSide || photo->GetHeight() > MaxPhotoSide) {
        LogWarning("Фотография слишком велика для постера [%dx%d]. Файл [%s]", photo->GetWidth(), photo->GetHeight(),
                   path.GetBuffer());
        return;
    }
    static_cast<Texture*>(poster)->SetImage(photo.Get());
}

// Every texture goes to the device now, in the order the scene lists them and each once,
// so that no upload stalls the animation.
int SceneSaver::CacheSaverData()
{
    LogInfo("Кеширование...");
    Renderer* renderer = GetRenderer();
    if (sceneRoot && renderer) {
        Array<Object*> textures(1, 64);
        sceneRoot->CollectObjectsByType(Texture::TYPE, textures);
        for (int32_t i = 0; i < textures.GetCount(); ++i) {
            bool repeated = false;
            for (int32_t j = 0; j < i && !repeated; ++j)
                repeated = textures[j] == textures[i];
            if (repeated)
                continue;
            Texture* texture = static_cast<Texture*>(textures[i]);
            renderer->SetTexture(texture, 0);
            LogInfo("%s", texture->GetName().GetBuffer());
        }
        renderer->SetTexture(nullptr, 0);
    }
    LogInfo("Кеширование закончено.");
    // The loading screen stays up a moment after the load.
    Sleep(1000);
    return StatusOk;
}

int SceneSaver::DestroySaverData()
{
    shotController = nullptr;
    sceneRoot = nullptr;
    return StatusOk;
}

int SceneSaver::Update(double elapsedSeconds)
{
    if (sceneRoot)
        sceneRoot->UpdateGeometricState(elapsedSeconds, true);
    return StatusOk;
}

int SceneSaver::Render()
{
    Renderer* renderer = GetRenderer();
    if (!renderer)
        return StatusOk;
    if (sceneRoot) {
        sceneRoot->OnDraw(*renderer);
        renderer->FlushSortedGeometry();
    }
    // Without camera sets there are no cuts to fade across.
    const float alpha = shotController ? shotController->GetFadeOpacity() : 0.0f;
    if (alpha > 0.0f)
        DrawFade(alpha);
    return StatusOk;
}

void SceneSaver::DrawFade(float alpha)
{
    Renderer* renderer = GetRenderer();
    Triangles* quad = GetOverlayQuad();
    if (!renderer || !quad || !fadeEffect || !GetOverlayCamera())
        return;
    const Pointer<Camera> sceneCamera = renderer->GetCamera();
    renderer->SetCamera(GetOverlayCamera());
    SetOverlayCameraMatrices();
    PlaceOverlayQuad(0.0f, 0.0f, 1.0f, 1.0f);
    fadeEffect->color = Color(0.0f, 0.0f, 0.0f, alpha);
    quad->SetEffect(fadeEffect.Get());
    quad->Draw(*renderer);
    renderer->FlushSortedGeometry();
    quad->SetEffect(GetOverlayEffect());
    renderer->SetCamera(sceneCamera.Get());
}

int SceneSaver::CreateVisuals()
{
    ColorEffect* fade = new (std::nothrow) ColorEffect(String());
    if (!fade)
        return StatusNoMemory;
    fadeEffect = fade;
    fadeEffect->blended = true;
    fadeEffect->cullBackFaces = false;
    fadeEffect->RefreshPasses();
    return StatusOk;
}

int SceneSaver::DestroyVisuals()
{
    fadeEffect = nullptr;
    return StatusOk;
}

int SceneSaver::OnSettingsInit(HWND) { return StatusOk; }

} // namespace Vorn
