// What lives and moves around the town: cacti and dry shrubs swaying in the wind, the
// windmill turning, birds circling overhead and a tumbleweed rolling down the street.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/NodeAnimationController.h"
#include "engine/core/MathUtil.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/StripLines.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownSections.h"
#include "tools/vorn-town/TownStreetParts.h"

namespace Vorn {

namespace Town {

namespace {

// Every node's effects under `group` sway with the wind: `amplitude` metres for each metre
// of height above the ground.
void Sway(SceneNode& group, float amplitude, float speed)
{
    for (int32_t i = 0; i < group.GetChildCount(); ++i) {
        Node* child = group.GetChild(i);
        if (!child || !child->IsKindOf(Triangles::TYPE))
            continue;
        GeometryNodeEffect* effect = static_cast<Triangles*>(child)->GetEffect();
        effect->windAmplitude = amplitude;
        effect->windSpeed = speed;
        effect->SetWindEnabled(true);
    }
}

// Whether a plant may stand at (x, z): not in a building, on the street, the church square,
// the road out of town, the corral, the pond, or at the foot of the windmill, water tower or a
// pole.
bool FreeGround(float x, float z)
{
    const float margin = 1.5f;
    for (const Layout::Plot& plot : Layout::Plots)
        if (Layout::InPlot(plot, x, z, margin))
            return false;
    if (std::fabs(x) < Layout::BoardwalkOuter + margin && z > Layout::StreetSouth - 12 && z < Layout::Church.z + 30)
        return false;
    if (std::fabs(x) < 16 && z > Layout::StreetNorth - 2 && z < Layout::Church.z + 30) // the square and churchyard
        return false;
    if (z < Layout::StreetSouth && std::fabs(x - Layout::SouthRoadX * std::clamp((Layout::StreetSouth - z) / 45.0f, 0.0f, 1.0f)) <
                                       (z > Layout::StreetSouth - 45 ? Layout::StreetHalfWidth : 3.2f) + 2.5f)
        return false;
    if (z < Layout::StreetSouth && std::fabs(x - Layout::TelegraphX) < 2.0f)
        return false;
    if (x > -46 && x < -26 && z > -70 && z < -50) // the corral
        return false;
    for (const Vector3& landmark : { Layout::Windmill, Layout::WaterTower, Layout::Well })
        if (std::hypot(x - landmark.x, z - landmark.z) < 7)
            return false;
    if (std::hypot((x - Layout::Pond.x) / (Layout::PondRadiusX + 2.0f), (z - Layout::Pond.z) / (Layout::PondRadiusZ + 2.0f)) < 1)
        return false;
    return true;
}

// A saguaro: a ribbed trunk with a rounded top and up to three arms that leave it sideways
// and turn upwards. Shades are kept to a few steps, so that all cacti draw in few calls.
void Saguaro(MeshBuilder& mesh, const Vector3& base, float height, float turn, int arms, Scatter& scatter)
{
    const Color skin = MeshBuilder::White;
    const int sides = 8;
    auto column = [&](const Vector3& from, const Vector3& to, float radius) {
        const Vector3 axis = to - from;
        const float length = axis.Length();
        // Two directions across the column.
        const Vector3 along = axis * (1.0f / length);
        Vector3 side = std::fabs(along.y) > 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        side = side - along * side.Dot(along);
        side = side * (1.0f / side.Length());
        const Vector3 other = along.Cross(side);
        for (int i = 0; i < sides; ++i) {
            const float a0 = TwoPi * float(i) / sides, a1 = TwoPi * float(i + 1) / sides;
            const Vector3 o0 = side * std::cos(a0) + other * std::sin(a0), o1 = side * std::cos(a1) + other * std::sin(a1);
            const Vector3 corners[4] = { from + o0 * radius, from + o1 * radius, to + o1 * radius, to + o0 * radius };
            const float u0 = float(i) / sides, u1 = float(i + 1) / sides, v = length / 1.2f;
            const Vector2 uv[4] = { { u0, v }, { u1, v }, { u1, 0 }, { u0, 0 } };
            const float shade = std::round(SunShade(o0 + o1) * 4.0f) / 4.0f;
            mesh.Face("cactus.jpg", corners, uv, skin, shade);
        }
        // A blunt rounded end: a short cone closing the top.
        for (int i = 0; i < sides; ++i) {
            const float a0 = TwoPi * float(i) / sides, a1 = TwoPi * float(i + 1) / sides;
            const Vector3 o0 = side * std::cos(a0) + other * std::sin(a0), o1 = side * std::cos(a1) + other * std::sin(a1);
            const Vector3 corners[3] = { to + o0 * radius, to + o1 * radius, to + along * (radius * 0.8f) };
            const Vector2 uv[3] = { { float(i) / sides, 0.1f }, { float(i + 1) / sides, 0.1f }, { 0.5f, 0 } };
            mesh.Triangle("cactus.jpg", corners, uv, skin, 0.75f);
        }
    };
    const float radius = 0.2f + 0.03f * height;
    column(base + Vector3(0, -0.1f, 0), base + Vector3(0, height, 0), radius);
    for (int a = 0; a < arms; ++a) {
        const float around = turn + float(a) * 2.3f;
        const Vector3 out(std::sin(around), 0, std::cos(around));
        const float start = height * scatter.Between(0.35f, 0.6f), reach = scatter.Between(0.6f, 1.0f);
        const float rise = scatter.Between(0.8f, std::max(1.0f, height - start - 0.3f));
        const float r = radius * 0.7f;
        const Vector3 elbow = base + out * (radius + reach) + Vector3(0, start + 0.3f, 0);
        column(base + Vector3(0, start, 0), elbow, r);
        column(elbow - Vector3(0, r * 0.7f, 0), elbow + Vector3(0, rise, 0), r);
    }
}

// A dry shrub: three cards of its picture crossing at its middle.
void Shrub(MeshBuilder& mesh, const Vector3& base, float width, float height, float turn)
{
    for (int card = 0; card < 3; ++card) {
        const float a = turn + float(card) * Pi / 3;
        const Vector3 half(std::cos(a) * width / 2, 0, std::sin(a) * width / 2);
        const Vector3 corners[4] = { base - half, base + half, base + half + Vector3(0, height, 0),
                                     base - half + Vector3(0, height, 0) };
        const Vector2 uv[4] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
        mesh.Face("shrub.tga", corners, uv, Color(0.9f, 0.88f, 0.85f, 1), 0.85f);
    }
}

void Plants(SceneNode& root, const Materials& materials)
{
    SceneNode* cacti = Group(root, "Cacti", At(0, 0, 0));
    SceneNode* shrubs = Group(root, "Shrubs", At(0, 0, 0));
    SceneNode* shade = Group(root, "Plant Shadows", At(0, 0, 0));
    MeshBuilder cactusMesh(materials), shrubMesh(materials), shadowMesh(materials);
    shrubMesh.SetAlphaTested("shrub.tga");
    shadowMesh.SetBlended(ShadowPicture);
    Scatter scatter(20261213);
    // Behind the buildings on both sides, and out along the road to the south.
    auto place = [&](float x0, float x1, float z0, float z1, int cactusCount, int shrubCount) {
        for (int placed = 0, tries = 0; placed < cactusCount + shrubCount && tries < 400; ++tries) {
            const float x = scatter.Between(x0, x1), z = scatter.Between(z0, z1);
            if (!FreeGround(x, z))
                continue;
            if (placed < cactusCount) {
                const float height = scatter.Between(3.0f, 6.5f);
                Saguaro(cactusMesh, Vector3(x, 0, z), height, scatter.Between(0, TwoPi), 1 + int(scatter.Next() * 2.6f), scatter);
                GroundShadow(shadowMesh, x - 1.3f, z - 1.5f, x + 1.7f, z + 1.1f);
            } else {
                const float width = scatter.Between(0.9f, 1.8f);
                Shrub(shrubMesh, Vector3(x, 0, z), width, width * scatter.Between(0.6f, 0.85f), scatter.Between(0, Pi));
                GroundShadow(shadowMesh, x - width * 0.45f, z - width * 0.45f, x + width * 0.55f, z + width * 0.45f);
            }
            ++placed;
        }
    };
    place(-90, -24, -110, 110, 12, 40);
    place(24, 90, -110, 110, 12, 40);
    place(-60, 60, -260, -75, 14, 45);
    place(-40, 40, 95, 160, 5, 15);
    cactusMesh.Commit(*cacti, "Cactus");
    shrubMesh.Commit(*shrubs, "Shrub");
    shadowMesh.Commit(*shade, "Plant Shadow");
    // A few centimetres at the top of a shrub, barely a tremble in a cactus.
    Sway(*cacti, 0.004f, 0.7f);
    Sway(*shrubs, 0.04f, 1.3f);
}

// The windmill: a lattice tower of iron, its wheel of sixteen tin blades turning into the
// wind once in four seconds, the tail vane keeping it there.
void Windmill(SceneNode& root, const Materials& materials)
{
    const Vector3 at = Layout::Windmill;
    const float hub = Layout::WindmillHubHeight, towerTop = 10.0f;
    // The wind comes from the south-west: the wheel faces it, the tail points away.
    // The engine turns points clockwise seen from above: this takes the wheel's +z to the
    // south-west.
    const float facing = 2.4f;
    SceneNode* mill = Group(root, "Windmill", At(at, facing));
    MeshBuilder mesh(materials);
    mesh.SetBlended(ShadowPicture);
    const Color iron = Rgb(150, 140, 130), wood = Rgb(190, 170, 150);
    // Four legs leaning in from a 4.4 m square to a 1.2 m one, braced crosswise.
    const float foot = 2.2f, head = 0.6f;
    const Vector3 legs[4][2] = {
        { { -foot, 0, -foot }, { -head, towerTop, -head } }, { { foot, 0, -foot }, { head, towerTop, -head } },
        { { foot, 0, foot }, { head, towerTop, head } },     { { -foot, 0, foot }, { -head, towerTop, head } },
    };
    for (const auto& leg : legs)
        Bar(mesh, "iron.jpg", leg[0], leg[1], 0.12f, iron);
    const float levels[] = { 0.3f, 3.2f, 6.0f, 8.4f, towerTop - 0.1f };
    auto legAt = [&](int leg, float y) {
        const float t = y / towerTop;
        return legs[leg][0] + (legs[leg][1] - legs[leg][0]) * t;
    };
    for (size_t l = 0; l < sizeof levels / sizeof levels[0]; ++l)
        for (int leg = 0; leg < 4; ++leg) {
            Bar(mesh, "iron.jpg", legAt(leg, levels[l]), legAt((leg + 1) % 4, levels[l]), 0.06f, iron);
            if (l + 1 < sizeof levels / sizeof levels[0]) {
                Bar(mesh, "iron.jpg", legAt(leg, levels[l]), legAt((leg + 1) % 4, levels[l + 1]), 0.04f, iron);
                Bar(mesh, "iron.jpg", legAt((leg + 1) % 4, levels[l]), legAt(leg, levels[l + 1]), 0.04f, iron);
            }
        }
    // The platform under the head, and the post carrying the head up to the hub.
    Block(mesh, "planks.jpg", Vector3(-1.1f, towerTop, -1.1f), Vector3(1.1f, towerTop + 0.12f, 1.1f), 1.6f, wood, UndersideShade);
    Bar(mesh, "iron.jpg", Vector3(0, towerTop, 0), Vector3(0, hub - 0.3f, 0), 0.22f, iron);
    Block(mesh, "iron.jpg", Vector3(-0.3f, hub - 0.35f, -0.6f), Vector3(0.3f, hub + 0.3f, 0.5f), 0.5f, iron, UndersideShade);
    // The tail: a boom back from the head and a vane of tin at its end.
    Bar(mesh, "iron.jpg", Vector3(0, hub, -0.5f), Vector3(0, hub + 0.3f, -4.2f), 0.07f, iron);
    Bar(mesh, "iron.jpg", Vector3(0, hub - 0.2f, -0.5f), Vector3(0, hub - 0.1f, -3.6f), 0.05f, iron);
    const Vector3 vane[4] = { { 0, hub - 0.5f, -3.2f }, { 0, hub - 0.6f, -5.2f }, { 0, hub + 1.2f, -5.4f },
                              { 0, hub + 0.7f, -3.2f } };
    mesh.Panel("tin.jpg", vane, 1.0f, Rgb(200, 190, 180));
    // The pump rod down the middle of the tower to the well head.
    Bar(mesh, "iron.jpg", Vector3(0, 0.6f, 0), Vector3(0, towerTop, 0), 0.04f, iron);
    Block(mesh, "planks.jpg", Vector3(-0.5f, 0, -0.5f), Vector3(0.5f, 0.6f, 0.5f), 1.6f, wood);
    GroundShadow(mesh, -3.0f, -3.4f, 3.4f, 3.0f);
    mesh.Commit(*mill, "Windmill");

    // The wheel, turning about its own z, which faces the wind.
    SceneNode* wheel = Group(*mill, "Windmill Wheel", At(0, hub, 0.65f));
    MeshBuilder blades(materials);
    blades.SetSunLit();
    const int count = 16;
    const float inner = 0.9f, outer = 3.0f, pitch = 0.35f;
    for (int b = 0; b < count; ++b) {
        const float a = TwoPi * float(b) / count;
        const Vector3 out(std::sin(a), std::cos(a), 0), across(std::cos(a), -std::sin(a), 0);
        // Each blade twisted to the wind: its leading edge forward, its trailing edge back.
        const Vector3 lead = across * std::cos(pitch) + Vector3(0, 0, std::sin(pitch));
        const float w0 = 0.18f, w1 = 0.32f;
        const Vector3 corners[4] = { out * inner - lead * w0, out * inner + lead * w0, out * outer + lead * w1,
                                     out * outer - lead * w1 };
        const Vector2 uv[4] = { { 0, 1 }, { 0.6f, 1 }, { 0.6f, 0 }, { 0, 0 } };
        blades.Face("tin.jpg", corners, uv, Rgb(215, 205, 195), 0.85f);
        Bar(blades, "iron.jpg", out * 0.15f, out * inner, 0.05f, iron);
    }
    Disc(blades, "iron.jpg", Vector3(0, 0, 0.12f), Vector3(0, 0, 1), 0.32f, 10, iron, 0.7f);
    blades.Commit(*wheel, "Windmill Wheel");
    // Two iron hoops holding the blades, a thin line around each, joined by one spoke.
    std::vector<Vector3> hoop;
    for (float r : { outer - 0.15f, inner + 0.1f })
        for (int i = 0; i <= 48; ++i) {
            const float a = TwoPi * float(i) / 48;
            hoop.push_back(Vector3(r * std::sin(a), r * std::cos(a), 0.02f));
        }
    StripLines* hoops = new StripLines(String("Windmill Hoops"));
    Vector3Buffer* points = new Vector3Buffer(int32_t(hoop.size()));
    IntBuffer* order = new IntBuffer(int32_t(hoop.size()));
    for (size_t i = 0; i < hoop.size(); ++i) {
        points->GetElements()[i] = hoop[i];
        order->GetElements()[i] = int32_t(i);
    }
    hoops->SetVertices(points);
    hoops->SetIndices(order);
    hoops->UpdateModelState(false, false);
    hoops->SetEffect(Colored("Windmill Hoops", Rgb(60, 52, 46)));
    SceneAuthoring::AttachChild(*wheel, hoops);

    std::vector<NodeKey> keys;
    const int steps = 16;
    for (int i = 0; i <= steps; ++i)
        keys.push_back({ double(i) / steps, Vector3(0, hub, 0.65f),
                         Quaternion::FromAxisAngle(Vector3(0, 0, 1), -TwoPi * float(i) / steps), Vector3(1, 1, 1) });
    wheel->AttachController(Looping("Windmill Wheel Turning", 4.0, keys));
}

// Five birds circling high over the town, each on its own ring, banking into the turn.
void Birds(SceneNode& root, const Materials& materials)
{
    const struct {
        float x, z, radius, height, seconds, lag;
        bool clockwise;
    } rings[] = {
        { -10, 10, 28, 32, 22, 0.0f, false }, { -10, 10, 22, 36, 19, 0.4f, false }, { 15, -20, 30, 26, 24, 0.2f, true },
        { 5, 30, 18, 38, 17, 0.7f, false },   { -20, -35, 25, 22, 21, 0.55f, true },
    };
    int index = 0;
    for (const auto& ring : rings) {
        const std::string name = "Bird " + std::to_string(++index);
        SceneNode* bird = Group(root, name.c_str(), At(ring.x, ring.height, ring.z));
        const float span = 1.7f, h = span / 2;
        // Head towards +z, wings along x, seen from below against the sky: each half of the
        // picture a wing of its own, hinged at the body, beating a few times now and then
        // between long glides.
        for (int side = 0; side < 2; ++side) {
            const float x0 = side == 0 ? -h : 0, x1 = side == 0 ? 0 : h, u0 = side == 0 ? 0.0f : 0.5f;
            const std::string wing = name + (side == 0 ? " Left Wing" : " Right Wing");
            SceneNode* hinge = Group(*bird, wing.c_str(), At(0, 0, 0));
            Triangles* mesh = Mesh(wing.c_str(), { { x0, 0, -h }, { x1, 0, -h }, { x1, 0, h }, { x0, 0, h } },
                                   { { u0, 1 }, { u0 + 0.5f, 1 }, { u0 + 0.5f, 0 }, { u0, 0 } }, { 0, 1, 2, 0, 2, 3 },
                                   nullptr);
            TextureEffect* paint = Textured(wing.c_str(), materials.Get("bird.tga"), Color(1, 1, 1, 1));
            paint->alphaTest = true;
            paint->alphaReference = 110;
            mesh->SetEffect(paint);
            SceneAuthoring::AttachChild(*hinge, mesh);
            // Six seconds: three beats of 0.8 s, then a glide with the wings held a little up.
            std::vector<NodeKey> beats;
            const double cycle = 6.0 + ring.lag * 2;
            const int keysPerCycle = int(cycle / 0.1);
            for (int i = 0; i <= keysPerCycle; ++i) {
                const double t = double(i) / keysPerCycle, seconds = t * cycle;
                const float beat = seconds < 2.4 ? 0.55f * float(std::sin(TwoPi * seconds / 0.8)) : 0.0f;
                const float angle = (side == 0 ? 1.0f : -1.0f) * (0.12f + beat);
                beats.push_back({ t, Vector3(0, 0, 0), Quaternion::FromAxisAngle(Vector3(0, 0, 1), angle), Vector3(1, 1, 1) });
            }
            hinge->AttachController(Looping((wing + " Beat").c_str(), cycle, beats));
        }
        std::vector<NodeKey> keys;
        const int steps = 24;
        const float direction = ring.clockwise ? -1.0f : 1.0f;
        for (int i = 0; i <= steps; ++i) {
            const float a = TwoPi * (float(i) / steps + ring.lag) * direction;
            // A slow rise and fall along the ring.
            const float y = ring.height + 2.5f * std::sin(TwoPi * float(i) / steps * 2 + ring.lag * 5);
            const Vector3 place(ring.x + ring.radius * std::sin(a), y, ring.z + ring.radius * std::cos(a));
            // Heading along the ring; banked towards its middle.
            // (The engine's turn about the vertical takes +z to (-sin, cos).)
            const float heading = -(a + direction * HalfPi);
            const Quaternion turn = Quaternion::FromAxisAngle(Vector3(0, 1, 0), heading) *
                                    Quaternion::FromAxisAngle(Vector3(0, 0, 1), -direction * 0.35f);
            keys.push_back({ double(i) / steps, place, turn, Vector3(1, 1, 1) });
        }
        bird->AttachController(Looping((name + " Flight").c_str(), ring.seconds, keys));
    }
}

// The tumbleweed: a ball of crossed cards rolling north up the street with the wind,
// bouncing a little, and blown away at the church square before it starts over.
void Tumbleweed(SceneNode& root, const Materials& materials)
{
    const float radius = Layout::TumbleweedRadius;
    SceneNode* weed = Group(root, "Tumbleweed", At(2, radius, Layout::StreetSouth - 20));
    MeshBuilder mesh(materials);
    mesh.SetAlphaTested("tumbleweed.tga");
    const Vector2 uv[4] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    const float r = radius * 1.05f;
    const Vector3 cards[3][4] = {
        { { -r, -r, 0 }, { r, -r, 0 }, { r, r, 0 }, { -r, r, 0 } },
        { { 0, -r, -r }, { 0, -r, r }, { 0, r, r }, { 0, r, -r } },
        { { -r, 0, -r }, { r, 0, -r }, { r, 0, r }, { -r, 0, r } },
    };
    for (const auto& card : cards)
        mesh.Face("tumbleweed.tga", card, uv, MeshBuilder::White, 0.9f);
    mesh.Commit(*weed, "Tumbleweed");

    const float start = Layout::StreetSouth - 20, end = Layout::StreetNorth + 6, speed = Layout::TumbleweedSpeed;
    const double seconds = double(end - start) / speed;
    std::vector<NodeKey> keys;
    const int steps = int(seconds / 0.2);
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        const float z = start + (end - start) * t;
        // Hops of about two metres, a hand high, and a drift across the street.
        const float hop = std::fabs(std::sin((z - start) / 2.2f * Pi));
        const float x = 2.0f + 2.5f * std::sin(z * 0.045f) + 0.8f * std::sin(z * 0.13f);
        const float y = radius + 0.18f * hop * (0.6f + 0.4f * std::sin(z * 0.3f));
        // Rolling forwards: the engine's positive turn about x takes the top backwards.
        const Quaternion roll = Quaternion::FromAxisAngle(Vector3(1, 0, 0), -(z - start) / radius);
        // Grows out of the dust at the start and is blown off at the end.
        const float size = std::clamp(std::min(t, 1.0f - t) * 12.0f, 0.02f, 1.0f);
        keys.push_back({ double(t), Vector3(x, y, z), roll, Vector3(size, size, size) });
    }
    weed->AttachController(Looping("Tumbleweed Rolling", seconds, keys));
}

} // namespace

void BuildLife(SceneNode& root, const Materials& materials)
{
    Plants(root, materials);
    Windmill(root, materials);
    Birds(root, materials);
    Tumbleweed(root, materials);
}

} // namespace Town

} // namespace Vorn
