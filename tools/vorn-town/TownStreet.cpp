// The main street: the buildings on both sides, the poster on the sheriff's wall and the
// clock tower closing the street.
#include <cmath>
#include <string>

#include "engine/core/MathUtil.h"
#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownSections.h"

namespace Vorn {

namespace Town {

namespace {

// A timber building of width w (x), depth d (z) and height h standing on the group's
// origin, with a plank skin tinted per building, each wall shaded by the sun, a shingle
// roof and, on the street side (-x or +x, `front`), a false front rising above the roof.
void Building(SceneNode& street, const char* name, const Vector3& at, float w, float d, float h, float front,
              const Color& tint, const Materials& materials)
{
    SceneNode* house = Group(street, name, At(at.x, at.y, at.z));
    const float x0 = -w / 2, x1 = w / 2, z0 = -d / 2, z1 = d / 2;
    struct Wall {
        Vector3 corners[4];
        Vector3 normal;
        float width;
    } walls[] = {
        { { { x0, 0, z0 }, { x1, 0, z0 }, { x1, h, z0 }, { x0, h, z0 } }, Vector3(0, 0, -1), w },
        { { { x1, 0, z1 }, { x0, 0, z1 }, { x0, h, z1 }, { x1, h, z1 } }, Vector3(0, 0, 1), w },
        { { { x0, 0, z1 }, { x0, 0, z0 }, { x0, h, z0 }, { x0, h, z1 } }, Vector3(-1, 0, 0), d },
        { { { x1, 0, z0 }, { x1, 0, z1 }, { x1, h, z1 }, { x1, h, z0 } }, Vector3(1, 0, 0), d },
    };
    Texture* planks = materials.Get("planks.jpg");
    for (const Wall& wall : walls) {
        const float shade = SunShade(wall.normal);
        const std::string wallName = std::string(name) + " Wall";
        SceneAuthoring::AttachChild(*house, Quad(wallName.c_str(), wall.corners, wall.width / 3, h / 3,
                                                 Textured(wallName.c_str(), planks,
                                                          Color(tint.r * shade, tint.g * shade, tint.b * shade, 1))));
    }
    // A roof sloping down towards the back, in shingles.
    const float ridge = h + 1.2f;
    const Vector3 roof[4] = { { x0 - 0.3f, ridge, z0 - 0.3f }, { x1 + 0.3f, ridge, z0 - 0.3f },
                              { x1 + 0.3f, h - 0.2f, z1 + 0.3f }, { x0 - 0.3f, h - 0.2f, z1 + 0.3f } };
    const float roofShade = SunShade(Vector3(0, 0.92f, 0.38f));
    SceneAuthoring::AttachChild(*house, Quad((std::string(name) + " Roof").c_str(), roof, w / 2, d / 2,
                                             Textured("Roof", materials.Get("shingles.jpg"),
                                                      Color(roofShade, roofShade * 0.95f, roofShade * 0.9f, 1))));
    // The false front: a plank board over the street-side wall, taller than the roof.
    const float fx = front < 0 ? x0 - 0.05f : x1 + 0.05f;
    const float top = ridge + 1.6f;
    const Vector3 board[4] = { { fx, h * 0.6f, z1 + 0.2f }, { fx, h * 0.6f, z0 - 0.2f }, { fx, top, z0 - 0.2f },
                               { fx, top, z1 + 0.2f } };
    const float boardShade = SunShade(Vector3(front, 0, 0)) * 0.95f;
    SceneAuthoring::AttachChild(*house, Quad((std::string(name) + " Front").c_str(), board, d / 3, (top - h * 0.6f) / 3,
                                             Textured("Front", planks,
                                                      Color(tint.r * boardShade, tint.g * boardShade,
                                                            tint.b * boardShade, 1))));
}

} // namespace

void BuildStreet(SceneNode& root, const Materials& materials)
{
    // Main street: houses on both sides, their false fronts facing the street (x = 0).
    SceneNode* street = Group(root, "Main Street", At(0, 0, 0));
    const struct {
        const char* name;
        float x, z, w, d, h;
        Color tint;
    } houses[] = {
        { "Saloon", -11, 8, 9, 12, 7.5f, Color(1.0f, 0.93f, 0.85f, 1) },
        { "General Store", -11, 24, 8, 10, 6, Color(0.92f, 0.95f, 1.0f, 1) },
        { "Bank", -11, 40, 9, 11, 8, Color(1.0f, 1.0f, 0.95f, 1) },
        { "Sheriff", 11, 10, 8, 10, 6, Color(0.95f, 0.88f, 0.8f, 1) },
        { "Hotel", 11, 28, 10, 14, 9, Color(1.0f, 0.9f, 0.88f, 1) },
        { "Blacksmith", 11, 46, 8, 9, 5.5f, Color(0.8f, 0.78f, 0.76f, 1) },
    };
    for (const auto& house : houses)
        Building(*street, house.name, Vector3(house.x, 0, house.z), house.w, house.d, house.h, house.x < 0 ? 1.0f : -1.0f,
                 house.tint, materials);

    // The poster on the sheriff's street wall (x = 7 is that wall; the poster stands just off it).
    const Vector3 poster[4] = { { 6.9f, 1.6f, 11.0f }, { 6.9f, 1.6f, 9.4f }, { 6.9f, 3.6f, 9.4f }, { 6.9f, 3.6f, 11.0f } };
    SceneAuthoring::AttachChild(*street, Quad("Poster", poster, 1, 1,
                                              Textured("Poster", materials.Get("Wanted_USER.jpg"),
                                                       Color(0.95f, 0.92f, 0.88f, 1))));

    // The clock tower closing the street; the dial faces down the street (-z). The clock's
    // own x axis points out into the street, so that the hands, which turn the negative way
    // about it, go clockwise for someone looking at the dial; they stand just in front.
    SceneNode* tower = Group(root, "Clock Tower", At(0, 0, 66));
    Building(*tower, "Tower", Vector3(0, 0, 0), 7, 7, 16, -1, Color(0.96f, 0.94f, 0.9f, 1), materials);
    SceneNode* clock = Group(*tower, "Clock", Transform(Vector3(0, 12.5f, -3.6f),
                                                        Quaternion::FromAxisAngle(Vector3(0, 1, 0), -HalfPi),
                                                        Vector3(1, 1, 1)));
    const Vector3 dial[4] = { { 0, -2, -2 }, { 0, -2, 2 }, { 0, 2, 2 }, { 0, 2, -2 } };
    TextureEffect* face = Textured("Dial", materials.Get("dial.tga"), Color(1, 1, 1, 1));
    face->alphaTest = true;
    face->alphaReference = 128;
    SceneAuthoring::AttachChild(*clock, Quad("Dial", dial, 1, 1, face));
    const struct {
        const char* name;
        float length, width, offset;
        bool hour;
    } hands[] = { { "Hour Hand", 1.0f, 0.22f, 0.06f, true }, { "Minute Hand", 1.55f, 0.14f, 0.1f, false } };
    for (const auto& hand : hands) {
        SceneNode* pivot = Group(*clock, hand.name, At(hand.offset, 0, 0));
        if (hand.hour)
            pivot->AttachController(new ClockHourController(String(hand.name)));
        else
            pivot->AttachController(new ClockMinuteController(String(hand.name)));
        const Vector3 blade[4] = { { 0, -0.2f, -hand.width / 2 }, { 0, -0.2f, hand.width / 2 },
                                   { 0, hand.length, hand.width / 2 }, { 0, hand.length, -hand.width / 2 } };
        ColorEffect* iron = new ColorEffect(String(hand.name));
        iron->color = Color(0.12f, 0.1f, 0.09f, 1);
        iron->cullBackFaces = false;
        SceneAuthoring::AttachChild(*pivot, Quad(hand.name, blade, 1, 1, iron));
    }
}

} // namespace Town

} // namespace Vorn
