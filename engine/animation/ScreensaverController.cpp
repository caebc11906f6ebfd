#include "engine/animation/ScreensaverController.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(ScreensaverController, Controller, "Vorn.ScreensaverController")

namespace {

// A set record takes at least its camera reference and two doubles.
const int32_t MinimumSetBytes = 4 + 8 + 8;
// Random draws per set before the choice falls back to order.
const int32_t DrawsPerSet = 64;

// The length of an animation's track when it can time a shot, else 0.
double UsablePeriod(const AnimationController* animation)
{
    if (!animation)
        return 0.0;
    const double period = animation->GetTrackPeriod();
    return std::isfinite(period) && period > 0.0 ? period : 0.0;
}

} // namespace

ScreensaverController::ScreensaverController(const String& controllerName)
    : Controller(controllerName), sets(1, 1), currentSet(-1), elapsed(0.0), recentSets(1, 1), recentCount(-1)
{
}

// The tour made one of its cameras current, and the renderer holds it. A tour that goes
// goes with its scene: let go of, or freed by a load that failed after the tour had loaded.
// Left in the renderer, the camera would outlive the nodes its controllers work on (the
// node a target controller aims at, a shared controller's last node), and the next frame
// would update it against freed nodes; so the camera goes with the tour, and the next
// frame makes a default one.
ScreensaverController::~ScreensaverController()
{
    Renderer* renderer = GetRenderer();
    const Camera* current = renderer ? renderer->GetCamera() : nullptr;
    if (!current)
        return;
    for (int32_t i = 0; i < sets.GetCount(); ++i) {
        if (sets[i].camera.Get() == current) {
            renderer->SetCamera(nullptr);
            return;
        }
    }
}

int ScreensaverController::AddSet(const CameraSet& set)
{
    if (sets.Append(set) != 0)
        return StatusNoMemory;
    CameraSet& added = sets[sets.GetCount() - 1];
    added.fadeInStart = CameraSet::UsableFadeInStart(added.fadeInStart);
    added.duration = CameraSet::UsableDuration(added.duration);
    return StatusOk;
}

bool ScreensaverController::IsRecent(int32_t index) const
{
    return recentSets.Find(index) >= 0;
}

int32_t ScreensaverController::DrawSet() const
{
    const int32_t count = sets.GetCount();
    for (int32_t draw = 0; draw < DrawsPerSet * count; ++draw) {
        const int32_t candidate = std::rand() % count;
        if (!IsRecent(candidate))
            return candidate;
    }
    // The history holds fewer than half the sets, so one is always free.
    for (int32_t candidate = 0; candidate < count; ++candidate) {
        if (!IsRecent(candidate))
            return candidate;
    }
    return 0;
}

void ScreensaverController::Remember(int32_t index)
{
    if (recentSets.GetCount() == 0)
        return;
    recentSets.RemoveAt(0);
    recentSets.Append(index);
}

void ScreensaverController::ChooseNextSet()
{
    const int32_t count = sets.GetCount();
    if (count == 0)
        return;
    const int32_t historyLength = count / 2;
    if (recentCount != historyLength) {
        recentSets.Clear();
        recentCount = historyLength;
        // The history starts from random entries, so the first shots avoid random sets
        // as later ones avoid the sets just seen. A history that could not be allocated
        // in full is only shorter.
        for (int32_t i = 0; i < historyLength; ++i) {
            if (recentSets.Append(std::rand() % count) != 0)
                break;
        }
    }
    currentSet = DrawSet();
    Remember(currentSet);
    StartShot(sets[currentSet]);
}

void ScreensaverController::StartShot(CameraSet& set)
{
    if (set.cameraAnimation) {
        set.cameraAnimation->Reset();
        if (const double period = UsablePeriod(set.cameraAnimation.Get()))
            set.duration = period;
    }
    if (set.targetAnimation) {
        set.targetAnimation->Reset();
        const double period = UsablePeriod(set.targetAnimation.Get());
        if (period > 0.0 && period < set.duration)
            set.duration = period;
    }
    Renderer* renderer = GetRenderer();
    if (renderer && set.camera)
        renderer->SetCamera(set.camera.Get());
}

void ScreensaverController::Rewind(AnimationController* animation, double seconds)
{
    if (const double period = UsablePeriod(animation))
        animation->SetPhase(animation->GetPhase() - seconds / period);
}

void ScreensaverController::Update(double elapsedSeconds)
{
    if (!active || currentSet < 0 || currentSet >= sets.GetCount())
        return;
    if (!std::isfinite(elapsedSeconds) || elapsedSeconds < 0.0)
        return;
    elapsed += elapsedSeconds;
    if (elapsed < sets[currentSet].duration)
        return;
    elapsed -= sets[currentSet].duration;
    ChooseNextSet();
    CameraSet& next = sets[currentSet];
    // A frame longer than the whole next shot (a stall, the machine waking from sleep)
    // would otherwise have the following frames switch shot after shot until the
    // overshoot is used up.
    if (elapsed >= next.duration)
        elapsed = std::fmod(elapsed, next.duration);
    const double beforeShot = elapsedSeconds - elapsed;
    Rewind(next.cameraAnimation.Get(), beforeShot);
    Rewind(next.targetAnimation.Get(), beforeShot);
}

void ScreensaverController::Reset()
{
    ChooseNextSet();
    elapsed = 0.0;
}

float ScreensaverController::GetFadeOpacity() const
{
    if (currentSet < 0 || currentSet >= sets.GetCount())
        return 0.0f;
    const CameraSet& set = sets[currentSet];
    const double remaining = set.duration - elapsed;
    const double since = elapsed - set.fadeInStart;
    double opacity = 0.0;
    if (remaining <= 1.0)
        opacity = 1.0 - remaining;
    else if (since <= 1.0)
        opacity = 1.0 - since;
    if (!(opacity > 0.0))
        return 0.0f;
    return opacity < 1.0 ? static_cast<float>(opacity) : 1.0f;
}

int ScreensaverController::Save(Stream& stream)
{
    if (Controller::Save(stream) != StatusOk) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteInt32(sets.GetCount()) != StatusOk) {
        LogError("Невозможно сохранить количество сетов. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    for (int32_t i = 0; i < sets.GetCount(); ++i) {
        if (sets[i].Save(stream) != StatusOk) {
            LogError("Невозможно сохранить сет. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    return StatusOk;
}

int ScreensaverController::Load(Stream& stream)
{
    if (Controller::Load(stream) != StatusOk) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    int32_t count = 0;
    if (stream.ReadInt32(count) != StatusOk || stream.CheckCount(count, MinimumSetBytes) != StatusOk) {
        LogError("Невозможно загрузить количество сетов. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    sets.Clear();
    for (int32_t i = 0; i < count; ++i) {
        CameraSet set;
        if (set.Load(stream) != StatusOk || sets.Append(set) != 0) {
            LogError("Невозможно загрузить сет. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
            return StatusFailed;
        }
    }
    currentSet = -1;
    elapsed = 0.0;
    ChooseNextSet();
    return StatusOk;
}

} // namespace Vorn
