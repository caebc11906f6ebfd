// Still water and a moving sky: a horse trough at the saloon and a small pond by the
// windmill, both mirroring the town, the windmill and the sky above them and rippling
// gently, and a layer of clouds high over the valley that drift with the wind and slowly
// change their shapes.
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/CloudsEffect.h"
#include "engine/animation/NoiseTextureController.h"
#include "engine/animation/NormalmapTextureController.h"
#include "engine/animation/ReflectiveQuietFlatWaterEffect.h"
#include "engine/animation/RenderScreenspaceReflectTextureController.h"
#include "engine/core/MathUtil.h"
#include "engine/resources/Image.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownKit.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownPalette.h"
#include "tools/vorn-town/TownSections.h"
#include "tools/vorn-town/TownStreetParts.h"

namespace Vorn {

namespace Town {

namespace {

// The ripples: heights of a gentle noise turned into a normal map when the scene first
// updates, so that the two lookups of the water find slopes that differ in both directions.
Texture* Ripples()
{
    Texture* ripples = new Texture(String("Ripples"), new Image(String("Ripples"), PixelAlpha, 128, 128));
    NormalmapTextureController* slopes = new NormalmapTextureController(String("Ripple Slopes"));
    slopes->bumpScale = 2.5f;
    ripples->AttachController(slopes);
    // Attached last, so it runs first: the heights are there before they are turned.
    NoiseTextureController* heights = new NoiseTextureController(String("Ripple Heights"));
    heights->octaves = 4;
    heights->cover = 255;
    heights->sharpness = 0.99f;
    ripples->AttachController(heights);
    return ripples;
}

// The controller the water made on its reflection texture, which draws the mirrored scene.
RenderScreenspaceReflectTextureController& MirrorOf(ReflectiveQuietFlatWaterEffect& water)
{
    return *static_cast<RenderScreenspaceReflectTextureController*>(water.GetReflectionTexture()->GetController(0).Get());
}

// A surface of calm water: its picture (what a card without pixel shader 2.0 shows) in set
// 0, the ripples every `rippleTile` metres in set 1, and a mirror of `mirrored` drawn into
// its reflection each frame while it is in sight.
ReflectiveQuietFlatWaterEffect* Water(const char* name, const Materials& materials, Texture* ripples,
                                      const Color& tint, const std::vector<Node*>& mirrored)
{
    ReflectiveQuietFlatWaterEffect* water = new ReflectiveQuietFlatWaterEffect(String(name));
    water->SetTexture(materials.Get("iron.jpg"));
    water->SetNormalmap(ripples);
    water->SetNormalmapCoordinateSet(1);
    water->color = tint;
    water->blended = true;
    water->waveShift = 0.12f;
    water->waveSpeed = 0.5f;
    water->distortion = 0.035f;
    water->cullBackFaces = false;
    water->RefreshPasses();
    for (Node* node : mirrored)
        MirrorOf(*water).nodes.Add(node);
    return water;
}

// A flat surface of water from a ring of points around `centre` (in order round it), as one
// fan. The mesh stands at `centre`, so that its node's height is the water's: the
// reflection mirrors the scene in the plane at that height. Its picture repeats every 2 m,
// its ripples every `rippleTile` metres, both fixed to the ground as the water is.
Triangles* Surface(const char* name, const Vector3& centre, const std::vector<Vector3>& ring, float rippleTile,
                   ReflectiveQuietFlatWaterEffect* water)
{
    std::vector<Vector3> positions{ Vector3(0, 0, 0) };
    for (const Vector3& p : ring)
        positions.push_back(Vector3(p.x - centre.x, 0, p.z - centre.z));
    std::vector<Vector2> uv, ripples;
    for (const Vector3& p : positions) {
        uv.push_back(Vector2((p.x + centre.x) / 2.0f, (p.z + centre.z) / 2.0f));
        ripples.push_back(Vector2((p.x + centre.x) / rippleTile, (p.z + centre.z) / rippleTile));
    }
    std::vector<int32_t> indices;
    const int32_t n = int32_t(ring.size());
    for (int32_t i = 0; i < n; ++i)
        for (int32_t index : { 0, 1 + i, 1 + (i + 1) % n })
            indices.push_back(index);
    Triangles* surface = Mesh(name, positions, uv, indices, water);
    surface->localTransform = At(centre);
    Vector2Buffer* set1 = new Vector2Buffer(int32_t(ripples.size()));
    for (size_t i = 0; i < ripples.size(); ++i)
        set1->GetElements()[i] = ripples[i];
    surface->SetTextureCoordinates(1, set1);
    MirrorOf(*water).SetPlaneNode(surface);
    return surface;
}

// The saloon's trough, between the posts of its northern hitching rail on the street side:
// planks round a bed of dark iron, and water filled nearly to the rim.
void Trough(SceneNode& water, SceneNode& street, const Materials& materials, Texture* ripples,
            const std::vector<Node*>& mirrored)
{
    const float x0 = -Layout::StreetHalfWidth + 0.95f, x1 = x0 + 0.62f, z0 = -7.35f, z1 = -5.65f;
    const float rim = 0.6f, level = 0.555f, wall = 0.05f;
    MeshBuilder mesh(materials);
    mesh.SetLit();
    const Color wood = Rgb(170, 150, 130);
    mesh.Box("planks.jpg", Vector3(x0, 0, z0), Vector3(x1, rim, z0 + wall), 1.6f, wood);
    mesh.Box("planks.jpg", Vector3(x0, 0, z1 - wall), Vector3(x1, rim, z1), 1.6f, wood);
    mesh.Box("planks.jpg", Vector3(x0, 0, z0), Vector3(x0 + wall, rim, z1), 1.6f, wood);
    mesh.Box("planks.jpg", Vector3(x1 - wall, 0, z0), Vector3(x1, rim, z1), 1.6f, wood);
    mesh.Box("iron.jpg", Vector3(x0 + wall, 0, z0 + wall), Vector3(x1 - wall, 0.12f, z1 - wall), 0.5f,
             Rgb(62, 66, 62));
    mesh.Commit(street, "Saloon Trough");
    const float a = x0 + wall, b = x1 - wall, c = z0 + wall, d = z1 - wall;
    const Vector3 centre((a + b) / 2, level, (c + d) / 2);
    ReflectiveQuietFlatWaterEffect* effect =
        Water("Saloon Trough Water", materials, ripples, Color(0.66f, 0.7f, 0.68f, 1.0f), mirrored);
    SceneAuthoring::AttachChild(water, Surface("Saloon Trough Water", centre,
                                               { { a, level, c }, { b, level, c }, { b, level, d }, { a, level, d } },
                                               0.9f, effect));
}

// The pond the windmill's pump fills, on the side of it towards the town: a shallow oval of
// water in a ring of wet mud, and the pipe that brings the water.
void Pond(SceneNode& water, SceneNode& land, const Materials& materials, Texture* ripples,
          const std::vector<Node*>& mirrored)
{
    const Vector3 centre = Layout::Pond;
    const float level = 0.05f;
    const int sides = 28;
    std::vector<Vector3> shore, mud;
    for (int i = 0; i < sides; ++i) {
        const float a = TwoPi * float(i) / float(sides);
        // A little uneven, as dug ground is.
        const float wobble = 1.0f + 0.07f * std::sin(3.0f * a + 0.5f) + 0.04f * std::cos(5.0f * a);
        const float rx = Layout::PondRadiusX * wobble, rz = Layout::PondRadiusZ * wobble;
        shore.push_back(Vector3(centre.x + rx * std::cos(a), level, centre.z + rz * std::sin(a)));
        mud.push_back(Vector3(centre.x + (rx + 0.8f) * std::cos(a), 0.02f, centre.z + (rz + 0.7f) * std::sin(a)));
    }
    // The mud: the ground's own picture, darkened and a little greener where it is wet.
    std::vector<Vector3> bedPositions{ Vector3(centre.x, 0.02f, centre.z) };
    for (const Vector3& p : mud)
        bedPositions.push_back(p);
    std::vector<Vector2> bedUv;
    for (const Vector3& p : bedPositions)
        bedUv.push_back(Vector2(p.x / 4.0f, p.z / 4.0f));
    std::vector<int32_t> bedIndices;
    for (int32_t i = 0; i < sides; ++i)
        for (int32_t index : { 0, 1 + i, 1 + (i + 1) % sides })
            bedIndices.push_back(index);
    SceneAuthoring::AttachChild(land, Mesh("Pond Mud", bedPositions, bedUv, bedIndices,
                                           Textured("Pond Mud", materials.Get("ground.jpg"), Color(0.42f, 0.4f, 0.33f, 1))));

    ReflectiveQuietFlatWaterEffect* effect =
        Water("Pond Water", materials, ripples, Color(0.6f, 0.66f, 0.66f, 1.0f), mirrored);
    SceneAuthoring::AttachChild(water, Surface("Pond Water", Vector3(centre.x, level, centre.z), shore, 1.6f, effect));

    // The pipe from the pump at the windmill's foot, running out over the water's edge.
    MeshBuilder pipe(materials);
    const Vector3 from = Layout::Windmill + Vector3(0.6f, 0.45f, 0.6f), to = shore[sides / 2 + 3] + Vector3(0, 0.3f, 0);
    const Vector3 along = to - from;
    const float length = along.Length();
    const Vector3 side = Vector3(0, 1, 0).Cross(along).Normalized() * 0.05f;
    const Vector3 up(0, 0.1f, 0);
    const Vector3 faces[4][2] = { { side, up }, { up, -side }, { -side, -up }, { -up, side } };
    for (const auto& face : faces) {
        const Vector3 corners[4] = { from + face[0] - face[1] * 0.5f, to + face[0] - face[1] * 0.5f,
                                     to + face[0] + face[1] * 0.5f, from + face[0] + face[1] * 0.5f };
        const Vector2 uv[4] = { { 0, 0 }, { length, 0 }, { length, 0.2f }, { 0, 0.2f } };
        pipe.Face("iron.jpg", corners, uv, Rgb(120, 110, 100), 0.8f);
    }
    pipe.Commit(land, "Pond Pipe");
}

// The root's children of these names, in this order; those missing are left out.
std::vector<Node*> Children(SceneNode& root, std::initializer_list<const char*> names)
{
    std::vector<Node*> found;
    for (const char* name : names)
        for (int32_t i = 0; i < root.GetChildCount(); ++i)
            if (Node* child = root.GetChild(i); child && child->GetName() == String(name))
                found.push_back(child);
    return found;
}

} // namespace

// Built after what they mirror. Each mirror draws only what shows in it from where the
// tour sees the water, since its pass draws all of that a second time in every frame the
// water is in sight: the pond the windmill, the mesas and the sky behind it (the town lies
// behind the camera that looks across it); the trough, small and low in the street, the sky.
void BuildWater(SceneNode& root, const Materials& materials)
{
    const std::vector<Node*> aroundThePond = Children(root, { "Windmill", "Cacti", "Mesas", "Sky", "Clouds" });
    const std::vector<Node*> overTheTrough = Children(root, { "Sky", "Clouds" });
    SceneNode* street = nullptr;
    for (Node* node : Children(root, { "Main Street" }))
        if (node->IsKindOf(SceneNode::TYPE))
            street = static_cast<SceneNode*>(node);
    SceneNode* land = Group(root, "Pond Side", At(0, 0, 0));
    SceneNode* water = Group(root, "Water", At(0, 0, 0));
    Texture* ripples = Ripples();
    if (street)
        Trough(*water, *street, materials, ripples, overTheTrough);
    Pond(*water, *land, materials, ripples, aroundThePond);
}

// A layer of cloud 240 m up, additive over the sky: noise frames that cross-fade into one
// another every 40 s while the layer drifts east-north-east on the west wind. Its fog runs
// to black, which in an additive layer fades the clouds out; a steep falloff (the fourth
// power) keeps them whole overhead and gone before the layer meets the sky dome, where the
// dome's own haze takes over.
void BuildClouds(SceneNode& root)
{
    const float height = 240.0f, radius = 760.0f, tile = 520.0f;
    const int sides = 40, rings = 6;
    std::vector<Vector3> positions{ Vector3(0, height, 0) };
    for (int ring = 1; ring <= rings; ++ring)
        for (int i = 0; i < sides; ++i) {
            const float a = TwoPi * float(i) / float(sides), r = radius * float(ring) / float(rings);
            positions.push_back(Vector3(r * std::cos(a), height, r * std::sin(a)));
        }
    std::vector<Vector2> uv;
    for (const Vector3& p : positions)
        uv.push_back(Vector2(p.x / tile, p.z / tile));
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < sides; ++i)
        for (int32_t index : { 0, 1 + (i + 1) % sides, 1 + i })
            indices.push_back(index);
    for (int32_t ring = 0; ring + 1 < rings; ++ring)
        for (int32_t i = 0; i < sides; ++i) {
            const int32_t a = 1 + ring * sides + i, b = 1 + ring * sides + (i + 1) % sides;
            for (int32_t index : { a, b, b + sides, a, b + sides, a + sides })
                indices.push_back(index);
        }

    CloudsEffect* clouds = new CloudsEffect(String("Clouds"));
    CompositeTexture* frames = new CompositeTexture(String("Cloud Frames"),
                                                    new VolumeImage(String("Cloud Frames"), PixelRgba, 128, 128, 8));
    // The noise lies about 1 on average: with no cover added, about half the sky is cloud,
    // thickening softly from its edges.
    NoiseTextureController* noise = new NoiseTextureController(String("Cloud Shapes"));
    noise->octaves = 5;
    noise->cover = 0;
    noise->sharpness = 0.965f;
    frames->AttachController(noise);
    clouds->SetCompositeTexture(frames);
    // Added to the sky's blue, a little less than the sunlit white: the sky shows through
    // the thin parts.
    const Color lit = Rgb(int(Palette::CloudLit >> 16), int((Palette::CloudLit >> 8) & 255), int(Palette::CloudLit & 255));
    clouds->color = Color(0.78f * lit.r, 0.74f * lit.g, 0.7f * lit.b, 1.0f);
    clouds->blended = true;
    clouds->frameRate = 0.025f;
    clouds->scrollSpeed = Vector2(0.0016f, 0.0007f);
    clouds->fogColor = Color(0, 0, 0, 1);
    clouds->fogDensity = 0.0019f;
    clouds->fogExponent = 4.0f;
    clouds->SetFogEnabled(true);
    clouds->cullBackFaces = false;
    clouds->RefreshPasses();
    SceneAuthoring::AttachChild(*Group(root, "Clouds", At(0, 0, 0)), Mesh("Cloud Layer", positions, uv, indices, clouds));
}

} // namespace Town

} // namespace Vorn
