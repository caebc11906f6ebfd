// The tour: the camera shots the saver cuts between, each a camera flying its track while
// aimed at a target flying its own.
#include "engine/animation/CameraSet.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneNode.h"
#include "tools/vorn-town/TownSections.h"

namespace Vorn {

namespace Town {

void BuildTour(SceneNode& root)
{
    // The tour: down the street towards the tower, then around the tower's dial.
    Camera* street1 = Shot(root, "Camera Street", 14.0,
                           { { 0, 2.2f, -24 }, { -1.5f, 2.6f, -6 }, { 0.5f, 3.2f, 12 }, { 2, 4, 30 } },
                           { { 0, 3, 10 }, { 0, 4, 30 }, { 0, 8, 50 }, { 0, 12, 62 } });
    Camera* street2 = Shot(root, "Camera Tower", 12.0,
                           { { -22, 6, 40 }, { -12, 9, 46 }, { 0, 11, 48 }, { 12, 9, 46 }, { 22, 6, 40 } },
                           { { 0, 12.5f, 62 }, { 0, 12.5f, 62 }, { 0, 12.5f, 62 } });
    ScreensaverController* tour = new ScreensaverController(String("Tour"));
    tour->AddSet(CameraSet(street1, 0.0, 14.0));
    tour->AddSet(CameraSet(street2, 0.0, 12.0));
    root.AttachController(tour);
}

} // namespace Town

} // namespace Vorn
