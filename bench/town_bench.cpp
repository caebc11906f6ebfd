// The running town at 1024x768 over one whole camera tour: every camera set of the built
// saver played once from start to end, a frame every `step` seconds of scene time, drawn
// as the saver's loop draws them. For each pass: frames per second, draw calls per frame
// and the processor time this thread spends per frame (the engine and the Direct3D calls
// it makes). Two baselines measured in the same run, on the same device and window: the
// same tour with the scene's film effect taken off the root, and the bare renderer's
// clear-and-present loop for as many frames. Then the shots one by one, busiest first.
// A fourth tour draws the town with the renderer's state cache off, for its device calls.
// Then the device calls of an average frame by kind, and where a frame's time goes, from a
// tour of its own that waits for the device after each step so that each step's time is
// its own. Figures only; the goals are printed beside them.
//   town_bench SAVER.scr [seconds of scene time per frame, 0.2 unless given]
#include <windows.h>

#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/RenderScreenspaceReflectTextureController.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/core/Array.h"
#include "bench/DeviceCallKinds.h"
#include "engine/core/Engine.h"
#include "engine/core/ResourceNumbers.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/GlossmapTextureEffect.h"
#include "engine/render/LightmapTextureEffect.h"
#include "engine/render/NormalmapLightmapTextureEffect.h"
#include "engine/render/NormalmapTextureEffect.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/render/ReflectiveCubeTextureEffect.h"
#include "engine/render/Texture1DLEffect.h"
#include "engine/render/Renderer.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Flare.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "host/SceneSaver.h"

using namespace Vorn;

namespace {

const int32_t FrameWidth = 1024;
const int32_t FrameHeight = 768;
const double GoalFps = 25.0;
const int32_t GoalDrawCalls = 400;

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

double ThreadSeconds()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

class BenchSaver : public SceneSaver {
public:
    using ScreensaverApp::CreateLoaderVisuals;
    using ScreensaverApp::DestroyLoaderVisuals;
    using ScreensaverApp::DrawOverlay;
};

bool MountFromSaver(HMODULE saver, int id, const char* name)
{
    HRSRC found = FindResourceA(saver, MAKEINTRESOURCEA(id), "MEDIADATA");
    HGLOBAL loaded = found ? LoadResource(saver, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return false;
    const DWORD size = SizeofResource(saver, found);
    MemoryFile file{ String(name) };
    uint8_t* copy = new uint8_t[size];
    std::memcpy(copy, data, size);
    file.SetSourceData(copy, uint32_t(size));
    return FileManager::MountArchive(&file) == 0;
}

int32_t WindowedMode(Renderer& renderer)
{
    for (int32_t i = 0; i < renderer.GetDisplayModeCount(); ++i) {
        const DisplayMode& mode = *renderer.GetDisplayMode(i);
        if (!mode.fullScreen && mode.colorBits == 32 && mode.depthBits == 24 && mode.multisampleIndex == 1)
            return i;
    }
    return -1;
}

DeviceCallCounts CallsSoFar(Renderer& renderer)
{
    return static_cast<D3D9Renderer&>(renderer).GetDeviceCallCounts();
}

// What a run of frames took.
struct Tally {
    int32_t frames = 0;
    double wall = 0;       // seconds
    double cpu = 0;        // seconds of this thread
    int64_t drawCalls = 0; // over all frames
    int32_t mostDrawCalls = 0;
    DeviceCallCounts calls; // over all frames

    void Add(const Tally& other)
    {
        frames += other.frames;
        wall += other.wall;
        cpu += other.cpu;
        drawCalls += other.drawCalls;
        mostDrawCalls = std::max(mostDrawCalls, other.mostDrawCalls);
        calls = calls + other.calls;
    }
    double Fps() const { return wall > 0 ? frames / wall : 0.0; }
    double CpuMs() const { return frames ? cpu * 1000.0 / frames : 0.0; }
    double DrawCalls() const { return frames ? double(drawCalls) / frames : 0.0; }
};

// One frame as the saver's loop makes it: update, clear, the scene and its fade, the
// overlay, present. The draw calls are the renderer's count for the frame.
bool DrawFrame(BenchSaver& saver, Renderer& renderer, double elapsed, Tally& tally)
{
    const DeviceCallCounts calls = CallsSoFar(renderer);
    const double wall = Now(), cpu = ThreadSeconds();
    if (saver.Update(elapsed) != 0)
        return false;
    renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    if (renderer.BeginFrame() != 0)
        return false;
    saver.Render();
    saver.DrawOverlay();
    const bool ended = renderer.EndFrame() == 0;
    tally.wall += Now() - wall;
    tally.cpu += ThreadSeconds() - cpu;
    tally.calls = tally.calls + (CallsSoFar(renderer) - calls);
    ++tally.frames;
    tally.drawCalls += renderer.GetDrawCallCount();
    tally.mostDrawCalls = std::max(tally.mostDrawCalls, renderer.GetDrawCallCount());
    return ended;
}

// The tour chooses its shots at random, so the saver is run from cut to cut (without
// drawing) until every set has been current once; each set is played through while it
// is, a frame every `step` seconds. The tally of each set, by set. With several ways of
// drawing, frame n is drawn the way n modulo their number, `prepare` making it so, and
// the tallies go by set and way (set × ways + way): neighbouring frames show nearly the
// same picture, so that the ways compare on the same work even on a busy machine.
bool PlayTour(BenchSaver& saver, Renderer& renderer, ScreensaverController& tour, double step,
              std::vector<Tally>& bySet, int32_t ways = 1, const std::function<void(int32_t)>& prepare = nullptr)
{
    const int32_t count = tour.GetSetCount();
    bySet.assign(size_t(count) * size_t(ways), Tally());
    int32_t frame = 0;
    std::vector<bool> played(size_t(count), false);
    int32_t left = count;
    for (int32_t cut = 0; cut < 200 * count && left > 0; ++cut) {
        const int32_t current = tour.GetCurrentSet();
        if (current < 0 || current >= count)
            return false;
        const double length = tour.GetSet(current).duration;
        if (!played[size_t(current)]) {
            played[size_t(current)] = true;
            --left;
            while (tour.GetCurrentSet() == current && tour.GetElapsed() + step < length) {
                const int32_t way = frame++ % ways;
                if (prepare)
                    prepare(way);
                if (!DrawFrame(saver, renderer, step, bySet[size_t(current) * size_t(ways) + size_t(way)]))
                    return false;
            }
        }
        if (tour.GetCurrentSet() == current && saver.Update(length - tour.GetElapsed() + 1e-3) != 0)
            return false;
    }
    return left == 0;
}

// The bare renderer: clear, begin, end and present, nothing drawn.
Tally BareLoop(Renderer& renderer, int32_t frames)
{
    Tally tally;
    for (int32_t i = 0; i < frames; ++i) {
        const DeviceCallCounts calls = CallsSoFar(renderer);
        const double wall = Now(), cpu = ThreadSeconds();
        renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        if (renderer.BeginFrame() != 0)
            break;
        renderer.EndFrame();
        tally.wall += Now() - wall;
        tally.cpu += ThreadSeconds() - cpu;
        tally.calls = tally.calls + (CallsSoFar(renderer) - calls);
        ++tally.frames;
        tally.drawCalls += renderer.GetDrawCallCount();
        tally.mostDrawCalls = std::max(tally.mostDrawCalls, renderer.GetDrawCallCount());
    }
    return tally;
}

void Row(const char* label, const Tally& t)
{
    std::printf("  %-34s %8.1f %10.2f %10.1f %8d\n", label, t.Fps(), t.CpuMs(), t.DrawCalls(), t.mostDrawCalls);
}

// Device calls of an average frame, by kind, one column per run.
void CallTable(const Tally (&runs)[4], const char* const (&labels)[4])
{
    std::printf("device calls per frame, by kind:\n  %-34s %12s %12s %12s %12s\n", "", labels[0], labels[1],
                labels[2], labels[3]);
    auto perFrame = [](const Tally& t, int64_t value) { return t.frames ? double(value) / t.frames : 0.0; };
    for (const DeviceCallKind& kind : deviceCallKinds) {
        std::printf("  %-34s", kind.name);
        for (const Tally& run : runs)
            std::printf(" %12.1f", perFrame(run, run.calls.*kind.count));
        std::printf("\n");
    }
    std::printf("  %-34s", "all");
    for (const Tally& run : runs)
        std::printf(" %12.1f", perFrame(run, run.calls.Total()));
    std::printf("\n");
}

// Where a frame's time goes: each step of the saver's frame timed on its own, the device
// made to finish what it was given before the next step starts, so that the drawing the
// device does for a step is not counted in the next. Milliseconds per frame, summed.
struct Breakdown {
    int32_t frames = 0;
    double update = 0;    // the scene's update: animation, controllers, bounds
    double begin = 0;     // clear, post-update controllers, the listener
    double submit = 0;    // culling and our draw calls (this thread)
    double finish = 0;    // the device drawing what was submitted
    double overlay = 0;   // the clock, submitted and drawn
    double present = 0;   // the sorted flush and the present, until the device is idle
};

// Waits until the device has drawn everything it was given.
void FinishDevice(IDirect3DQuery9* query)
{
    if (!query)
        return;
    query->Issue(D3DISSUE_END);
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
        Sleep(0);
}

bool TimeFrame(BenchSaver& saver, Renderer& renderer, IDirect3DQuery9* query, double elapsed, Breakdown& b)
{
    FinishDevice(query);
    double mark = Now();
    auto lap = [&mark](double& bucket) {
        const double now = Now();
        bucket += now - mark;
        mark = now;
    };
    if (saver.Update(elapsed) != 0)
        return false;
    lap(b.update);
    renderer.Clear(ClearColor | ClearDepth, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    if (renderer.BeginFrame() != 0)
        return false;
    FinishDevice(query);
    lap(b.begin);
    saver.Render();
    lap(b.submit);
    FinishDevice(query);
    lap(b.finish);
    saver.DrawOverlay();
    FinishDevice(query);
    lap(b.overlay);
    const bool ended = renderer.EndFrame() == 0;
    FinishDevice(query);
    lap(b.present);
    ++b.frames;
    return ended;
}

// One more tour, a frame every `step` seconds, each frame timed step by step.
bool BreakDownTour(BenchSaver& saver, Renderer& renderer, ScreensaverController& tour, double step, Breakdown& b)
{
    IDirect3DDevice9& device = *static_cast<D3D9Renderer&>(renderer).GetDevice();
    IDirect3DQuery9* query = nullptr;
    if (FAILED(device.CreateQuery(D3DQUERYTYPE_EVENT, &query)))
        query = nullptr;
    const int32_t count = tour.GetSetCount();
    std::vector<bool> played(size_t(count), false);
    int32_t left = count;
    bool ok = true;
    for (int32_t cut = 0; ok && cut < 200 * count && left > 0; ++cut) {
        const int32_t current = tour.GetCurrentSet();
        if (current < 0 || current >= count) {
            ok = false;
            break;
        }
        const double length = tour.GetSet(current).duration;
        if (!played[size_t(current)]) {
            played[size_t(current)] = true;
            --left;
            while (ok && tour.GetCurrentSet() == current && tour.GetElapsed() + step < length)
                ok = TimeFrame(saver, renderer, query, step, b);
        }
        if (ok && tour.GetCurrentSet() == current && saver.Update(length - tour.GetElapsed() + 1e-3) != 0)
            ok = false;
    }
    if (query)
        query->Release();
    return ok && left == 0;
}

void BreakdownRow(const char* label, double seconds, int32_t frames, double total)
{
    std::printf("  %-52s %8.2f ms %6.1f %%\n", label, frames ? 1000.0 * seconds / frames : 0.0,
                total > 0 ? 100.0 * seconds / total : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: town_bench SAVER.scr [seconds of scene time per frame]\n");
        return 2;
    }
    const double step = argc > 2 ? std::atof(argv[2]) : 0.2;
    if (!(step > 0.0) || step > 5.0) {
        std::printf("town_bench: the step must be above 0 and at most 5 seconds\n");
        return 2;
    }
    if (Engine::Initialize() != 0 || CreateRendererFromModule(String("DirectX9")) != 0) {
        std::printf("town_bench: the engine or the renderer did not start\n");
        return 1;
    }
    for (const char* codec : { "BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "CUBEImageCodec", "STRSceneCodec",
                               "RAR2FileCodec" })
        CodecManager::LoadCodec(String(codec));
    HMODULE saverFile = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!saverFile || !MountFromSaver(saverFile, VORN_RESOURCE_UI_ARCHIVE, "CustomData.rar2") ||
        !MountFromSaver(saverFile, VORN_RESOURCE_SCENE_ARCHIVE, "Media.rar2")) {
        std::printf("town_bench: cannot mount the archives of %s\n", argv[1]);
        return 1;
    }
    FreeLibrary(saverFile);
    Renderer& renderer = *GetRenderer();
    const int32_t mode = WindowedMode(renderer);
    if (mode < 0 || renderer.OpenWindow(mode, String("town_bench"), nullptr, 0, 0, FrameWidth, FrameHeight) != 0) {
        std::printf("town_bench: cannot open a %dx%d window\n", FrameWidth, FrameHeight);
        return 1;
    }
    Pointer<BenchSaver> saver = new BenchSaver();
    if (saver->CreateLoaderVisuals() != 0 || saver->CreateSaverData() != 0) {
        std::printf("town_bench: the town did not load\n");
        return 1;
    }
    saver->CacheSaverData();
    SceneNode* root = static_cast<SceneNode*>(saver->GetSceneRoot());
    Array<Object*> found(1, 4);
    root->CollectObjectsByType(ScreensaverController::TYPE, found);
    if (found.GetCount() == 0 || static_cast<ScreensaverController*>(found[0])->GetSetCount() == 0) {
        std::printf("town_bench: the town has no camera tour\n");
        return 1;
    }
    ScreensaverController& tour = *static_cast<ScreensaverController*>(found[0]);
    // The film effect and the node that carries it, to take it off for the second pass.
    SceneNode* filmOwner = nullptr;
    SceneNodeEffect* film = nullptr;
    Array<Object*> nodes(1, 64);
    root->CollectObjectsByType(SceneNode::TYPE, nodes);
    for (int32_t i = 0; i < nodes.GetCount() && !film; ++i) {
        SceneNode* node = static_cast<SceneNode*>(nodes[i]);
        for (int32_t e = 0; e < node->GetEffectCount() && !film; ++e)
            if (node->GetEffect(e)->IsKindOf(SepiaFilmPostRenderEffect::TYPE)) {
                filmOwner = node;
                film = node->GetEffect(e);
            }
    }

    // A first tour makes and uploads everything, and is not counted.
    std::vector<Tally> warmUp, withFilm, withoutFilm;
    double tourSeconds = 0;
    for (int32_t i = 0; i < tour.GetSetCount(); ++i)
        tourSeconds += tour.GetSet(i).duration;
    const double warmStart = Now();
    if (!PlayTour(*saver, renderer, tour, std::max(step, 1.0), warmUp)) {
        std::printf("town_bench: the tour did not come to every camera set\n");
        return 1;
    }
    const double warmSeconds = Now() - warmStart;
    bool played = PlayTour(*saver, renderer, tour, step, withFilm);
    Pointer<SceneNodeEffect> keptFilm = film;
    if (film)
        filmOwner->DetachEffect(film);
    played = played && PlayTour(*saver, renderer, tour, step, withoutFilm);
    if (film)
        filmOwner->AttachEffect(keptFilm.Get());
    // The effects of the particle systems and the flares (smoke, dust, sparks, lamps'
    // glows), switched off for one of the ways below: they still simulate, but draw nothing.
    std::vector<Effect*> airEffects;
    {
        Array<Object*> air(1, 16);
        root->CollectObjectsByType(ParticleSystem::TYPE, air);
        root->CollectObjectsByType(Flare::TYPE, air);
        for (int32_t i = 0; i < air.GetCount(); ++i)
            if (Effect* effect = static_cast<GeometryNode*>(air[i])->GetEffect())
                airEffects.push_back(effect);
    }
    // The townsfolk and the horse (their bones' tracks, their skinning and their drawing),
    // taken out of the scene for one of the ways below and put back after it.
    Pointer<Object> folk(root->GetObjectByName(String("Townsfolk")));
    SceneNode* folkNode = folk && folk->IsKindOf(SceneNode::TYPE) ? static_cast<SceneNode*>(folk.Get()) : nullptr;
    SceneNode* folkParent = folkNode && folkNode->GetParent() && folkNode->GetParent()->IsKindOf(SceneNode::TYPE)
                                ? static_cast<SceneNode*>(folkNode->GetParent())
                                : nullptr;
    auto drawFolk = [&folkNode, &folkParent](bool on) {
        if (!folkParent)
            return;
        if (on && !folkNode->GetParent())
            SceneAuthoring::AttachChild(*folkParent, folkNode);
        else if (!on && folkNode->GetParent())
            SceneAuthoring::DetachChild(*folkParent, folkNode);
    };
    // The water's mirror passes (the scene drawn again into each reflection before the
    // frame), switched off for one of the ways below: the water then shows its last picture.
    std::vector<Controller*> mirrors;
    {
        Array<Object*> found(1, 4);
        root->CollectObjectsByType(RenderScreenspaceReflectTextureController::TYPE, found);
        for (int32_t i = 0; i < found.GetCount(); ++i)
            mirrors.push_back(static_cast<Controller*>(found[i]));
    }
    auto drawMirrors = [&mirrors](bool on) {
        for (Controller* mirror : mirrors)
            mirror->SetActive(on);
    };
    // The material effects (lightmaps, reflections, the lit effects under the sun), each
    // swapped for a plain texture effect with the same picture, colour and settings for one
    // of the ways below: what the baked light and the other materials cost.
    struct Swap {
        GeometryNode* node;
        Pointer<GeometryNodeEffect> material;
        Pointer<GeometryNodeEffect> plain;
    };
    std::vector<Swap> swaps;
    {
        Array<Object*> meshes(1, 256);
        root->CollectObjectsByType(GeometryNode::TYPE, meshes);
        const Rtti* const materialTypes[] = { &LightmapTextureEffect::TYPE, &NormalmapLightmapTextureEffect::TYPE,
                                              &NormalmapTextureEffect::TYPE, &GlossmapTextureEffect::TYPE,
                                              &ReflectiveCubeTextureEffect::TYPE, &Texture1DLEffect::TYPE };
        for (int32_t i = 0; i < meshes.GetCount(); ++i) {
            GeometryNode* node = static_cast<GeometryNode*>(meshes[i]);
            GeometryNodeEffect* effect = node->GetEffect();
            bool material = false;
            for (const Rtti* type : materialTypes)
                material = material || (effect && effect->IsKindOf(*type));
            if (!material)
                continue;
            const TextureEffect& from = static_cast<const TextureEffect&>(*effect);
            TextureEffect* plain = new TextureEffect(from.GetName());
            plain->SetTexture(from.GetTexture());
            plain->SetTextureCoordinateSet(from.GetTextureCoordinateSet());
            plain->color = from.color;
            plain->blended = from.blended;
            plain->sourceBlend = from.sourceBlend;
            plain->destinationBlend = from.destinationBlend;
            plain->alphaTest = from.alphaTest;
            plain->alphaReference = from.alphaReference;
            plain->cullBackFaces = from.cullBackFaces;
            plain->fogColor = from.fogColor;
            plain->fogDensity = from.fogDensity;
            plain->fogExponent = from.fogExponent;
            plain->SetFogEnabled(from.IsFogEnabled());
            plain->windAmplitude = from.windAmplitude;
            plain->windSpeed = from.windSpeed;
            plain->SetWindEnabled(from.IsWindEnabled());
            swaps.push_back({ node, effect, plain });
        }
    }
    auto drawMaterials = [&swaps](bool on) {
        for (Swap& swap : swaps)
            if (swap.node->GetEffect() != (on ? swap.material : swap.plain).Get())
                swap.node->SetEffect(on ? swap.material.Get() : swap.plain.Get());
    };
    // As the saver draws it, frame by frame in turn: as it is; the opaque geometry in the
    // scene's order; ordered by distance layers first; with the state cache off, every
    // state and binding sent whether or not the device has it; without the particles and
    // flares; without the figures; without the mirror passes; and with plain textures for
    // the materials.
    static const char* const wayNames[] = { "as the saver draws it", "opaque in the scene's order",
                                            "opaque by layers, then states", "the state cache off",
                                            "no particles or flares drawn", "no figures", "no mirror passes",
                                            "plain textures for the materials" };
    constexpr int32_t numWays = 8;
    std::vector<Tally> byWay;
    D3D9Renderer& direct = static_cast<D3D9Renderer&>(renderer);
    auto drawAir = [&airEffects](bool on) {
        for (Effect* effect : airEffects)
            on ? effect->Enable() : effect->Disable();
    };
    played = played && PlayTour(*saver, renderer, tour, step, byWay, numWays, [&](int32_t way) {
        direct.SetOpaqueOrder(way == 1 ? 0 : way == 2 ? 2 : 1);
        direct.SetStateCacheEnabled(way != 3);
        drawAir(way != 4);
        drawFolk(way != 5);
        drawMirrors(way != 6);
        drawMaterials(way != 7);
    });
    direct.SetOpaqueOrder(1);
    direct.SetStateCacheEnabled(true);
    drawAir(true);
    drawFolk(true);
    drawMirrors(true);
    drawMaterials(true);
    Tally ways[numWays];
    for (size_t i = 0; i < byWay.size(); ++i)
        ways[i % numWays].Add(byWay[i]);
    const Tally& sentAll = ways[3];
    if (!played) {
        std::printf("town_bench: a frame failed\n");
        return 1;
    }
    Tally town, plain;
    for (const Tally& t : withFilm)
        town.Add(t);
    for (const Tally& t : withoutFilm)
        plain.Add(t);
    const Tally bare = BareLoop(renderer, town.frames);

    std::printf("town_bench: %dx%d, %d camera sets, a tour of %.1f s of scene time, a frame every %.2f s: %d "
                "frames a pass (the uncounted first tour took %.1f s)\n",
                FrameWidth, FrameHeight, tour.GetSetCount(), tourSeconds, step, town.frames, warmSeconds);
    std::printf("  %-34s %8s %10s %10s %8s\n", "", "fps", "CPU ms/fr", "draws/fr", "most");
    Row("town (as the saver draws it)", town);
    Row(film ? "town without its film effect" : "town (no film effect found)", plain);
    Row("bare clear and present", bare);
    std::printf("the same tour, its frames drawn %d ways in turn (a frame every %.2f s, each way in its turn;\n"
                "%d particle systems and flares in the town; %s):\n",
                numWays, step, int(airEffects.size()), folkParent ? "the figures under \"Townsfolk\"" : "no figures found");
    for (int32_t way = 0; way < numWays; ++way)
        Row(wayNames[way], ways[way]);
    for (int32_t way = 1; way < numWays; ++way)
        std::printf("  %s / %s: %.1f %% of the frame rate\n", wayNames[0], wayNames[way],
                    ways[way].Fps() > 0 ? 100.0 * ways[0].Fps() / ways[way].Fps() : 0.0);
    if (folkParent)
        std::printf("  the figures cost %.1f frames a second of the tour's rate (goal: at most 2)\n",
                    ways[5].Fps() - ways[0].Fps());
    std::printf("  the mirror passes (%d) cost %.1f frames a second of the tour's rate\n", int(mirrors.size()),
                ways[6].Fps() - ways[0].Fps());
    std::printf("  the materials (%d meshes) cost %.1f frames a second of the tour's rate\n", int(swaps.size()),
                ways[7].Fps() - ways[0].Fps());
    const Tally runs[4] = { town, plain, bare, sentAll };
    const char* const labels[4] = { "town", "no film", "bare loop", "cache off" };
    std::printf("  town / bare loop: %.1f %% of the frame rate, %.1fx the processor time per frame\n",
                bare.Fps() > 0 ? 100.0 * town.Fps() / bare.Fps() : 0.0, bare.CpuMs() > 0 ? town.CpuMs() / bare.CpuMs() : 0.0);
    std::printf("  town / without film: %.1f %% of the frame rate, %.1fx the processor time per frame\n",
                plain.Fps() > 0 ? 100.0 * town.Fps() / plain.Fps() : 0.0, plain.CpuMs() > 0 ? town.CpuMs() / plain.CpuMs() : 0.0);
    std::printf("  goals: %.0f fps (%s), at most %d draw calls a frame (%s)\n", GoalFps,
                town.Fps() >= GoalFps ? "met" : "missed", GoalDrawCalls,
                town.mostDrawCalls <= GoalDrawCalls ? "met" : "missed");

    CallTable(runs, labels);

    Breakdown withFilmSteps, withoutFilmSteps;
    const double breakdownStep = std::max(step, 1.0);
    bool brokenDown = BreakDownTour(*saver, renderer, tour, breakdownStep, withFilmSteps);
    if (film)
        filmOwner->DetachEffect(film);
    brokenDown = brokenDown && BreakDownTour(*saver, renderer, tour, breakdownStep, withoutFilmSteps);
    if (film)
        filmOwner->AttachEffect(keptFilm.Get());
    if (!brokenDown) {
        std::printf("town_bench: a frame of the step-by-step tour failed\n");
        return 1;
    }
    for (const Breakdown* b : { &withFilmSteps, &withoutFilmSteps }) {
        const double total = b->update + b->begin + b->submit + b->finish + b->overlay + b->present;
        std::printf("where a frame's time goes, %s (a frame every %.1f s, %d frames, the device finishing "
                    "each step before the next; %.1f ms a frame in all):\n",
                    b == &withFilmSteps ? "as the saver draws it" : "without the film effect", breakdownStep,
                    b->frames, b->frames ? 1000.0 * total / b->frames : 0.0);
        BreakdownRow("update (animation, controllers, bounds)", b->update, b->frames, total);
        BreakdownRow("clear, post-update controllers", b->begin, b->frames, total);
        BreakdownRow("culling and draw submission (this thread)", b->submit, b->frames, total);
        BreakdownRow("driver and rasterisation of the scene", b->finish, b->frames, total);
        BreakdownRow("clock overlay", b->overlay, b->frames, total);
        BreakdownRow("sorted flush and present", b->present, b->frames, total);
    }
    const double filmMs = withFilmSteps.frames && withoutFilmSteps.frames
                              ? 1000.0 * ((withFilmSteps.submit + withFilmSteps.finish) / withFilmSteps.frames -
                                          (withoutFilmSteps.submit + withoutFilmSteps.finish) / withoutFilmSteps.frames)
                              : 0.0;
    std::printf("  the film's passes (the difference of the scene's submission and drawing): %.2f ms a frame\n",
                filmMs);

    std::vector<int32_t> order;
    for (int32_t i = 0; i < tour.GetSetCount(); ++i)
        order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&withFilm](int32_t a, int32_t b) {
        return withFilm[size_t(a)].CpuMs() > withFilm[size_t(b)].CpuMs();
    });
    std::printf("by shot, the most processor time per frame first (town as the saver draws it):\n");
    for (int32_t set : order) {
        const Camera* camera = tour.GetSet(set).camera.Get();
        char label[128];
        std::snprintf(label, sizeof label, "shot-%02d %s", set + 1, camera ? camera->GetName().GetBuffer() : "(no camera)");
        Row(label, withFilm[size_t(set)]);
    }

    saver->DestroySaverData();
    saver->DestroyLoaderVisuals();
    saver = nullptr;
    renderer.CloseWindow();
    DestroyRenderer();
    Engine::Shutdown();
    return 0;
}
