// What moves in the town's air, and the lamps: smoke from the chimneys that have a fire
// (the forge, the hotel's kitchen, the doctor's and the barber's stoves), sparks from the
// forge at each blow of the hammer, dust lifted from the street by the gusts of wind (in
// step with the wind's sound), lanterns by the doors with their glow, the saloon's sign
// lit by a lamp that flickers, and the sky deepening towards dusk once in a while, when
// the lamps read against it.
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/AnimationFrame.h"
#include "engine/animation/ColorAnimation.h"
#include "engine/animation/ColorAnimationController.h"
#include "engine/animation/ColorKeyframe.h"
#include "engine/animation/FlagKeyframe.h"
#include "engine/core/MathUtil.h"
#include "engine/particles/Emitter.h"
#include "engine/particles/GenParticlesAnimation.h"
#include "engine/particles/GenParticlesAnimationController.h"
#include "engine/particles/IntervalParticleSystemController.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/PointEmitter.h"
#include "engine/particles/SpriteParticleSystem.h"
#include "engine/particles/TrianglesEmitter.h"
#include "engine/render/SpriteEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Flare.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownSections.h"
#include "tools/vorn-town/TownStreetParts.h"

namespace Vorn {

namespace Town {

namespace {

using namespace Layout;

// Where the wind drifts smoke and dust: it blows from the west-south-west, up the valley.
const Vector3 WindDrift(0.26f, 0.0f, 0.12f);

// A sprite effect with the given picture: `additive` light (glow, sparks) or smoke that
// hides what is behind it.
SpriteEffect* Sprites(const char* name, Texture* picture, bool additive)
{
    SpriteEffect* effect = new SpriteEffect(String(name));
    effect->SetTexture(picture);
    effect->blended = true;
    effect->sourceBlend = BlendSourceAlpha;
    effect->destinationBlend = additive ? BlendOne : BlendInverseSourceAlpha;
    effect->cullBackFaces = false;
    effect->RefreshPasses();
    return effect;
}

// The cone of the system's own point emitter: up to `angle` radians from its +y.
void SetCone(ParticleSystem& system, float angle)
{
    Emitter* emitter = system.GetEmitter();
    if (emitter && emitter->IsKindOf(PointEmitter::TYPE)) {
        static_cast<PointEmitter*>(emitter)->maxAngle = angle;
        static_cast<PointEmitter*>(emitter)->minAngle = 0.0f;
    }
}

struct Puffs {
    int32_t maxParticles;
    float interval, intervalSpread;
    int32_t burst, burstSpread;
    Color start, startSpread, end;
    float speed, speedSpread;
    Vector3 acceleration, accelerationSpread;
    float life, lifeSpread;
    float startSize, startSizeSpread, endSize, endSizeSpread;
};

SpriteParticleSystem* Particles(SceneNode& parent, const char* name, const Vector3& at, const Puffs& puffs,
                                SpriteEffect* look)
{
    SpriteParticleSystem* system = new SpriteParticleSystem(String(name));
    system->localTransform = At(at.x, at.y, at.z);
    system->intervalBase = puffs.interval;
    system->intervalSpread = puffs.intervalSpread;
    system->burstCount = puffs.burst;
    system->burstSpread = puffs.burstSpread;
    system->startColorBase = puffs.start;
    system->startColorSpread = puffs.startSpread;
    system->endColorBase = puffs.end;
    system->endColorSpread = Color(0, 0, 0, 0);
    system->speedBase = puffs.speed;
    system->speedSpread = puffs.speedSpread;
    system->accelerationBase = puffs.acceleration;
    system->accelerationSpread = puffs.accelerationSpread;
    system->lifeBase = puffs.life;
    system->lifeSpread = puffs.lifeSpread;
    system->startSizeBase = puffs.startSize;
    system->startSizeSpread = puffs.startSizeSpread;
    system->endSizeBase = puffs.endSize;
    system->endSizeSpread = puffs.endSizeSpread;
    system->SetEffect(look);
    system->SetMaxParticles(puffs.maxParticles);
    SceneAuthoring::AttachChild(parent, system);
    return system;
}

// Smoke rising from a chimney's top, widening and thinning as the wind takes it; `dark`
// for the forge's coal smoke, light grey for wood stoves.
void Smoke(SceneNode& parent, const char* name, const Vector3& top, bool dark, Texture* puff)
{
    const float grey = dark ? 0.5f : 0.7f;
    Puffs puffs{};
    puffs.maxParticles = 28;
    puffs.interval = 0.3f;
    puffs.intervalSpread = 0.08f;
    puffs.burst = 1;
    puffs.start = Color(grey, grey * 0.97f, grey * 0.94f, dark ? 0.42f : 0.36f);
    puffs.startSpread = Color(0.04f, 0.04f, 0.04f, 0.08f);
    puffs.end = Color(grey + 0.2f, grey + 0.19f, grey + 0.17f, 0.0f);
    puffs.speed = 0.75f;
    puffs.speedSpread = 0.2f;
    puffs.acceleration = WindDrift + Vector3(0, 0.04f, 0);
    puffs.accelerationSpread = Vector3(0.1f, 0.03f, 0.1f);
    puffs.life = 7.0f;
    puffs.lifeSpread = 1.5f;
    puffs.startSize = 0.55f;
    puffs.startSizeSpread = 0.12f;
    puffs.endSize = 4.0f;
    puffs.endSizeSpread = 0.7f;
    SpriteParticleSystem* smoke = Particles(parent, name, top, puffs, Sprites(name, puff, false));
    SetCone(*smoke, 0.35f);
}

// Sparks thrown up from the forge's coals at each blow of the hammer: short bursts, on for
// a third of a second in every 2.6.
void Sparks(SceneNode& parent, Texture* glow)
{
    // The coals' front edge, towards the street (see the smithy in TownStreet.cpp).
    const Vector3 coals(-15.1f, 1.45f, -40.3f);
    Puffs puffs{};
    puffs.maxParticles = 64;
    puffs.interval = 0.05f;
    puffs.intervalSpread = 0.02f;
    puffs.burst = 3;
    puffs.burstSpread = 1;
    puffs.start = Color(1.0f, 0.82f, 0.45f, 1.0f);
    puffs.startSpread = Color(0.0f, 0.08f, 0.1f, 0.0f);
    puffs.end = Color(1.0f, 0.32f, 0.06f, 0.0f);
    puffs.speed = 2.4f;
    puffs.speedSpread = 0.8f;
    puffs.acceleration = Vector3(0, -6.5f, 0);
    puffs.accelerationSpread = Vector3(0.3f, 0.5f, 0.3f);
    puffs.life = 0.75f;
    puffs.lifeSpread = 0.25f;
    puffs.startSize = 0.16f;
    puffs.startSizeSpread = 0.03f;
    puffs.endSize = 0.06f;
    SpriteParticleSystem* sparks = Particles(parent, "Forge Sparks", coals, puffs, Sprites("Forge Sparks", glow, true));
    SetCone(*sparks, 0.55f);
    IntervalParticleSystemController* blows = new IntervalParticleSystemController(String("Forge Hammer Blows"));
    blows->period = 2.6f;
    blows->onTime = 0.4f;
    sparks->AttachController(blows);
}

// Dust lifted from the street by the gusts: a triangles emitter over the whole road, on
// while a gust blows. The wind's sound plays a gust every 12 seconds from the start (see
// TownSoundSources.cpp); each swells for about three seconds, and the dust rises with it.
void StreetDust(SceneNode& parent, Texture* puff)
{
    SceneNode* group = Group(parent, "Street Dust", At(0, 0, 0));
    // The road as separate triangles (the emitter takes each triangle's corners from
    // consecutive vertices); it has no effect, so it is never drawn.
    std::vector<Vector3> corners;
    const float x0 = -StreetHalfWidth + 0.5f, x1 = StreetHalfWidth - 0.5f, y = 0.7f;
    const int rows = 8;
    for (int row = 0; row < rows; ++row) {
        const float z0 = StreetSouth + (StreetNorth - StreetSouth) * float(row) / rows;
        const float z1 = StreetSouth + (StreetNorth - StreetSouth) * float(row + 1) / rows;
        for (const Vector3& corner : { Vector3(x0, y, z0), Vector3(x1, y, z0), Vector3(x1, y, z1), Vector3(x0, y, z0),
                                       Vector3(x1, y, z1), Vector3(x0, y, z1) })
            corners.push_back(corner);
    }
    std::vector<int32_t> order;
    for (size_t i = 0; i < corners.size(); ++i)
        order.push_back(int32_t(i));
    Triangles* road = Mesh("Street Dust Ground", corners, std::vector<Vector2>(corners.size(), Vector2(0, 0)), order, nullptr);
    SceneAuthoring::AttachChild(*group, road);

    Puffs puffs{};
    puffs.maxParticles = 72;
    puffs.interval = 0.05f;
    puffs.intervalSpread = 0.015f;
    puffs.burst = 1;
    // Sunlit dust, lighter than the street it rises from.
    puffs.start = Color(0.95f, 0.86f, 0.7f, 0.5f);
    puffs.startSpread = Color(0.03f, 0.03f, 0.03f, 0.1f);
    puffs.end = Color(0.97f, 0.9f, 0.78f, 0.0f);
    puffs.speed = 0.6f;
    puffs.speedSpread = 0.3f;
    puffs.acceleration = WindDrift * 3.0f + Vector3(0, 0.12f, 0);
    puffs.accelerationSpread = Vector3(0.3f, 0.08f, 0.3f);
    puffs.life = 3.6f;
    puffs.lifeSpread = 0.9f;
    puffs.startSize = 0.8f;
    puffs.startSizeSpread = 0.25f;
    puffs.endSize = 3.0f;
    puffs.endSizeSpread = 0.6f;
    SpriteParticleSystem* dust = Particles(*group, "Street Dust Clouds", Vector3(0, 0, 0), puffs,
                                           Sprites("Street Dust Clouds", puff, false));
    TrianglesEmitter* emitter = new TrianglesEmitter(String("Street Dust Emitter"));
    emitter->maxAngle = 1.1f;
    emitter->minAngle = 0.2f;
    emitter->SetMesh(road);
    dust->SetEmitter(emitter);

    // On from 1 s to 4.5 s of each 12 s: with the gust's swell.
    GenParticlesAnimation* gusts = new GenParticlesAnimation(String("Street Dust Gusts"));
    const struct {
        double seconds;
        bool on;
    } flags[] = { { 0.0, false }, { 1.0, true }, { 4.5, false } };
    for (const auto& flag : flags) {
        FlagKeyframe* key = new FlagKeyframe();
        key->time = flag.seconds / 12.0;
        key->flag = flag.on;
        gusts->AddKeyframe(key);
    }
    GenParticlesAnimationController* player = new GenParticlesAnimationController(String("Street Dust Gusts"));
    player->SetTrackPeriod(12.0);
    player->AddAnimation(gusts);
    player->AddFrame(AnimationFrame(gusts, AnimationFrame::Loop, 0.0, 1.0));
    dust->AttachController(player);
}

// A colour player looping `seconds` through the keyed colours (times in seconds).
struct ColourKey {
    double seconds;
    Color color;
};

ColorAnimationController* LoopingColours(const char* name, double seconds, const std::vector<ColourKey>& keys)
{
    ColorAnimation* animation = new ColorAnimation(String(name));
    for (const ColourKey& key : keys) {
        ColorKeyframe* frame = new ColorKeyframe();
        frame->time = key.seconds / seconds;
        frame->color = key.color;
        animation->AddKeyframe(frame);
    }
    ColorAnimationController* player = new ColorAnimationController(String(name));
    player->SetTrackPeriod(seconds);
    player->AddAnimation(animation);
    player->AddFrame(AnimationFrame(animation, AnimationFrame::Loop, 0.0, 1.0));
    return player;
}

// A lantern on an iron arm by a door, on the wall at x = wallX (facing the street at
// `side` -1 west, +1 east) and height y, with its glow.
void Lantern(SceneNode& parent, MeshBuilder& mesh, const char* name, float wallX, int side, float z, Texture* glow)
{
    const float out = -float(side); // towards the street
    const float y = BoardwalkHeight + 2.55f;
    const Vector3 lamp(wallX + out * 0.32f, y, z);
    Bar(mesh, "iron.jpg", Vector3(wallX, y + 0.3f, z), lamp + Vector3(0, 0.3f, 0), 0.035f, MeshBuilder::White);
    Bar(mesh, "iron.jpg", lamp + Vector3(0, 0.3f, 0), lamp + Vector3(0, 0.18f, 0), 0.025f, MeshBuilder::White);
    Block(mesh, "iron.jpg", lamp + Vector3(-0.1f, 0.12f, -0.1f), lamp + Vector3(0.1f, 0.18f, 0.1f), 0.5f,
          MeshBuilder::White);
    // The glass, lit from inside: the white middle of the glow's picture on four sides.
    const Vector2 lit[4] = { { 0.47f, 0.53f }, { 0.53f, 0.53f }, { 0.53f, 0.47f }, { 0.47f, 0.47f } };
    const float g = 0.08f, low = -0.14f, high = 0.12f;
    const Vector3 around[4] = { { -g, 0, -g }, { g, 0, -g }, { g, 0, g }, { -g, 0, g } };
    for (int i = 0; i < 4; ++i) {
        const Vector3 a = lamp + around[i], b = lamp + around[(i + 1) % 4];
        const Vector3 pane[4] = { a + Vector3(0, low, 0), b + Vector3(0, low, 0), b + Vector3(0, high, 0),
                                  a + Vector3(0, high, 0) };
        mesh.Face("glow.tga", pane, lit, Rgb(255, 222, 160), 1.0f);
    }
    Block(mesh, "iron.jpg", lamp + Vector3(-0.1f, -0.18f, -0.1f), lamp + Vector3(0.1f, -0.14f, 0.1f), 0.5f,
          MeshBuilder::White);
    Flare* flare = new Flare(String(name));
    flare->localTransform = At(lamp.x, lamp.y, lamp.z);
    flare->color = Color(1.0f, 0.76f, 0.42f, 0.85f);
    flare->SetSize(1.1f);
    flare->SetEffect(Sprites(name, glow, true));
    SceneAuthoring::AttachChild(parent, flare);
}

// The saloon's sign, lit from above by a lamp whose light stutters now and then: a pool
// of warm light on the board, its colour keyed over a loop of seven seconds.
void SaloonSignLight(SceneNode& parent, MeshBuilder& mesh, Texture* glow)
{
    const Plot* saloon = nullptr;
    for (const Plot& plot : Plots)
        if (std::string(plot.name) == "Saloon")
            saloon = &plot;
    if (!saloon)
        return;
    const float x = -BoardwalkOuter + 0.12f, middle = saloon->zSouth + saloon->length / 2, y = saloon->height + 0.9f;
    // The lamp on its arm over the sign's middle.
    const Vector3 lamp(x + 0.45f, y + 1.05f, middle);
    Bar(mesh, "iron.jpg", Vector3(x - 0.1f, y + 1.2f, middle), lamp + Vector3(0, 0.12f, 0), 0.04f, MeshBuilder::White);
    Block(mesh, "iron.jpg", lamp + Vector3(-0.12f, 0.0f, -0.2f), lamp + Vector3(0.12f, 0.14f, 0.2f), 0.5f,
          MeshBuilder::White);
    Flare* flare = new Flare(String("Saloon Sign Lamp"));
    flare->localTransform = At(lamp.x, lamp.y - 0.05f, lamp.z);
    flare->color = Color(1.0f, 0.8f, 0.5f, 0.5f);
    flare->SetSize(0.7f);
    flare->SetEffect(Sprites("Saloon Sign Lamp", glow, true));
    SceneAuthoring::AttachChild(parent, flare);

    // The pool of light on the board, a little in front of it.
    const float half = 3.4f, low = y - 0.9f, high = y + 0.9f;
    const Vector3 corners[4] = { { x + 0.02f, low, middle + half }, { x + 0.02f, low, middle - half },
                                 { x + 0.02f, high, middle - half }, { x + 0.02f, high, middle + half } };
    TextureEffect* light = Textured("Saloon Sign Light", glow, Color(1.0f, 0.78f, 0.45f, 0.45f));
    light->blended = true;
    light->sourceBlend = BlendSourceAlpha;
    light->destinationBlend = BlendOne;
    light->RefreshPasses();
    Triangles* pool = Quad("Saloon Sign Light", corners, 1, 1, light);
    SceneAuthoring::AttachChild(parent, pool);

    // Steady, with a stutter now and then: the seconds of each key and the light's level.
    const struct {
        double seconds;
        float level;
    } levels[] = { { 0.0, 1.0f },  { 2.1, 1.0f },  { 2.15, 0.25f }, { 2.25, 0.9f }, { 2.32, 0.2f }, { 2.5, 1.0f },
                   { 4.6, 0.95f }, { 4.7, 0.55f }, { 4.9, 1.0f },   { 6.2, 1.0f },  { 6.25, 0.3f }, { 6.4, 1.0f },
                   { 7.0, 1.0f } };
    std::vector<ColourKey> flicker;
    for (const auto& key : levels)
        flicker.push_back({ key.seconds, Color(key.level, 0.78f * key.level, 0.45f * key.level, 0.45f) });
    light->AttachController(LoopingColours("Saloon Sign Flicker", 7.0, flicker));
}

// The lanterns by the doors of the saloon, the hotel, the sheriff's office, the store,
// the telegraph office and the doctor's.
void Lanterns(SceneNode& parent, MeshBuilder& mesh, Texture* glow)
{
    const float east = BoardwalkOuter, west = -BoardwalkOuter;
    const struct {
        const char* name;
        float wallX;
        int side;
        float z;
    } lamps[] = {
        { "Lantern Saloon South", west, -1, SaloonDoors.z - 1.35f },
        { "Lantern Saloon North", west, -1, SaloonDoors.z + 1.35f },
        { "Lantern Hotel South", east, 1, -43.3f },
        { "Lantern Hotel North", east, 1, -40.7f },
        { "Lantern Sheriff", east, 1, -29.1f },
        { "Lantern General Store", west, -1, -26.8f },
        { "Lantern Telegraph", east, 1, -10.9f },
        { "Lantern Doctor", east, 1, 30.7f },
    };
    for (const auto& lamp : lamps)
        Lantern(parent, mesh, lamp.name, lamp.wallX, lamp.side, lamp.z, glow);
}

// The sky's tint: the late afternoon most of the time, deepening towards dusk for a
// minute in every five and brightening again.
void Dusk(SceneNode& root)
{
    Object* found = root.GetObjectByName(String("Sky Dome"));
    if (!found || !found->IsKindOf(Triangles::TYPE))
        return;
    GeometryNodeEffect* effect = static_cast<Triangles*>(found)->GetEffect();
    if (!effect || !effect->IsKindOf(ColorEffect::TYPE))
        return;
    const Color day = static_cast<ColorEffect*>(effect)->color;
    const Color dusk(0.58f, 0.5f, 0.6f, 1.0f);
    // The dusk's share at each key, over a cycle of 300 s.
    const struct {
        double seconds;
        float dusk;
    } shares[] = { { 0.0, 0.0f }, { 200.0, 0.0f }, { 230.0, 1.0f }, { 270.0, 1.0f }, { 300.0, 0.0f } };
    std::vector<ColourKey> tint;
    for (const auto& key : shares) {
        const float k = key.dusk;
        tint.push_back({ key.seconds, Color(day.r + (dusk.r - day.r) * k, day.g + (dusk.g - day.g) * k,
                                            day.b + (dusk.b - day.b) * k, day.a + (dusk.a - day.a) * k) });
    }
    effect->AttachController(LoopingColours("Sky At Dusk", 300.0, tint));
}

} // namespace

void BuildAirFixtures(SceneNode& street, MeshBuilder& mesh, const Materials& materials)
{
    Texture* glow = materials.Get("glow.tga");
    Lanterns(street, mesh, glow);
    SaloonSignLight(street, mesh, glow);
    // Stovepipes for the stoves that smoke: the hotel's kitchen, the doctor's, the barber's.
    for (const Vector3& top : StovepipeTops)
        mesh.Cylinder("iron.jpg", top - Vector3(0, 2.1f, 0), 0.13f, 0.13f, 2.1f, 8, 1.0f, Rgb(120, 112, 104));
}

void BuildAir(SceneNode& root, const Materials& materials)
{
    SceneNode* air = Group(root, "Air", At(0, 0, 0));
    Texture* puff = materials.Get("puff.tga");
    Smoke(*air, "Smoke Forge", ForgeChimneyTop, true, puff);
    const char* names[] = { "Smoke Hotel Kitchen", "Smoke Doctor", "Smoke Barber" };
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        Smoke(*air, names[i], StovepipeTops[i] + Vector3(0, 0.1f, 0), false, puff);
    Sparks(*air, materials.Get("glow.tga"));
    StreetDust(*air, puff);
    Dusk(root);
}

} // namespace Town

} // namespace Vorn
