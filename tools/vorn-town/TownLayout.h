// Where things stand in Dustvale, shared by the parts that build them, place sounds on
// them and aim cameras at them. Metres; y up; north is +z, east is +x. The main street runs
// north along x = 0 from the south edge of town to the church square.
#pragma once

#include "engine/core/Vector3.h"

namespace Vorn {

namespace Town {

namespace Layout {

// The street: open ground between the boardwalks, free for cameras from 1.5 m up.
constexpr float StreetHalfWidth = 9.0f;    // |x| below this is the road
constexpr float BoardwalkOuter = 12.0f;    // boardwalks from |x| 9 to 12, 0.4 m high
constexpr float StreetSouth = -70.0f;      // where the buildings begin
constexpr float StreetNorth = 48.0f;       // where they end; the church square lies beyond
constexpr float BoardwalkHeight = 0.4f;

// One building on the street. Its front (the false front and the door) faces the street
// at |x| = BoardwalkOuter; it reaches `depth` away from the street.
struct Plot {
    const char* name;
    int side;         // -1 west of the street (front faces east), +1 east (front faces west)
    float zSouth;     // its south wall
    float length;     // along the street, northwards
    float depth;      // away from the street
    float height;     // eaves height; false fronts and towers rise above it
};

// Whether (x, z) lies on the plot's ground, or within `margin` metres of it.
inline bool InPlot(const Plot& plot, float x, float z, float margin = 0.0f)
{
    const float near = float(plot.side) * BoardwalkOuter, far = near + float(plot.side) * plot.depth;
    return x > (near < far ? near : far) - margin && x < (near < far ? far : near) + margin &&
           z > plot.zSouth - margin && z < plot.zSouth + plot.length + margin;
}

constexpr Plot Plots[] = {
    { "Stables", -1, -66.0f, 14.0f, 16.0f, 6.0f },
    { "Blacksmith", -1, -48.0f, 10.0f, 10.0f, 5.0f },
    { "General Store", -1, -34.0f, 12.0f, 12.0f, 6.5f },
    { "Saloon", -1, -18.0f, 15.0f, 14.0f, 8.5f },      // two storeys, balcony, swinging doors
    { "Barber", -1, 1.0f, 7.0f, 9.0f, 5.0f },
    { "Bank", -1, 12.0f, 12.0f, 12.0f, 7.5f },         // brick
    { "Undertaker", -1, 28.0f, 9.0f, 10.0f, 5.5f },
    { "Assay Office", 1, -64.0f, 9.0f, 10.0f, 5.0f },
    { "Hotel", 1, -50.0f, 16.0f, 14.0f, 9.0f },        // two storeys, balcony
    { "Sheriff", 1, -30.0f, 10.0f, 11.0f, 5.5f },      // the poster hangs on its street wall
    { "Telegraph Office", 1, -16.0f, 8.0f, 9.0f, 5.0f },
    { "Gunsmith", 1, -4.0f, 9.0f, 10.0f, 5.5f },
    { "Feed Store", 1, 9.0f, 12.0f, 12.0f, 6.0f },
    { "Doctor", 1, 25.0f, 9.0f, 10.0f, 6.0f },
    { "Post Office", 1, 38.0f, 9.0f, 10.0f, 5.5f },
};

// The church closes the street from the north, its tower on the street's axis with the
// clock facing south down the street.
const Vector3 Church = Vector3(0.0f, 0.0f, 70.0f);       // middle of its south wall
const Vector3 ClockDial = Vector3(0.0f, 15.0f, 68.6f);   // centre of the dial, facing -z
constexpr float ClockRadius = 1.6f;
const Vector3 Belfry = Vector3(0.0f, 17.5f, 70.0f);      // where the bell hangs, above the dial

// The sheriff's poster, on the sheriff's street wall (x = +12, facing west).
const Vector3 Poster = Vector3(11.9f, 2.4f, -25.0f);     // centre of the poster

// Landmarks around the street.
const Vector3 Well = Vector3(-5.0f, 0.0f, 56.0f);        // on the church square
const Vector3 WaterTower = Vector3(28.5f, 0.0f, 10.0f);  // behind the east side, clear of the feed store
const Vector3 Windmill = Vector3(-32.0f, 0.0f, 40.0f);   // behind the west side; hub at 12 m
constexpr float WindmillHubHeight = 12.0f;
// The pond the windmill's pump fills, between the windmill and the town: an oval of these
// half widths along x and z.
const Vector3 Pond = Vector3(-26.0f, 0.0f, 44.5f);
constexpr float PondRadiusX = 3.4f;
constexpr float PondRadiusZ = 2.4f;
const Vector3 Wagon = Vector3(5.5f, 0.0f, -40.0f);        // in the street, by the hotel
const Vector3 SaloonDoors = Vector3(-12.0f, 0.4f, -10.5f); // the swinging doors, facing east
const Vector3 SaloonPiano = Vector3(-20.0f, 1.4f, -13.0f); // the upright, inside against the south wall
const Vector3 HotelSign = Vector3(8.0f, 3.6f, -42.0f);     // hangs under the balcony, over the street

// The chimneys that smoke: the top of the forge's brick chimney, and the tops of the
// stovepipes of the hotel's kitchen, the doctor's and the barber's (each 2.1 m of pipe
// standing through the roof's slope).
const Vector3 ForgeChimneyTop = Vector3(-15.6f, 8.75f, -40.3f);
const Vector3 StovepipeTops[] = { Vector3(23.0f, 11.7f, -46.0f), Vector3(19.0f, 8.3f, 27.5f),
                                  Vector3(-18.5f, 7.0f, 6.0f) };

// The telegraph line runs along the east edge of the road out of town to the south.
constexpr float TelegraphX = 15.5f;

// The town's ground reaches this far from the origin; the mesas stand beyond it and the
// sky dome around everything.
constexpr float GroundRadius = 600.0f;
constexpr float MesaDistance = 350.0f;
constexpr float SkyRadius = 800.0f;

// The road out of town to the south: it swings east to run beside the telegraph line along
// x = SouthRoadX and fades into the ground south of RoadFadeSouth.
constexpr float SouthRoadX = 10.0f;
constexpr float RoadFadeSouth = -160.0f;

// The tumbleweed rolling up the street: its size and speed.
constexpr float TumbleweedRadius = 0.45f;
constexpr float TumbleweedSpeed = 2.5f; // metres a second

} // namespace Layout

} // namespace Town

} // namespace Vorn
