// Plays the scene's camera sets one after another in random order, each for its shot's
// length, making the set's camera the renderer's current camera and restarting the set's
// animations. A set chosen in one of the last n / 2 choices (n sets) is not chosen again
// until it drops out of that history, so with two or more sets a shot never follows
// itself. The scene saver reads the current set and the time into it to fade to black
// at the end of each shot and back in at the start of the next.
#pragma once

#include <cstdint>

#include "engine/animation/CameraSet.h"
#include "engine/animation/Controller.h"
#include "engine/core/Array.h"

namespace Vorn {

class ScreensaverController : public Controller {
    VORN_DECLARE_CLASS(ScreensaverController)
public:
    explicit ScreensaverController(const String& controllerName = String());
    // Takes its camera out of the renderer when that is still current (see the source).
    ~ScreensaverController() override;

    // Controller's part, the set count, then each set. A successful load chooses the
    // first shot.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Runs the shot's clock; when the shot is over, the next set is chosen and the time
    // past its end is carried into the new shot, whose animations are put back by the
    // frame's time so that their own update in this frame brings them to that point (the
    // controller must therefore run before the cameras' nodes are updated, as it does on
    // the scene's root). Times that are negative or not a number are ignored.
    void Update(double elapsedSeconds) override;
    // ChooseNextSet, then the shot starts from 0.
    void Reset() override;

    // Picks a set not in the history (the standard library's rand), restarts its
    // animations, takes its shot length from them and makes its camera current on the
    // renderer (a set without a camera leaves the current camera alone). Nothing happens
    // without sets.
    void ChooseNextSet();

    // Sets ----------------------------------------------------------------------------------
    // Appends a copy, its fade-in start and duration made usable as a loaded set's are.
    // StatusOk, or StatusNoMemory.
    int AddSet(const CameraSet& set);
    int32_t GetSetCount() const { return sets.GetCount(); }
    const CameraSet& GetSet(int32_t index) const { return sets[index]; }

    // Read by the scene saver ---------------------------------------------------------------
    int32_t GetCurrentSet() const { return currentSet; }
    double GetElapsed() const { return elapsed; }
    // Opacity of the black overlay, 0 (clear) to 1 (black): rising through the shot's last
    // second, falling through the second after the set's fade-in start, black before it.
    // 0 while no set is current.
    float GetFadeOpacity() const;

private:
    bool IsRecent(int32_t index) const;
    // A set that is not in the history, by rand() when it finds one soon and by order
    // otherwise, so that a poor generator cannot keep the choice spinning.
    int32_t DrawSet() const;
    void Remember(int32_t index);
    void StartShot(CameraSet& set);
    // Puts a just-reset animation back by the part of the frame before the shot began.
    static void Rewind(AnimationController* animation, double seconds);

    Array<CameraSet> sets;
    int32_t currentSet;       // -1 until a set has been chosen
    double elapsed;           // seconds since the current set became current
    Array<int32_t> recentSets; // the latest choices, oldest first; recentCount entries
    int32_t recentCount;      // -1 until the first choice
};

VORN_REGISTER_CLASS(ScreensaverController)

} // namespace Vorn
