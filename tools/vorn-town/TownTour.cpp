// The tour: the camera shots the saver cuts between (in an order of its own choosing), each
// a camera flying a smooth path while aimed at a target that flies its own. Every shot fades
// in from black over its first second and out over its last.
//
// A shot is listed by its number and what it shows; the camera's name is "Camera NN What".
// Paths pass through the points given, in metres (see TownLayout.h for where things stand).
// Street shots keep the eye 1.2 to 2.5 m up and |x| below 8 m, clear of the porch posts.
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/CameraSet.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneNode.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownSections.h"

namespace Vorn {

namespace Town {

namespace {

struct ShotPlan {
    const char* name;
    double seconds;
    std::vector<Vector3> camera;
    std::vector<Vector3> target;
};

using namespace Layout;

const Vector3 Hub = Windmill + Vector3(0, WindmillHubHeight, 0);

// Points around `centre` on a circle of `radius` at `height`, from `from` to `to` radians
// (0 looks from the south, growing towards the east).
std::vector<Vector3> Arc(const Vector3& centre, float radius, float height, float from, float to, int points)
{
    std::vector<Vector3> arc;
    for (int i = 0; i < points; ++i) {
        const float a = from + (to - from) * float(i) / float(points - 1);
        arc.push_back(centre + Vector3(radius * std::sin(a), height, -radius * std::cos(a)));
    }
    return arc;
}

std::vector<ShotPlan> Shots()
{
    return {
        // 1: walking into town from the south end, at eye height, towards the church.
        { "Camera 01 Down Main Street", 18.0,
          { { 0.5f, 1.8f, -100 }, { -0.5f, 1.9f, -70 }, { 0.5f, 2.0f, -44 } },
          { { 0, 3.5f, -40 }, { 0, 6, 10 }, { 0, 11, ClockDial.z } } },
        // 2: the church's tower, a crane rising in front of the clock.
        { "Camera 02 Clock Tower", 12.0,
          { { -12, 5, 42 }, { -3, 10, 47 }, { 8, 13, 46 } },
          { ClockDial + Vector3(0, -2, 0), ClockDial } },
        // 3: the sheriff's wall, up to the wanted poster.
        { "Camera 03 Wanted Poster", 12.0,
          { { 6.6f, 2.0f, -20.5f }, { 7.9f, 2.3f, -24.2f }, { 7.5f, 2.2f, -27.5f } },
          { Poster + Vector3(0, -0.2f, 1.5f), Poster, Poster + Vector3(0, 0, -0.4f) } },
        // 4: the saloon's swinging doors, from low in the street.
        { "Camera 04 Saloon Doors", 12.0,
          { { -4.5f, 1.55f, -5 }, { -4.8f, 1.4f, -10.5f }, { -3.0f, 1.3f, -16.5f } },
          { SaloonDoors + Vector3(0, 1.2f, 0.6f), SaloonDoors + Vector3(0, 1.3f, -0.6f) } },
        // 5: low along the west side, past the stables and the store.
        { "Camera 05 Low Along The West Side", 14.0,
          { { -7.0f, 1.2f, -66 }, { -7.5f, 1.3f, -48 }, { -7.0f, 1.4f, -32 } },
          { { -10, 2.5f, -48 }, { -11, 3.5f, -20 }, { -11, 4.5f, -2 } } },
        // 6: the whole town from above, circling slowly.
        { "Camera 06 Overview", 20.0,
          Arc({ 0, 0, -5 }, 85, 55, -0.9f, 0.4f, 5),
          { { 0, 0, -15 }, { 0, 2, 0 }, { 0, 0, 10 } } },
        // 7: the windmill behind the west side, first upside down in its pond, then
        // itself with its wheel turning, as the camera lifts its eyes from the water.
        { "Camera 07 Windmill", 12.0,
          { { -19.0f, 2.3f, 48.5f }, { -19.8f, 2.0f, 46.5f }, { -20.2f, 1.9f, 44.0f } },
          { Pond + Vector3(-1.5f, 0, -0.5f), Pond + Vector3(-3.5f, 3.0f, -2.0f), Hub + Vector3(0, -2, 0) } },
        // 8: the water tower behind the east side, seen from over the roofs.
        { "Camera 08 Water Tower", 14.0,
          { { 23, 14, -12 }, { 36, 12, -8 }, { 45, 9, 6 } },
          { WaterTower + Vector3(0, 7, 0), WaterTower + Vector3(0, 9, 0) } },
        // 9: the church square and its well.
        { "Camera 09 Church Square", 12.0,
          { { 8, 1.9f, 48 }, { 9, 2.1f, 55 }, { 6, 2.3f, 61 } },
          { Well + Vector3(0, 1, 0), Well + Vector3(2, 2, 4), Church + Vector3(0, 4, 0) } },
        // 10: from above the square, back down the street to the south.
        { "Camera 10 Up The Street From The Church", 14.0,
          { { 0, 9, 62 }, { 2.5f, 7, 55 }, { 2, 5, 47 } },
          { { 0, 2, 10 }, { 0, 2, -20 }, { 0, 2, -35 } } },
        // 11: around the wagon standing in the street by the hotel.
        { "Camera 11 Wagon", 10.0,
          Arc(Wagon, 6.5f, 1.6f, -1.0f, -2.3f, 4),
          { Wagon + Vector3(0, 1, 0.8f), Wagon + Vector3(0, 1, -0.8f) } },
        // 12: the hotel's swinging sign, from the street south of the wagon, and the woman
        // sweeping the boardwalk under it.
        { "Camera 12 Hotel Sign", 10.0,
          { { 5.2f, 2.0f, -52 }, { 5.8f, 2.1f, -50 }, { 6.2f, 2.2f, -48.5f } },
          { HotelSign + Vector3(0.6f, -0.9f, 0.5f), HotelSign + Vector3(0.8f, -0.9f, -0.5f) } },
        // 13: the road out of town to the south, along the telegraph line.
        { "Camera 13 Telegraph Road", 16.0,
          { { 9, 3, -150 }, { 10, 3.5f, -125 }, { 9, 4.5f, -100 } },
          { { TelegraphX, 6, -120 }, { TelegraphX - 3, 6, -85 }, { 0, 6, -50 } } },
        // 14: a crane over the roofs of the west side.
        { "Camera 14 Rooftops", 18.0,
          { { -22, 15, -62 }, { -20, 16, -30 }, { -22, 15, 0 } },
          { { -12, 6, -48 }, { -12, 6, -16 }, { -12, 6, 14 } } },
        // 15: the east side's fronts going by, from the middle of the street.
        { "Camera 15 East Side Fronts", 16.0,
          { { -4, 2, -52 }, { -4.5f, 2.2f, -30 }, { -4, 2, -10 } },
          { { 12, 3, -40 }, { 12, 3.2f, -18 }, { 12, 3, 2 } } },
        // 16: the stables and the blacksmith at the south end.
        { "Camera 16 Stables And Blacksmith", 12.0,
          { { -3.5f, 2, -72 }, { -2.5f, 2.5f, -62 }, { -3.5f, 2, -50 } },
          { { -12, 2.5f, -60 }, { -12, 2.5f, -43 } } },
        // 17: the clock's dial close by, its hands at the time of day.
        { "Camera 17 Clock Close Up", 10.0,
          { { -3.5f, 14, 61 }, { 0, 15, 62.5f }, { 3.5f, 14.5f, 61 } },
          { ClockDial } },
        // 18: the valley to the west from the edge of town, the mesas in the haze.
        { "Camera 18 Mesas To The West", 14.0,
          { { -34, 5, -24 }, { -37, 6, -12 }, { -38, 7, 2 } },
          { { -300, 30, -130 }, { -300, 30, -60 } } },
        // 19: from the street up past the false fronts to the church tower.
        { "Camera 19 Tower Over The Roofs", 12.0,
          { { 3, 1.6f, 0 }, { 1, 1.7f, 6 }, { -2, 1.8f, 12 } },
          { { 0, 10, 60 }, { 0, 17, 70 } } },
        // 20: in from the south, from high over the road down to the street's end.
        { "Camera 20 Into Town From The South", 20.0,
          { { 0, 45, -170 }, { 2, 22, -125 }, { 1, 6, -88 } },
          { { 0, 5, -60 }, { 0, 8, 0 }, { 0, 12, 40 } } },
        // 21: the saloon's balcony and false front from across the street.
        { "Camera 21 Saloon Front", 12.0,
          { { 5, 4.5f, -3 }, { 4, 5.5f, -10.5f }, { 5, 4.5f, -18 } },
          { { -12, 6, -6 }, { -12, 6.5f, -10.5f }, { -12, 6, -15 } } },
        // 22: the bank's brick corner, then in to the brass plate by its door, the street
        // shining in it.
        { "Camera 22 Bank", 10.0,
          { { -2, 1.8f, 7 }, { -6.5f, 1.95f, 13.2f }, { -11.0f, 1.95f, 16.3f } },
          { { -12, 3.5f, 14 }, { -12, 2.6f, 15.8f }, { -12, 1.95f, 16.63f } } },
        // 23: the horse tied at the saloon's rail, and whoever comes along the boardwalk.
        { "Camera 23 Horse At The Saloon", 14.0,
          { { -1.5f, 1.7f, -20 }, { -2.5f, 1.8f, -15 }, { -2.0f, 1.7f, -9.5f } },
          { { -7, 1.3f, -16.5f }, { -7.5f, 1.4f, -14.5f }, { -9, 1.5f, -12 } } },
    };
}

} // namespace

void BuildTour(SceneNode& root)
{
    ScreensaverController* tour = new ScreensaverController(String("Tour"));
    for (const ShotPlan& plan : Shots()) {
        Camera* camera = Shot(root, plan.name, plan.seconds, plan.camera, plan.target);
        tour->AddSet(CameraSet(camera, 0.0, plan.seconds));
    }
    root.AttachController(tour);
}

} // namespace Town

} // namespace Vorn
