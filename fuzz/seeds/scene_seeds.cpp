// Writes the starting corpus of the scene fuzz target into a folder: sound scenes of every
// kind of node saved by the engine's stream, and hand-framed records that a sound save
// never makes (loops of ownership, references of the wrong class, hostile counts,
// non-finite numbers, unknown bound types), and animated scenes sound and damaged (tracks,
// aimed cameras and lights, the screensaver's camera sets, clock hands, flares, texture and
// colour animation of effects, skinned meshes and skeletons).
//   fuzz_scene_seeds DIR
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "engine/animation/AnimationFrame.h"
#include "engine/audio/SoundNode.h"
#include "engine/audio/SoundNode2.h"
#include "engine/animation/CameraSet.h"
#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/animation/ColorAnimation.h"
#include "engine/animation/ColorAnimationController.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/NodeKeyframe.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/animation/SkeletonAnimationController.h"
#include "engine/animation/SkinController.h"
#include "engine/animation/TargetCameraController.h"
#include "engine/animation/TargetLightController.h"
#include "engine/animation/TextureAnimation.h"
#include "engine/animation/TextureAnimationController.h"
#include "engine/animation/CloudsEffect.h"
#include "engine/animation/NoiseTextureController.h"
#include "engine/animation/NormalmapTextureController.h"
#include "engine/animation/RenderCubeTextureController.h"
#include "engine/animation/ReflectiveQuietFlatWaterEffect.h"
#include "engine/animation/RenderScreenspaceReflectTextureController.h"
#include "engine/animation/RenderShadowmapEffectController.h"
#include "engine/animation/ShadowmapEffect.h"
#include "engine/core/Engine.h"
#include "engine/core/Stream.h"
#include "engine/particles/GenParticlesAnimation.h"
#include "engine/particles/GenParticlesAnimationController.h"
#include "engine/particles/IntervalParticleSystemController.h"
#include "engine/particles/NodeParticleSystem.h"
#include "engine/particles/SpriteParticleSystem.h"
#include "engine/particles/TrianglesEmitter.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/GlossReflectiveCubeTextureEffect.h"
#include "engine/render/GlossmapTextureEffect.h"
#include "engine/render/LightmapTextureEffect.h"
#include "engine/render/NormalmapLightmapTextureEffect.h"
#include "engine/render/NormalmapTextureEffect.h"
#include "engine/render/ParallaxTextureEffect.h"
#include "engine/render/ReflectiveCubeTextureEffect.h"
#include "engine/render/Texture1DLEffect.h"
#include "engine/render/GlossmapTexture1DLEffect.h"
#include "engine/render/LightmapTexture1DLEffect.h"
#include "engine/render/NormalmapLightmapTexture1DLEffect.h"
#include "engine/render/NormalmapTexture1DLEffect.h"
#include "engine/render/ParallaxTexture1DLEffect.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/render/SpriteEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Image.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/FPCamera.h"
#include "engine/scene/Flare.h"
#include "engine/scene/Light.h"
#include "engine/scene/Points.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tests/support/SampleClasses.h"

using namespace Vorn;

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

Transform At(float x, float y, float z)
{
    return Transform(Vector3(x, y, z), Quaternion(), Vector3(1, 1, 1));
}

Triangles* Mesh(const char* name, float size, bool withEffect)
{
    Triangles* mesh = new Triangles(String(name));
    mesh->SetVertices(new Vector3Buffer(4, new Vector3[4]{ { 0, 0, 0 }, { size, 0, 0 }, { size, size, 0 }, { 0, size, 0 } }));
    mesh->SetIndices(new IntBuffer(6, new int32_t[6]{ 0, 1, 2, 0, 2, 3 }));
    mesh->UpdateModelState(true, false);
    if (withEffect)
        mesh->SetEffect(new SampleGeometryEffect(String("Look"), 2));
    return mesh;
}

SceneNode* Nested(int depth)
{
    SceneNode* node = new SceneNode(String("Level"));
    node->localTransform = At(1, 0, 2);
    if (depth > 0) {
        SceneAuthoring::AttachChild(*node, Nested(depth - 1));
        SceneAuthoring::AttachChild(*node, Nested(depth - 1));
    } else {
        SceneAuthoring::AttachChild(*node, Mesh("Leaf", 1, true));
    }
    return node;
}

Object* NestedNodes() { return Nested(3); }

// Saved as a texture effect whose coordinate set is past the eight, as only a damaged
// file holds it.
struct UnclampedTextureEffect : TextureEffect {
    explicit UnclampedTextureEffect(const String& effectName) : TextureEffect(effectName) { textureCoordinateSet = 99; }
};

// Colour and texture effects with every option on; `damaged` stores values no device takes
// (an unknown blend code, a coordinate set beyond the eight, an alpha reference past 255).
Object* Effects(bool damaged)
{
    SceneNode* root = new SceneNode(String("Root"));
    Triangles* plain = Mesh("Sign", 2, false);
    ColorEffect* color = new ColorEffect(String("Paint"));
    color->color = Color(0.8f, 0.4f, 0.2f, 1);
    color->SetFogEnabled(true);
    color->SetWindEnabled(true);
    color->sourceBlend = damaged ? 77 : BlendOne;
    color->alphaReference = damaged ? 4000 : 128;
    plain->SetEffect(color);
    SceneAuthoring::AttachChild(*root, plain);
    Triangles* textured = Mesh("Poster", 3, false);
    textured->SetTextureCoordinates(2, new Vector2Buffer(4));
    TextureEffect* texture = damaged ? new UnclampedTextureEffect(String("Print")) : new TextureEffect(String("Print"));
    texture->SetTexture(new Texture(String("Textures\\poster.jpg"), new Image(String("poster"), PixelRgb, 2, 2)));
    if (!damaged)
        texture->SetTextureCoordinateSet(2);
    texture->blended = true;
    textured->SetEffect(texture);
    SceneAuthoring::AttachChild(*root, textured);
    return root;
}

// Saved with a lightmap coordinate set that is negative and a glossmap set past the
// eight, as only a damaged file holds them.
struct UnclampedLightmapEffect : LightmapTextureEffect {
    explicit UnclampedLightmapEffect(const String& effectName) : LightmapTextureEffect(effectName)
    {
        lightmapCoordinateSet = -7;
    }
};
struct UnclampedGlossReflectiveEffect : GlossReflectiveCubeTextureEffect {
    explicit UnclampedGlossReflectiveEffect(const String& effectName) : GlossReflectiveCubeTextureEffect(effectName)
    {
        glossmapCoordinateSet = 1000;
    }
};

Texture* SmallTexture(const char* name)
{
    return new Texture(String(name), new Image(String(name), PixelRgb, 2, 2));
}

// A mesh with positions, normals and two coordinate sets under the effect.
void AddMaterialMesh(SceneNode& root, const char* name, float size, GeometryNodeEffect* effect)
{
    Triangles* mesh = Mesh(name, size, false);
    mesh->SetTextureCoordinates(0, new Vector2Buffer(4));
    mesh->SetTextureCoordinates(1, new Vector2Buffer(4));
    mesh->SetEffect(effect);
    SceneAuthoring::AttachChild(root, mesh);
}

// Every material effect over its own mesh; `damaged` stores coordinate sets out of range,
// leaves the maps out, gives the reflection a flat texture for a cube and parallax values
// that are no number.
Object* Materials(bool damaged)
{
    SceneNode* root = new SceneNode(String("Root"));
    LightmapTextureEffect* lit = damaged ? new UnclampedLightmapEffect(String("Store Light")) : new LightmapTextureEffect(String("Store Light"));
    lit->SetTexture(SmallTexture("Textures\\planks.jpg"));
    if (!damaged) {
        lit->SetLightmap(SmallTexture("Lightmaps\\store.tga"));
        lit->SetLightmapCoordinateSet(1);
    }
    lit->SetWindEnabled(damaged);
    AddMaterialMesh(*root, "Store Wall", 4, lit);

    NormalmapTextureEffect* bumps = new NormalmapTextureEffect(String("Bumps"));
    bumps->SetNormalmap(damaged ? nullptr : SmallTexture("Textures\\bumps.tga"));
    bumps->SetNormalmapCoordinateSet(1);
    AddMaterialMesh(*root, "Rock", 2, bumps);

    GlossmapTextureEffect* shine = new GlossmapTextureEffect(String("Shine"));
    shine->SetGlossmap(SmallTexture("Textures\\shine.tga"));
    AddMaterialMesh(*root, "Bottle", 1, shine);

    ParallaxTextureEffect* relief = new ParallaxTextureEffect(String("Relief"));
    relief->SetNormalmap(SmallTexture("Textures\\relief.tga"));
    relief->parallaxScale = damaged ? nan : 0.04f;
    relief->parallaxBias = damaged ? -inf : 0.02f;
    AddMaterialMesh(*root, "Bricks", 3, relief);

    NormalmapLightmapTextureEffect* both = new NormalmapLightmapTextureEffect(String("Lit Bumps"));
    both->SetLightmap(SmallTexture("Lightmaps\\bank.tga"));
    both->SetNormalmap(SmallTexture("Textures\\stone.tga"));
    both->SetNormalmapCoordinateSet(damaged ? 0 : 1);
    AddMaterialMesh(*root, "Bank Wall", 4, both);

    ReflectiveCubeTextureEffect* mirror = new ReflectiveCubeTextureEffect(String("Window"));
    mirror->SetCubeTexture(damaged ? static_cast<BaseTexture*>(SmallTexture("Textures\\flat.tga"))
                                   : new CubeTexture(String("Textures\\sky.cube")));
    mirror->SetWindEnabled(true);
    AddMaterialMesh(*root, "Window Pane", 1, mirror);

    GlossReflectiveCubeTextureEffect* trough = damaged ? new UnclampedGlossReflectiveEffect(String("Trough"))
                                                       : new GlossReflectiveCubeTextureEffect(String("Trough"));
    trough->SetCubeTexture(new CubeTexture(String("Textures\\sky.cube")));
    trough->SetGlossmap(SmallTexture("Textures\\wet.tga"));
    AddMaterialMesh(*root, "Trough Water", 2, trough);

    // A lit sign: the light is a node of the scene that the effect refers to.
    Light* sun = new Light(LightDirectional, String("Sun"));
    sun->diffuse = Color(1, 0.9f, 0.7f, 1);
    SceneAuthoring::AttachChild(*root, sun);
    Texture1DLEffect* paint = new Texture1DLEffect(String("Lit Paint"));
    paint->SetTexture(SmallTexture("Textures\\sign.tga"));
    paint->SetLight(damaged ? nullptr : sun);
    paint->specularPower = damaged ? nan : 8;
    AddMaterialMesh(*root, "Sign Board", 2, paint);
    return root;
}

// Saved with a camera where the link to its light belongs, as only a damaged file holds it.
struct CameraLitParallaxEffect : ParallaxTexture1DLEffect {
    CameraLitParallaxEffect(const String& effectName, Camera* stranger)
        : ParallaxTexture1DLEffect(effectName), camera(stranger)
    {
    }
    int Save(Stream& stream) override
    {
        if (ParallaxTextureEffect::Save(stream) != 0)
            return 1;
        return stream.WriteObject(camera.Get());
    }
    Pointer<Camera> camera;
};

// The five lit material effects over their own meshes, lit by one sun; `damaged` leaves
// the lights out or gives one effect a camera for its light, asks for the normal map's
// tangents from a coordinate set the mesh does not have, and stores colours and parallax
// values that are no number.
Object* LitMaterials(bool damaged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SceneNode* root = new SceneNode(String("Root"));
    Light* sun = new Light(LightDirectional, String("Sun"));
    sun->diffuse = Color(1, 0.95f, 0.8f, 1);
    sun->specular = Color(0.5f, 0.5f, 0.5f, 1);
    SceneAuthoring::AttachChild(*root, sun);

    NormalmapTexture1DLEffect* stone = new NormalmapTexture1DLEffect(String("Lit Stone"));
    stone->SetTexture(SmallTexture("Textures\\stone.jpg"));
    stone->SetNormalmap(SmallTexture("Textures\\stone_n.tga"));
    stone->SetNormalmapCoordinateSet(damaged ? 6 : 1);
    stone->SetLight(sun);
    stone->SetWindEnabled(true);
    AddMaterialMesh(*root, "Well", 2, stone);

    LightmapTexture1DLEffect* planks = new LightmapTexture1DLEffect(String("Lit Planks"));
    planks->SetTexture(SmallTexture("Textures\\planks.jpg"));
    planks->SetLightmap(SmallTexture("Lightmaps\\porch.tga"));
    planks->SetLightmapCoordinateSet(1);
    planks->SetLight(damaged ? nullptr : sun);
    planks->materialEmissive = damaged ? Color(nan, 0, 0, 1) : Color(0.05f, 0.05f, 0.05f, 1);
    AddMaterialMesh(*root, "Porch", 4, planks);

    NormalmapLightmapTexture1DLEffect* bank = new NormalmapLightmapTexture1DLEffect(String("Lit Bank"));
    bank->SetTexture(SmallTexture("Textures\\brick.jpg"));
    bank->SetLightmap(SmallTexture("Lightmaps\\bank.tga"));
    bank->SetNormalmap(damaged ? nullptr : SmallTexture("Textures\\brick_n.tga"));
    bank->SetLightmapCoordinateSet(1);
    bank->SetLight(sun);
    AddMaterialMesh(*root, "Bank Front", 4, bank);

    GlossmapTexture1DLEffect* bottle = new GlossmapTexture1DLEffect(String("Lit Bottle"));
    bottle->SetTexture(SmallTexture("Textures\\glass.tga"));
    bottle->SetGlossmap(SmallTexture("Textures\\glass_g.tga"));
    bottle->SetLight(sun);
    bottle->specularPower = damaged ? nan : 24;
    AddMaterialMesh(*root, "Bottle", 1, bottle);

    ParallaxTexture1DLEffect* relief =
        damaged ? new CameraLitParallaxEffect(String("Lit Relief"), new Camera(String("Stray")))
                : new ParallaxTexture1DLEffect(String("Lit Relief"));
    relief->SetTexture(SmallTexture("Textures\\cobbles.jpg"));
    relief->SetNormalmap(SmallTexture("Textures\\cobbles_h.tga"));
    relief->parallaxScale = damaged ? nan : 0.04f;
    relief->parallaxBias = 0.02f;
    relief->SetLight(sun);
    AddMaterialMesh(*root, "Street", 3, relief);
    return root;
}

// The old film over a mesh, with both noise pictures, and the plain sepia and band below it.
Object* FilmLook()
{
    SceneNode* root = new SceneNode(String("Root"));
    SepiaFilmPostRenderEffect* film = new SepiaFilmPostRenderEffect(String("Old Film"));
    film->film = true;
    film->sepiaPower = 0.3f;
    film->SetLineTexture(new Texture(String("Vorn_linenoisemap.tga"), new Image(String("line"), PixelRgba, 2, 4)));
    film->SetGrainTexture(new Texture(String("Vorn_grainnoisemap.tga")));
    root->AttachEffect(film);
    SceneNode* inner = new SceneNode(String("Inner"));
    SepiaPostRenderEffect* sepia = new SepiaPostRenderEffect(String("Sepia"));
    sepia->sepiaPower = 2.5f;
    inner->AttachEffect(sepia);
    inner->AttachEffect(new PostRenderEffect(String("Band")));
    SceneAuthoring::AttachChild(*inner, Mesh("Wall", 4, true));
    SceneAuthoring::AttachChild(*root, inner);
    return root;
}

Object* MeshAndCamera()
{
    SceneNode* root = new SceneNode(String("Root"));
    root->AttachEffect(new SampleSceneEffect(String("Wrap"), 2));
    Triangles* mesh = Mesh("Wall", 4, true);
    mesh->localTransform = At(0, 0, 10);
    mesh->GetEffect()->blended = true;
    SceneAuthoring::AttachChild(*root, mesh);
    SceneAuthoring::AttachChild(*root, Mesh("Floor", 2, true));
    Camera* camera = new Camera(String("Camera01"));
    camera->SetFarDistance(100);
    SceneAuthoring::AttachChild(*root, camera);
    return root;
}

Triangles* ColoredMesh(const char* name, std::initializer_list<Vector3> corners, std::initializer_list<int32_t> order,
                       GeometryNodeEffect* effect)
{
    Triangles* mesh = new Triangles(String(name));
    mesh->SetVertices(new Vector3Buffer(int32_t(corners.size()), new Vector3[corners.size()]));
    std::copy(corners.begin(), corners.end(), static_cast<Vector3Buffer*>(mesh->vertices.Get())->GetElements());
    mesh->SetIndices(new IntBuffer(int32_t(order.size()), new int32_t[order.size()]));
    std::copy(order.begin(), order.end(), mesh->indices->GetElements());
    mesh->UpdateModelState(true, false);
    mesh->SetEffect(effect);
    mesh->localTransform = At(0, 0, 10);
    return mesh;
}

// Two meshes of different sizes that share one colour effect (the one that took it last
// has more vertices), and a mesh whose indices name vertices it does not have; all in
// front of the default camera.
Object* SharedEffectAndBadIndices()
{
    SceneNode* root = new SceneNode(String("Clock"));
    ColorEffect* shared = new ColorEffect(String("Hands"));
    SceneAuthoring::AttachChild(*root, ColoredMesh("Hour", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, { 0, 1, 2 }, shared));
    SceneAuthoring::AttachChild(
        *root, ColoredMesh("Minute", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, { 1, 2, 0 } }, { 0, 2, 3, 0, 3, 1 }, shared));
    SceneAuthoring::AttachChild(*root, ColoredMesh("Torn", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } },
                                                   { 0, 1, 2, 2, 1, 7, -3, 0, 1 }, new ColorEffect(String("Cloth"))));
    return root;
}

Object* Lights()
{
    SceneNode* root = new SceneNode(String("Lights"));
    for (int32_t type = LightWorldDirectional; type <= LightSpot + 1; ++type) {
        Light* light = new Light(type, String("Light"));
        light->diffuse = Color(1, 0.5f, 0.25f, 1);
        light->attenuate = type == LightPoint;
        light->localTransform = At(float(type), 3, 0);
        SceneAuthoring::AttachChild(*root, light);
    }
    return root;
}

// Sound sources whose files are missing, with stored volumes far outside 0-100 as shipped
// scenes hold them, one of each timing kind, one without a second sound.
Object* Sounds()
{
    SceneNode* root = new SceneNode(String("Sounds"));
    const int32_t volumes[] = { 197010, 1179651, -40, 100 };
    for (int32_t i = 0; i < 4; ++i) {
        SoundNode* sound = new SoundNode(String("Sound"));
        sound->soundFile = String(i == 3 ? "" : "Sounds/Missing.ogg");
        sound->SetLooping(i == 0);
        sound->SetRate(float(i));
        sound->positional = i % 2 == 1;
        sound->playing = i != 2;
        sound->SetVolume(volumes[i]);
        sound->SetMinDistance(i == 1 ? 3.4028235e38f : 2.0f);
        sound->localTransform = At(float(i), 0, 0);
        SceneAuthoring::AttachChild(*root, sound);
    }
    SoundNode2* pair = new SoundNode2(String("Dogs"));
    pair->soundFileA = String("Sounds/DogA.ogg");
    pair->SetTiming(3.0f, 1.0f);
    pair->SetVolume(-2147483647 - 1);
    pair->positional = true;
    SceneAuthoring::AttachChild(*root, pair);
    return root;
}

Object* WalkingCamera()
{
    SceneNode* root = new SceneNode(String("Root"));
    FPCamera* camera = new FPCamera(String("Walker"));
    camera->fpFlag = true;
    camera->SetFieldOfView(1.2f);
    SceneAuthoring::AttachChild(*root, camera);
    SceneAuthoring::AttachChild(*root, Mesh("Ground", 8, true));
    return root;
}

Object* NonFinite()
{
    SceneNode* root = new SceneNode(String("Root"));
    root->localTransform = Transform(Vector3(nan, 0, inf), Quaternion(nan, 0, 0, 1), Vector3(1, -inf, 1));
    Triangles* mesh = Mesh("Bad", 1, true);
    mesh->SetVertices(new Vector3Buffer(3, new Vector3[3]{ { nan, 0, 0 }, { inf, 0, 0 }, { 0, -inf, 0 } }));
    mesh->UpdateModelBound();
    SceneAuthoring::AttachChild(*root, mesh);
    Camera* camera = new Camera(String("Odd"));
    camera->SetFieldOfView(nan);
    camera->SetNearDistance(inf);
    camera->SetFarDistance(0);
    SceneAuthoring::AttachChild(*root, camera);
    return root;
}

struct Key {
    double time;
    float x, y, z;
    float angle; // about y
};

NodeAnimation* Keys(const char* name, std::initializer_list<Key> keys)
{
    NodeAnimation* animation = new NodeAnimation(String(name));
    for (const Key& key : keys) {
        const Quaternion turn(0, std::sin(key.angle / 2), 0, std::cos(key.angle / 2));
        animation->AddKeyframe(new NodeKeyframe(key.time, Vector3(key.x, key.y, key.z), turn, Vector3(1, 1, 1)));
    }
    return animation;
}

// A track of two animations whose frames overlap in [0.4, 0.6], where they cross-fade.
NodeAnimationController* Walk(double period)
{
    NodeAnimationController* walk = new NodeAnimationController(String("Walk"));
    NodeAnimation* stride = Keys("Stride", { { 0, 0, 0, 0, 0 }, { 0.5, 4, 0, 0, 0.5f }, { 0.75, 4, 0, 4, 1.5f } });
    NodeAnimation* back = Keys("Back", { { 0, 4, 0, 4, 3 }, { 0.5, 0, 1, 0, 0 } });
    walk->SetTrackPeriod(period);
    walk->AddAnimation(stride);
    walk->AddAnimation(back);
    walk->AddFrame(AnimationFrame(stride, AnimationFrame::Loop, 0.0, 0.6, 2.0));
    walk->AddFrame(AnimationFrame(back, AnimationFrame::PingPong, 0.4, 1.0, 1.0, 0.25));
    return walk;
}

SceneNode* Walker(double period)
{
    SceneNode* walker = new SceneNode(String("Walker"));
    walker->AttachController(Walk(period));
    SceneAuthoring::AttachChild(*walker, Mesh("Body", 1, false));
    return walker;
}

Object* AnimatedNode()
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneAuthoring::AttachChild(*root, Walker(4.0));
    SceneAuthoring::AttachChild(*root, new Camera(String("Camera01")));
    return root;
}

// A camera and a spot light aimed at a walking node.
Object* AimedAtNode()
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneNode* walker = Walker(3.0);
    SceneAuthoring::AttachChild(*root, walker);
    Camera* camera = new Camera(String("Follow"));
    camera->localTransform = At(0, 3, -10);
    TargetCameraController* aim = new TargetCameraController(String("Aim"));
    aim->SetTarget(walker);
    camera->AttachController(aim);
    SceneAuthoring::AttachChild(*root, camera);
    Light* spot = new Light(LightSpot, String("Spot"));
    spot->localTransform = At(5, 8, 0);
    TargetLightController* follow = new TargetLightController(String("Follow"));
    follow->SetTarget(walker);
    spot->AttachController(follow);
    SceneAuthoring::AttachChild(*root, spot);
    return root;
}

// A tour of three shots over two cameras, one of them moved by its own track and aimed
// at a walker.
Object* Tour()
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneNode* walker = Walker(6.0);
    SceneAuthoring::AttachChild(*root, walker);
    Camera* moving = new Camera(String("Moving"));
    moving->AttachController(Walk(5.0));
    TargetCameraController* aim = new TargetCameraController(String("Aim"));
    aim->SetTarget(walker);
    moving->AttachController(aim);
    SceneAuthoring::AttachChild(*root, moving);
    Camera* still = new Camera(String("Still"));
    still->localTransform = At(10, 2, 0);
    SceneAuthoring::AttachChild(*root, still);
    ScreensaverController* tour = new ScreensaverController(String("Tour"));
    tour->AddSet(CameraSet(moving, 0.5, 8.0));
    tour->AddSet(CameraSet(still, 0.0, 0.02));
    tour->AddSet(CameraSet(moving, 1.0, 4.0));
    root->AttachController(tour);
    return root;
}

Object* Clock()
{
    SceneNode* root = new SceneNode(String("Clock"));
    SceneNode* hour = new SceneNode(String("Hour"));
    hour->AttachController(new ClockHourController(String("HourHand")));
    SceneAuthoring::AttachChild(*root, hour);
    SceneNode* minute = new SceneNode(String("Minute"));
    minute->AttachController(new ClockMinuteController(String("MinuteHand")));
    SceneAuthoring::AttachChild(*root, minute);
    return root;
}

// A walker whose track is damaged by the function given.
template <class Damage>
Object* DamagedWalker(Damage damage)
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneNode* walker = Walker(4.0);
    damage(*static_cast<NodeAnimationController*>(walker->GetController(0).Get()));
    SceneAuthoring::AttachChild(*root, walker);
    return root;
}

Object* FrameWithoutLength()
{
    return DamagedWalker([](NodeAnimationController& walk) {
        walk.AddFrame(AnimationFrame(walk.GetAnimation(0), AnimationFrame::Once, 0.5, 0.5));
        walk.AddFrame(AnimationFrame(walk.GetAnimation(1), 9, 0.5, 0.5, 3.0));
    });
}

Object* ZeroPeriod()
{
    return DamagedWalker([](NodeAnimationController& walk) { walk.SetTrackPeriod(0.0); });
}

Object* NegativeAndNaNTimes()
{
    SceneNode* root = new SceneNode(String("Root"));
    for (double period : { -2.0, double(nan), -double(inf), 1e-300 }) {
        SceneNode* walker = Walker(period);
        NodeAnimationController& walk = *static_cast<NodeAnimationController*>(walker->GetController(0).Get());
        walk.AddFrame(AnimationFrame(walk.GetAnimation(0), AnimationFrame::Loop, -1.0, double(nan), double(nan)));
        walk.AddFrame(AnimationFrame(walk.GetAnimation(1), AnimationFrame::PingPong, double(nan), 0.7, -3.0, double(inf)));
        walk.AddFrame(AnimationFrame(nullptr, AnimationFrame::Loop, 0.0, 1.0));
        SceneAuthoring::AttachChild(*root, walker);
    }
    return root;
}

// Keys out of order, before 0 and past 1, with NaN times and NaN or huge values.
Object* UnsortedKeys()
{
    SceneNode* root = new SceneNode(String("Root"));
    NodeAnimationController* walk = new NodeAnimationController(String("Shuffled"));
    NodeAnimation* keys = Keys("Keys", { { 0.9, 1, 0, 0, 0 }, { 0.1, 0, 2, 0, 1 }, { 0.5, 0, 0, 3, 2 },
                                         { double(nan), 1, 1, 1, 0 }, { -3, 0, 0, 0, 0 }, { 7, 2, 2, 2, 2 },
                                         { 0.3, nan, 0, 0, nan }, { 0.6, 3e38f, -3e38f, 0, 0 } });
    walk->SetTrackPeriod(2.0);
    walk->AddAnimation(keys);
    walk->AddFrame(AnimationFrame(keys, AnimationFrame::Loop, 0.0, 1.0, 3.0));
    walk->AddFrame(AnimationFrame(Keys("One", { { 0.5, 1, 1, 1, 1 } }), AnimationFrame::Once, 0.2, 0.9));
    root->AttachController(walk);
    SceneAuthoring::AttachChild(*root, Mesh("Body", 1, false));
    return root;
}

// Cameras whose target is straight above, straight below, at their own place, or
// themselves, and one aimed at a node with a NaN position.
Object* AwkwardTargets()
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneNode* ground = new SceneNode(String("Ground"));
    SceneAuthoring::AttachChild(*root, ground);
    SceneNode* odd = new SceneNode(String("Odd"));
    odd->localTransform = At(nan, 0, 0);
    SceneAuthoring::AttachChild(*root, odd);
    const struct {
        float y;
        Node* target;
    } cameras[] = { { 10, ground }, { -10, ground }, { 0, ground }, { 5, nullptr }, { 1, odd } };
    for (const auto& entry : cameras) {
        Camera* camera = new Camera(String("Look"));
        camera->localTransform = At(0, entry.y, 0);
        TargetCameraController* aim = new TargetCameraController(String("Aim"));
        aim->SetTarget(entry.target ? entry.target : camera);
        camera->AttachController(aim);
        SceneAuthoring::AttachChild(*root, camera);
    }
    Light* light = new Light(LightSpot, String("Overhead"));
    light->localTransform = At(0, 20, 0);
    TargetLightController* follow = new TargetLightController(String("Down"));
    follow->SetTarget(ground);
    light->AttachController(follow);
    SceneAuthoring::AttachChild(*root, light);
    return root;
}

// A stand-in pool size that a damaged seed replaces in the saved bytes.
constexpr int32_t PoolMark = 54321;

GenParticlesAnimationController* PuffTrack()
{
    GenParticlesAnimationController* track = new GenParticlesAnimationController(String("Puffs"));
    GenParticlesAnimation* flags = new GenParticlesAnimation(String("OnOff"));
    for (int32_t i = 0; i < 4; ++i) {
        FlagKeyframe* key = new FlagKeyframe();
        key->time = i * 0.25;
        key->flag = i % 2 == 0;
        flags->AddKeyframe(key);
    }
    track->AddAnimation(flags);
    track->AddFrame(AnimationFrame(flags, AnimationFrame::Loop, 0.0, 1.0, 2.0));
    track->SetTrackPeriod(0.05);
    return track;
}

// Smoke from a chimney in bursts, sparks from a mesh's surface drawn as small meshes
// switched by a flag track, all in front of a camera.
Object* Particles()
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneAuthoring::AttachChild(*root, new Camera(String("Camera01")));
    SpriteParticleSystem* smoke = new SpriteParticleSystem(String("Smoke"));
    smoke->localTransform = At(0, 0, 10);
    smoke->SetMaxParticles(30);
    smoke->intervalBase = 0.01f;
    smoke->intervalSpread = 0.005f;
    smoke->burstCount = 4;
    smoke->burstSpread = 2;
    smoke->accelerationSpread = Vector3(0.5f, 0.5f, 0.5f);
    smoke->GetEffect()->blended = true;
    IntervalParticleSystemController* bursts = new IntervalParticleSystemController(String("Bursts"));
    bursts->period = 0.05f;
    bursts->onTime = 0.02f;
    smoke->AttachController(bursts);
    SceneAuthoring::AttachChild(*root, smoke);

    NodeParticleSystem* sparks = new NodeParticleSystem(String("Sparks"));
    sparks->SetMaxParticles(12);
    sparks->intervalBase = 0.02f;
    sparks->startSizeBase = 0.1f;
    TrianglesEmitter* surface = new TrianglesEmitter(String("Anvil"));
    surface->maxAngle = 0.5f;
    Triangles* anvil = Mesh("AnvilTop", 1, false);
    anvil->SetVertices(new Vector3Buffer(6, new Vector3[6]{ { 0, 0, 10 }, { 1, 0, 10 }, { 0, 1, 10 },
                                                            { 1, 1, 10 }, { 0, 1, 10 }, { 1, 0, 10 } }));
    surface->SetMesh(anvil);
    sparks->SetEmitter(surface);
    Triangles* spark = Mesh("Spark", 0.2f, false);
    spark->SetEffect(new ColorEffect(String("Glow")));
    sparks->SetTemplate(spark);
    sparks->AttachController(PuffTrack());
    SceneAuthoring::AttachChild(*root, sparks);
    return root;
}

std::string Saved(Object* root);

// A pool far past any limit (patched in after the save) with an interval of 0, values that
// are no number, a surface too short for its indices, a negative pool, and a template that
// is itself a node particle system.
std::string DamagedParticles()
{
    SceneNode* root = new SceneNode(String("Root"));
    SpriteParticleSystem* flood = new SpriteParticleSystem(String("Flood"));
    flood->SetMaxParticles(PoolMark);
    flood->intervalBase = 0.0f;
    flood->burstCount = 2147483647;
    flood->burstSpread = 2147483647;
    flood->speedBase = nan;
    flood->lifeSpread = inf;
    flood->startSizeBase = nan;
    static_cast<PointEmitter*>(flood->GetEmitter())->maxAngle = inf;
    SceneAuthoring::AttachChild(*root, flood);

    NodeParticleSystem* torn = new NodeParticleSystem(String("Torn"));
    torn->SetMaxParticles(8);
    torn->intervalBase = nan;
    torn->intervalSpread = inf;
    TrianglesEmitter* surface = new TrianglesEmitter(String("Short"));
    // Indices that name only its two vertices, so the index check keeps them.
    Triangles* mesh = Mesh("Short", 1, false);
    mesh->SetVertices(new Vector3Buffer(2));
    mesh->SetIndices(new IntBuffer(6, new int32_t[6]{ 0, 1, 0, 1, 0, 1 }));
    surface->SetMesh(mesh);
    torn->SetEmitter(surface);
    NodeParticleSystem* inner = new NodeParticleSystem(String("Inner"));
    inner->SetMaxParticles(4);
    Triangles* bit = Mesh("Bit", 1, false);
    bit->SetEffect(new ColorEffect(String("Tint")));
    inner->SetTemplate(bit);
    torn->SetTemplate(inner);
    IntervalParticleSystemController* zero = new IntervalParticleSystemController(String("Zero"));
    zero->period = 0.0f;
    zero->onTime = nan;
    torn->AttachController(zero);
    SceneAuthoring::AttachChild(*root, torn);

    NodeParticleSystem* negative = new NodeParticleSystem(String("Negative"));
    negative->SetMaxParticles(PoolMark);
    negative->SetEmitter(nullptr);
    SceneAuthoring::AttachChild(*root, negative);

    std::string bytes = Saved(root);
    const char* const mark = reinterpret_cast<const char*>(&PoolMark);
    const int32_t replacements[2] = { 0x7FFFFFFF, -7 };
    size_t at = 0;
    for (int32_t value : replacements) {
        at = bytes.find(std::string(mark, 4), at);
        if (at == std::string::npos)
            break;
        bytes.replace(at, 4, reinterpret_cast<const char*>(&value), 4);
    }
    return bytes;
}

Texture* Picture(const char* name)
{
    return new Texture(String(name), new Image(String(name), PixelRgba, 2, 2));
}

// Two flares in front of the camera, one blended and moved by its parent, and sparks of
// points that a sprite effect draws indexed.
Object* Flares()
{
    SceneNode* root = new SceneNode(String("Root"));
    Flare* lamp = new Flare(String("Lamp"));
    lamp->color = Color(1, 0.8f, 0.4f, 1);
    lamp->SetSize(0.5f);
    lamp->localTransform = At(0, 2, 10);
    static_cast<SpriteEffect*>(lamp->GetEffect())->SetTexture(Picture("Textures\\glow.tga"));
    SceneAuthoring::AttachChild(*root, lamp);
    SceneNode* post = new SceneNode(String("Post"));
    post->localTransform = At(3, 0, 12);
    Flare* beacon = new Flare(String("Beacon"));
    beacon->GetEffect()->blended = true;
    beacon->localTransform = At(0, 4, 0);
    SceneAuthoring::AttachChild(*post, beacon);
    SceneAuthoring::AttachChild(*root, post);
    Points* sparks = new Points(String("Sparks"));
    sparks->SetVertices(new Vector3Buffer(3, new Vector3[3]{ { 0, 0, 5 }, { 1, 0, 5 }, { 0, 1, 5 } }));
    sparks->SetColors(new ColorBuffer(3, new Color[3]{ { 1, 1, 1, 1 }, { 1, 0, 0, 1 }, { 0, 1, 0, 1 } }));
    sparks->SetPointSizes(new FloatBuffer(3, new float[3]{ 0.1f, 0.2f, 0.3f }));
    sparks->SetTextureCoordinates(0, new Vector2Buffer(3));
    sparks->SetIndices(new IntBuffer(3, new int32_t[3]{ 0, 1, 2 }));
    sparks->UpdateModelState(false, false);
    SpriteEffect* sprites = new SpriteEffect(String("Sparkle"));
    sprites->blended = true;
    sprites->SetTexture(Picture("Textures\\spark.tga"));
    sparks->SetEffect(sprites);
    SceneAuthoring::AttachChild(*root, sparks);
    SceneAuthoring::AttachChild(*root, new Camera(String("Camera01")));
    return root;
}

// A flare alone whose buffers no card draws (one vertex and no colours for the quad, a
// point size too short, coordinates of four floats), in a colour of no number; its size,
// the last field written, is made negative by the caller.
Object* DamagedFlare()
{
    Flare* flare = new Flare(String("Broken"));
    flare->color = Color(nan, 1, inf, -1);
    flare->SetVertices(new Vector3Buffer(1));
    flare->SetColors(nullptr);
    flare->SetPointSizes(new FloatBuffer(2, new float[2]{ -1, nan }));
    flare->SetTextureCoordinates(0, new Vector4Buffer(Flare::QuadVertexCount));
    flare->SetSize(3.0f);
    return flare;
}

std::string WithNegativeSize(std::string bytes)
{
    const float size = -7.5f;
    if (bytes.size() >= sizeof size)
        std::memcpy(&bytes[bytes.size() - sizeof size], &size, sizeof size);
    return bytes;
}

TextureKeyframe* TextureKey(double time, BaseTexture* texture)
{
    TextureKeyframe* key = new TextureKeyframe();
    key->time = time;
    key->texture = texture;
    return key;
}

ColorKeyframe* ColorKey(double time, const Color& color)
{
    ColorKeyframe* key = new ColorKeyframe();
    key->time = time;
    key->color = color;
    return key;
}

// A poster that flips through pages while a second track cross-fades in, and a sign whose
// paint pulses between two colours at half weight.
Object* AnimatedEffects()
{
    SceneNode* root = new SceneNode(String("Root"));
    Triangles* poster = Mesh("Poster", 2, false);
    poster->SetTextureCoordinates(0, new Vector2Buffer(4));
    TextureEffect* print = new TextureEffect(String("Print"));
    TextureAnimation* pages = new TextureAnimation(String("Pages"));
    for (int i = 0; i < 4; ++i)
        pages->AddKeyframe(TextureKey(0.25 * i, Picture(i % 2 ? "Textures\\b.tga" : "Textures\\a.tga")));
    TextureAnimation* cover = new TextureAnimation(String("Cover"));
    cover->AddKeyframe(TextureKey(0.0, Picture("Textures\\cover.tga")));
    TextureAnimationController* flip = new TextureAnimationController(String("Flip"));
    flip->SetTrackPeriod(4.0);
    flip->AddAnimation(pages);
    flip->AddAnimation(cover);
    flip->AddFrame(AnimationFrame(pages, AnimationFrame::Loop, 0.0, 0.6, 2.0));
    flip->AddFrame(AnimationFrame(cover, AnimationFrame::Once, 0.4, 1.0));
    print->AttachController(flip);
    poster->SetEffect(print);
    SceneAuthoring::AttachChild(*root, poster);
    Triangles* sign = Mesh("Sign", 1, false);
    ColorEffect* paint = new ColorEffect(String("Paint"));
    ColorAnimation* pulse = new ColorAnimation(String("Pulse"));
    pulse->AddKeyframe(ColorKey(0.0, Color(1, 0, 0, 1)));
    pulse->AddKeyframe(ColorKey(0.5, Color(0, 0, 1, 0)));
    ColorAnimationController* fade = new ColorAnimationController(String("Fade"));
    fade->SetTrackPeriod(2.0);
    fade->AddAnimation(pulse);
    fade->AddFrame(AnimationFrame(pulse, AnimationFrame::PingPong, 0.0, 1.0));
    fade->SetStageAnimation(pulse, 0, 0.5f);
    paint->AttachController(fade);
    sign->SetEffect(paint);
    SceneAuthoring::AttachChild(*root, sign);
    SceneAuthoring::AttachChild(*root, new Camera(String("Camera01")));
    return root;
}

// Clouds of noise made anew every frame, and bumps made from a height picture once, each
// on a textured quad in front of the camera.
Object* ProceduralTextures(bool damaged)
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneAuthoring::AttachChild(*root, new Camera(String("Camera01")));
    Triangles* sky = Mesh("Sky", 2, false);
    sky->SetTextureCoordinates(0, new Vector2Buffer(4));
    TextureEffect* clouds = new TextureEffect(String("Clouds"));
    Texture* noise = new Texture(String("noise"), new Image(String("noise"), damaged ? PixelAlpha : PixelRgba, 8, 8));
    NoiseTextureController* maker = new NoiseTextureController(String("Maker"));
    maker->regenerate = true;
    maker->color = damaged ? Color(inf, -inf, nan, 3e38f) : Color(1, 0.9f, 0.8f, 1);
    maker->octaves = damaged ? 0x7FFFFFFF : 3;
    maker->cover = damaged ? 0xFFFFFFFFu : 120;
    maker->sharpness = damaged ? nan : 0.9f;
    noise->AttachController(maker);
    clouds->SetTexture(noise);
    sky->SetEffect(clouds);
    SceneAuthoring::AttachChild(*root, sky);

    Triangles* wall = Mesh("Wall", 1, false);
    wall->SetTextureCoordinates(0, new Vector2Buffer(4));
    TextureEffect* stones = new TextureEffect(String("Stones"));
    Texture* bumps = new Texture(String("bumps"), new Image(String("bumps"), damaged ? PixelRgb : PixelAlpha, 4, 4));
    NormalmapTextureController* relief = new NormalmapTextureController(String("Relief"));
    relief->bumpScale = damaged ? inf : 3.0f;
    relief->heightInAlpha = !damaged;
    bumps->AttachController(relief);
    stones->SetTexture(bumps);
    wall->SetEffect(stones);
    if (damaged) {
        // Both on nodes, where they have nothing to do.
        wall->AttachController(new NoiseTextureController(String("Lost")));
        wall->AttachController(new NormalmapTextureController(String("AlsoLost")));
    }
    SceneAuthoring::AttachChild(*root, wall);
    return root;
}

// A pond that mirrors the scene above it and a brass ball that reflects a cube rendered
// around it, each drawing a list of the scene's nodes into its texture before the frame.
// Damaged: the pond's list names the pond itself (a loop of ownership the loader must
// refuse), the controllers sit on the wrong kinds of object, and the cube's centre is a
// camera.
std::string RenderedTextures(bool damaged)
{
    SceneNode* root = new SceneNode(String("Root"));
    Camera* camera = new Camera(String("Camera01"));
    SceneAuthoring::AttachChild(*root, camera);
    SceneNode* town = new SceneNode(String("Town"));
    SceneAuthoring::AttachChild(*town, Mesh("House", 3, false));
    town->GetChild(0)->localTransform = At(0, 0, 12);
    static_cast<Triangles*>(town->GetChild(0))->SetEffect(new ColorEffect(String("Paint")));
    SceneAuthoring::AttachChild(*root, town);

    Triangles* pond = Mesh("Pond", 4, false);
    pond->localTransform = At(0, -1, 10);
    pond->SetTextureCoordinates(0, new Vector2Buffer(4));
    TextureEffect* surface = new TextureEffect(String("Surface"));
    Texture* mirrored = new Texture(String("Mirrored"), new Image(String("Mirrored"), PixelRgba, 8, 4));
    RenderScreenspaceReflectTextureController* mirror = new RenderScreenspaceReflectTextureController(String("Mirror"));
    mirror->SetPlaneNode(pond);
    mirror->nodes.Add(town);
    if (damaged)
        mirror->nodes.Add(pond);
    mirrored->AttachController(mirror);
    surface->SetTexture(mirrored);
    pond->SetEffect(surface);
    SceneAuthoring::AttachChild(*root, pond);

    Triangles* ball = Mesh("Ball", 1, false);
    ball->localTransform = At(2, 0, 10);
    ball->SetTextureCoordinates(0, new Vector2Buffer(4));
    TextureEffect* brass = new TextureEffect(String("Brass"));
    CubeTexture* shine = new CubeTexture(String("Shine"), new VolumeImage(String("Shine"), PixelRgba, 4, 4, 6));
    RenderCubeTextureController* around = new RenderCubeTextureController(String("Around"));
    around->regenerate = damaged;
    around->SetCenterNode(damaged ? static_cast<Node*>(camera) : ball);
    around->nodes.Add(town);
    shine->AttachController(around);
    brass->SetTexture(shine);
    if (damaged)
        mirrored->AttachController(new RenderCubeTextureController(String("Astray")));
    ball->SetEffect(brass);
    ball->AttachController(new RenderScreenspaceReflectTextureController(String("OnANode")));
    SceneAuthoring::AttachChild(*root, ball);
    const Pointer<Object> keep(root);
    std::string bytes = Saved(root);
    // The loop written, it is opened again so that the scene can be freed here.
    mirror->nodes.Clear();
    return bytes;
}

// A pond of calm water that mirrors a house through its own reflection controller, and a
// cloud layer of noise frames over it. Damaged: drift, speed, distortion and frame rate of
// no number or out of all measure, a reflection target of no pixels, a composite texture
// with no volume and noise asked for absurd octaves.
Object* WaterAndClouds(bool damaged)
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneAuthoring::AttachChild(*root, new Camera(String("Camera01")));
    SceneNode* town = new SceneNode(String("Town"));
    SceneAuthoring::AttachChild(*town, Mesh("House", 3, false));
    town->GetChild(0)->localTransform = At(0, 0, 12);
    static_cast<Triangles*>(town->GetChild(0))->SetEffect(new ColorEffect(String("Paint")));
    SceneAuthoring::AttachChild(*root, town);

    Triangles* pond = Mesh("Pond", 4, false);
    pond->localTransform = At(0, -1, 10);
    pond->SetTextureCoordinates(0, new Vector2Buffer(4));
    pond->SetTextureCoordinates(1, new Vector2Buffer(4));
    ReflectiveQuietFlatWaterEffect* water = new ReflectiveQuietFlatWaterEffect(String("Water"));
    water->SetNormalmap(new Texture(String("Ripples"), new Image(String("Ripples"), PixelRgba, 4, 4)));
    water->SetNormalmapCoordinateSet(1);
    water->blended = true;
    water->waveScale = damaged ? Vector2(inf, -inf) : Vector2(4, 4);
    water->waveShift = damaged ? nan : 0.05f;
    water->waveSpeed = damaged ? 3e38f : 0.5f;
    water->distortion = damaged ? -3e38f : 0.02f;
    if (damaged) {
        Texture* blank = new Texture(String("Blank"), new Image(String("Blank"), PixelRgba, 0, 0));
        blank->AttachController(new RenderScreenspaceReflectTextureController(String("NoPlane")));
        water->SetReflectionTexture(blank);
    } else {
        Texture* mirrored = static_cast<Texture*>(water->GetReflectionTexture());
        auto* mirror = static_cast<RenderScreenspaceReflectTextureController*>(mirrored->GetController(0).Get());
        mirror->SetPlaneNode(pond);
        mirror->nodes.Add(town);
    }
    pond->SetEffect(water);
    SceneAuthoring::AttachChild(*root, pond);

    Triangles* sky = Mesh("Sky", 2, false);
    sky->localTransform = At(0, 30, 10);
    sky->SetTextureCoordinates(0, new Vector2Buffer(4));
    CloudsEffect* clouds = new CloudsEffect(String("Clouds"));
    clouds->blended = true;
    clouds->scrollSpeed = damaged ? Vector2(nan, inf) : Vector2(0.01f, 0.002f);
    clouds->textureScale = damaged ? Vector2(-3e38f, 0) : Vector2(2, 2);
    clouds->frameRate = damaged ? nan : 0.1f;
    if (damaged)
        clouds->SetCompositeTexture(new CompositeTexture(String("NoVolume")));
    else
        clouds->SetCompositeTexture(new CompositeTexture(String("Frames"), new VolumeImage(String("Frames"), PixelRgba, 4, 4, 3)));
    NoiseTextureController* noise = new NoiseTextureController(String("Puffs"));
    noise->octaves = damaged ? -7 : 3;
    clouds->GetCompositeTexture()->AttachController(noise);
    sky->SetEffect(clouds);
    SceneAuthoring::AttachChild(*root, sky);
    return root;
}

// The sun's shadows over a yard: a shadow-map effect on the yard's node, its controller,
// a crate as caster and the ground as receiver. Damaged: no light, a map of no texels,
// biases and colour of
// no number, and the controller on a node, where it has nothing to draw; the caster list
// naming the yard itself is a loop the loader must refuse, kept to a seed of its own.
std::string Shadows(bool damaged, bool loop = false)
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneAuthoring::AttachChild(*root, new Camera(String("Camera01")));
    SceneNode* yard = new SceneNode(String("Yard"));
    SceneAuthoring::AttachChild(*root, yard);
    Triangles* ground = Mesh("Ground", 10, false);
    ground->SetEffect(new ColorEffect(String("Dirt")));
    SceneAuthoring::AttachChild(*yard, ground);
    Triangles* crate = Mesh("Crate", 1, false);
    crate->localTransform = At(0, 1, 0);
    crate->SetEffect(new ColorEffect(String("Wood")));
    SceneAuthoring::AttachChild(*yard, crate);
    Light* sun = new Light(LightDirectional, String("Sun"));
    SceneAuthoring::AttachChild(*root, sun);
    ShadowmapEffect* shadows = new ShadowmapEffect(String("Shadows"));
    shadows->SetLight(damaged ? nullptr : sun);
    shadows->SetShadowMap(new Texture(String("Map"), new Image(String("Map"), PixelNone, damaged ? 0 : 64, damaged ? 0 : 32)));
    shadows->casters.Add(crate);
    if (loop)
        shadows->casters.Add(yard);
    shadows->perspectiveWarp = damaged;
    shadows->depthBias = damaged ? nan : 0.0005f;
    shadows->slopeScaledBias = damaged ? -inf : 2.0f;
    shadows->warpThreshold = damaged ? inf : 0.9f;
    shadows->shadowColor = damaged ? Color(nan, inf, -inf, 3e38f) : Color(0.1f, 0.08f, 0.05f, 0.5f);
    shadows->AttachController(new RenderShadowmapEffectController(String("Sun Caster")));
    yard->AttachEffect(shadows);
    if (damaged)
        crate->AttachController(new RenderShadowmapEffectController(String("Astray")));
    const Pointer<Object> keep(root);
    std::string bytes = Saved(root);
    // The loop written, it is opened again so that the scene can be freed here.
    shadows->casters.Clear();
    return bytes;
}

// Players on what they cannot drive or playing what they cannot play: a texture player on
// a colour effect and one playing colour and node keys, a colour player on a sprite effect
// and on a node, keys of no number and keys without textures.
Object* DamagedEffectAnimation()
{
    SceneNode* root = new SceneNode(String("Root"));
    ColorAnimation* odd = new ColorAnimation(String("Odd"));
    odd->AddKeyframe(ColorKey(0.0, Color(nan, inf, -inf, 1)));
    odd->AddKeyframe(ColorKey(double(nan), Color(3e38f, -3e38f, 0, 0)));
    TextureAnimation* blank = new TextureAnimation(String("Blank"));
    blank->AddKeyframe(TextureKey(0.5, nullptr));
    blank->AddKeyframe(TextureKey(0.1, nullptr));
    NodeAnimation* moves = Keys("Moves", { { 0, 1, 0, 0, 0 } });
    const struct {
        const char* name;
        bool texturePlayer;
        Animation* animation;
        int target; // 0 colour effect, 1 texture effect, 2 sprite effect, 3 the node
    } players[] = { { "OnColour", true, blank, 0 },  { "PlaysColour", true, odd, 1 }, { "PlaysNode", true, moves, 1 },
                    { "OnSprite", false, odd, 2 },   { "OnNode", false, odd, 3 },     { "NaNKeys", false, odd, 0 },
                    { "PlaysTexture", false, blank, 1 } };
    float x = 0;
    for (const auto& p : players) {
        Triangles* mesh = Mesh(p.name, 1, false);
        mesh->localTransform = At(x, 0, 10);
        x += 1;
        GeometryNodeEffect* effect = p.target == 1   ? new TextureEffect(String(p.name))
                                     : p.target == 2 ? static_cast<GeometryNodeEffect*>(new SpriteEffect(String(p.name)))
                                                     : new ColorEffect(String(p.name));
        mesh->SetEffect(effect);
        AnimationController* player = p.texturePlayer ? static_cast<AnimationController*>(new TextureAnimationController(String(p.name)))
                                                      : new ColorAnimationController(String(p.name));
        player->SetTrackPeriod(1.0);
        player->AddAnimation(p.animation);
        player->AddFrame(AnimationFrame(p.animation, AnimationFrame::Loop, 0.0, 1.0, -3.0));
        player->AddFrame(AnimationFrame(p.animation, AnimationFrame::PingPong, 0.2, 0.9));
        if (p.target == 3)
            mesh->AttachController(player);
        else
            effect->AttachController(player);
        SceneAuthoring::AttachChild(*root, mesh);
    }
    return root;
}

// Records framed by hand, field by field as the classes write them.
class Records {
public:
    Records() : stream(0, 1024) { stream.WriteVersion(Engine::GetVersion()); }

    Records& Int(int32_t value) { stream.WriteInt32(value); return *this; }
    Records& Null() { return Int(-1); }
    Records& Double(double value) { stream.WriteDouble(value); return *this; }
    Records& Bool(bool value) { stream.WriteBool(value); return *this; }
    Records& Float(float value) { stream.WriteFloat(value); return *this; }
    Records& Text(const char* value) { stream.WriteString(String(value)); return *this; }
    // A scene node record with one controller, whose record the caller writes next; then
    // NodeEnd.
    Records& SceneNodeWithController(int32_t id)
    {
        stream.WriteInt32(id);
        stream.WriteString(String("Vorn.SceneNode"));
        stream.WriteString(String("x"));
        return Int(1);
    }
    // The node's part, no effects and no children.
    Records& NodeEnd() { return NodePart().Int(0).Int(0).Int(2); }
    // Object's and Controller's part of a controller without controllers of its own.
    Records& ControllerStart(int32_t id, const char* type) { return Begin(id, type).Bool(true); }
    // Identifier, type name and Object's part without controllers.
    Records& Begin(int32_t id, const char* type, const char* name = "x")
    {
        stream.WriteInt32(id);
        stream.WriteString(String(type));
        stream.WriteString(String(name));
        return Int(0);
    }
    // Node's part: no parent, an identity transform, a sphere, bound updates on.
    Records& NodePart(int32_t boundType = 0)
    {
        Null();
        stream.WriteTransform(Transform());
        Int(boundType);
        stream.WriteBool(true);
        return *this;
    }
    Records& SceneNodeStart(int32_t id, int32_t numEffects = 0)
    {
        return Begin(id, "Vorn.SceneNode").NodePart().Int(numEffects);
    }
    // A Triangles record whose vertex slot holds what follows; the rest is empty.
    Records& TrianglesWithVertices(int32_t id)
    {
        return Begin(id, "Vorn.Triangles").NodePart().Null();
    }
    Records& TrianglesRest()
    {
        for (int i = 0; i < 4 + GeometryNode::TextureCoordinateSetCount + 1; ++i)
            Null();
        return Int(0);
    }
    Records& Camera(int32_t id) { return Begin(id, "Vorn.Camera").NodePart().Int(0x3F000000).Int(0x3DCCCCCD).Int(0x447A0000); }

    std::string Bytes() const
    {
        return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetPosition()));
    }

private:
    Stream stream;
};

struct Seed {
    const char* name;
    std::string bytes;
};

// An arm of two bones under the root, a strip mesh of six vertices skinned by them (the
// middle pair blended half and half), a skeleton player running a swing of the elbow's
// player. `damaged` gives the skin indices past the bones, negative and of no number,
// weights of no number, a missing bone, too few weights and bind vertices of another count.
Object* SkinnedArm(bool damaged, int32_t* boneIds = nullptr)
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneAuthoring::AttachChild(*root, new Camera(String("Camera01")));
    SceneNode* shoulder = new SceneNode(String("Shoulder"));
    SceneNode* elbow = new SceneNode(String("Elbow"));
    elbow->localTransform = At(0, 1, 0);
    SceneAuthoring::AttachChild(*shoulder, elbow);
    SceneAuthoring::AttachChild(*root, shoulder);
    if (boneIds) {
        boneIds[0] = shoulder->GetID();
        boneIds[1] = elbow->GetID();
    }

    Triangles* arm = new Triangles(String("Arm"));
    Vector3* corners = new Vector3[6]{ { 0, 0, 0 }, { 0.2f, 0, 0 }, { 0, 1, 0 }, { 0.2f, 1, 0 }, { 0, 2, 0 }, { 0.2f, 2, 0 } };
    arm->SetVertices(new Vector3Buffer(6, corners));
    arm->SetIndices(new IntBuffer(12, new int32_t[12]{ 0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5 }));
    SkinController* skin = new SkinController(String("ArmSkin"));
    skin->AddBone(shoulder, Transform());
    skin->AddBone(damaged ? nullptr : elbow, At(0, -1, 0));
    Vector3* bind = new Vector3[6];
    std::copy(corners, corners + 6, bind);
    skin->SetBindVertices(new Vector3Buffer(damaged ? 5 : 6, bind));
    Vector4* weights = new Vector4[6]{ { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, { 0.5f, 0.5f, 0, 0 }, { 0.5f, 0.5f, 0, 0 }, { 1, 0, 0, 0 }, { 1, 0, 0, 0 } };
    Vector4* indices = new Vector4[6]{ { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 1, 0, 0 }, { 1, 0, 0, 0 }, { 1, 0, 0, 0 } };
    if (damaged) {
        weights[2] = Vector4(nan, inf, -1, 0.5f);
        indices[1] = Vector4(2, -1, nan, 1e30f);
        indices[4] = Vector4(nan, nan, nan, nan);
    }
    skin->SetWeights(new Vector4Buffer(damaged ? 4 : 6, weights));
    skin->SetBoneIndices(new Vector4Buffer(6, indices));
    skin->SetBindNormals(new Vector3Buffer(6));
    arm->AttachController(skin);
    TextureEffect* look = new TextureEffect(String("Sleeve"));
    look->SetTexture(Picture("Sleeve"));
    look->SetSkinController(skin);
    arm->SetEffect(look);
    SceneAuthoring::AttachChild(*root, arm);

    NodeAnimationController* swing = new NodeAnimationController(String("Swing"));
    NodeAnimation* keys = new NodeAnimation(String("Wave"));
    for (int32_t i = 0; i < 3; ++i) {
        NodeKeyframe* key = new NodeKeyframe();
        key->time = i * 0.5;
        key->translation = Vector3(0, 1, 0);
        key->rotation = Quaternion::FromAxisAngle(Vector3(0, 0, 1), i == 1 ? 1.0f : 0.0f);
        keys->AddKeyframe(key);
    }
    swing->AddAnimation(keys);
    swing->AddFrame(AnimationFrame(keys, AnimationFrame::Loop, 0.0, 1.0));
    swing->SetTrackPeriod(2.0);
    elbow->AttachController(swing);
    SkeletonAnimationController* skeleton = new SkeletonAnimationController(String("Body"));
    skeleton->AddAnimation(new NodeAnimation(String("Wave")));
    skeleton->SetTrackPeriod(2.0);
    skeleton->AddBoneController(swing);
    if (damaged)
        skeleton->AddBoneController(new NodeAnimationController(String("Unattached")));
    root->AttachController(skeleton);
    return root;
}

// The arm saved with a bone count one above its bind transforms: the skin's record then
// reads its first bind transform's bytes as a bone reference.
std::string MiscountedBones()
{
    int32_t ids[2] = { 0, 0 };
    const std::string bytes = Saved(SkinnedArm(false, ids));
    const int32_t before[3] = { 2, ids[0], ids[1] };
    std::string pattern(reinterpret_cast<const char*>(before), sizeof before);
    std::string patched = bytes;
    const size_t at = patched.find(pattern);
    if (at != std::string::npos) {
        const int32_t count = 3;
        std::memcpy(&patched[at], &count, sizeof count);
    }
    return patched;
}

std::string Saved(Object* root)
{
    Pointer<Object> keep(root);
    Stream stream(0, 1024);
    WriteScene(stream, root);
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetPosition()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || Engine::Initialize() != 0) {
        std::fprintf(stderr, "usage: fuzz_scene_seeds DIR\n");
        return 2;
    }
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const Seed seeds[] = {
        { "nested_nodes", Saved(NestedNodes()) },
        { "effects", Saved(Effects(false)) },
        { "damaged_effects", Saved(Effects(true)) },
        { "mesh_and_camera", Saved(MeshAndCamera()) },
        { "shared_effect_bad_indices", Saved(SharedEffectAndBadIndices()) },
        { "lights", Saved(Lights()) },
        { "fp_camera", Saved(WalkingCamera()) },
        { "non_finite", Saved(NonFinite()) },
        // A node that is its own child, and its own effect.
        { "own_child", Records().SceneNodeStart(1).Int(1).Int(2).Int(1).Bytes() },
        { "own_effect", Records().SceneNodeStart(1, 1).Int(1).Int(0).Int(2).Bytes() },
        // A child that names the root as its own child.
        { "loop_of_two",
          Records().SceneNodeStart(1).Int(1).Int(2).SceneNodeStart(2).Int(1).Int(2).Int(1).Bytes() },
        // A mesh whose positions are a camera, a scene child that is a buffer, a camera
        // as a scene effect.
        { "camera_as_vertices", Records().SceneNodeStart(1).Int(1).Int(2).TrianglesWithVertices(2).Camera(3).TrianglesRest().Bytes() },
        { "buffer_as_child",
          Records().SceneNodeStart(1).Int(1).Int(2).Begin(2, "Vorn.IntBuffer").Int(1).Int(7).Bytes() },
        { "camera_as_effect", Records().SceneNodeStart(1, 1).Camera(2).Int(0).Int(2).Bytes() },
        // Counts far beyond the data, negative ones, an increment of zero and a bound type
        // no class has.
        { "huge_children", Records().SceneNodeStart(1).Int(0x7FFFFFFF).Int(2).Null().Bytes() },
        { "negative_effects", Records().SceneNodeStart(1, -5).Int(0).Int(2).Bytes() },
        { "zero_increment", Records().SceneNodeStart(1).Int(1).Int(0).Null().Bytes() },
        { "huge_buffer",
          Records().SceneNodeStart(1).Int(1).Int(2).TrianglesWithVertices(2).Begin(3, "Vorn.Vector3Buffer").Int(0x10000000).Bytes() },
        { "animated_node", Saved(AnimatedNode()) },
        { "target_camera", Saved(AimedAtNode()) },
        { "screensaver_sets", Saved(Tour()) },
        { "clock_hands", Saved(Clock()) },
        { "frame_without_length", Saved(FrameWithoutLength()) },
        { "zero_period", Saved(ZeroPeriod()) },
        { "negative_nan_times", Saved(NegativeAndNaNTimes()) },
        { "unsorted_keys", Saved(UnsortedKeys()) },
        { "awkward_targets", Saved(AwkwardTargets()) },
        // Camera sets whose shot lengths and fade-in starts are NaN, negative or infinite,
        // one without a camera; and a set whose camera is the root node.
        { "damaged_sets", Records()
                              .SceneNodeWithController(1)
                              .ControllerStart(2, "Vorn.ScreensaverController")
                              .Int(4)
                              .Camera(3).Double(notANumber).Double(notANumber)
                              .Int(3).Double(-1).Double(-5)
                              .Null().Double(inf).Double(inf)
                              .Int(3).Double(-inf).Double(1e-300)
                              .NodeEnd()
                              .Bytes() },
        { "set_camera_is_root", Records()
                              .SceneNodeWithController(1)
                              .ControllerStart(2, "Vorn.ScreensaverController")
                              .Int(1)
                              .Int(1).Double(0).Double(2)
                              .NodeEnd()
                              .Bytes() },
        // Counts far beyond the data: sets, animations, frames and keys.
        { "huge_sets", Records().SceneNodeWithController(1).ControllerStart(2, "Vorn.ScreensaverController").Int(0x7FFFFFFF).Null().Double(0).Double(1).NodeEnd().Bytes() },
        { "huge_animations", Records().SceneNodeWithController(1).ControllerStart(2, "Vorn.NodeAnimationController").Int(0x7FFFFFFF).Null().Int(0).Double(1).NodeEnd().Bytes() },
        { "huge_frames", Records().SceneNodeWithController(1).ControllerStart(2, "Vorn.NodeAnimationController").Int(0).Int(0x40000000).Null().Int(1).Double(0).Double(1).Double(1).Double(0).Double(1).NodeEnd().Bytes() },
        { "huge_keys", Records().SceneNodeWithController(1).ControllerStart(2, "Vorn.NodeAnimationController").Int(1).Begin(3, "Vorn.NodeAnimation").Int(0x7FFFFFFF).Double(0.5).Int(0).Double(1).NodeEnd().Bytes() },
        { "sounds", Saved(Sounds()) },
        { "film_look", Saved(FilmLook()) },
        // Stored timings the setters would never make: rates negative, NaN and infinite;
        // intervals NaN, negative and no longer than their jitter.
        { "sound_bad_rates", Records().SceneNodeStart(1).Int(3).Int(2)
                                 .Begin(2, "Vorn.SoundNode").NodePart().Bool(false).Float(2).Float(-1).Bool(true).Text("Sounds/A.ogg").Bool(true).Int(50)
                                 .Begin(3, "Vorn.SoundNode").NodePart().Bool(false).Float(float(notANumber)).Float(float(notANumber)).Bool(false).Text("").Bool(true).Int(-1)
                                 .Begin(4, "Vorn.SoundNode").NodePart().Bool(true).Float(-1).Float(float(inf)).Bool(true).Text("A.ogg").Bool(true).Int(0x7FFFFFFF)
                                 .Bytes() },
        { "sound2_bad_intervals", Records().SceneNodeStart(1).Int(3).Int(2)
                                      .Begin(2, "Vorn.SoundNode2").NodePart().Text("A.ogg").Text("B.ogg").Float(1).Bool(true).Int(100).Float(float(notANumber)).Float(0.5f)
                                      .Begin(3, "Vorn.SoundNode2").NodePart().Text("").Text("").Float(-1).Bool(false).Int(100).Float(-2).Float(float(notANumber))
                                      .Begin(4, "Vorn.SoundNode2").NodePart().Text("A.ogg").Text("A.ogg").Float(0).Bool(true).Int(100).Float(1).Float(5)
                                      .Bytes() },
        // A sound file name longer than the data.
        { "sound_long_name", Records().Begin(1, "Vorn.SoundNode").NodePart().Bool(false).Float(1).Float(1).Bool(false).Int(0x7FFFFFF0).Bytes() },
        { "flares", Saved(Flares()) },
        { "damaged_flare", WithNegativeSize(Saved(DamagedFlare())) },
        { "animated_effects", Saved(AnimatedEffects()) },
        { "damaged_effect_animation", Saved(DamagedEffectAnimation()) },
        { "unknown_bound", Records().Begin(1, "Vorn.SceneNode").NodePart(77).Int(0).Int(0).Int(2).Bytes() },
        { "particles", Saved(Particles()) },
        { "damaged_particles", DamagedParticles() },
        { "procedural_textures", Saved(ProceduralTextures(false)) },
        { "damaged_procedural_textures", Saved(ProceduralTextures(true)) },
        { "rendered_textures", RenderedTextures(false) },
        { "damaged_rendered_textures", RenderedTextures(true) },
        { "skinned_arm", Saved(SkinnedArm(false)) },
        { "damaged_skin", Saved(SkinnedArm(true)) },
        { "skin_bones_past_bind_transforms", MiscountedBones() },
        { "materials", Saved(Materials(false)) },
        { "damaged_materials", Saved(Materials(true)) },
        { "water_and_clouds", Saved(WaterAndClouds(false)) },
        { "damaged_water_and_clouds", Saved(WaterAndClouds(true)) },
        { "shadows", Shadows(false) },
        { "damaged_shadows", Shadows(true) },
        { "shadow_casts_its_owner", Shadows(false, true) },
        { "lit_materials", Saved(LitMaterials(false)) },
        { "damaged_lit_materials", Saved(LitMaterials(true)) },
    };
    int failures = 0;
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
        if (file)
            std::fclose(file);
    }
    Engine::Shutdown();
    return failures == 0 ? 0 : 1;
}
