/*
 * Builds pieces of a town scene: placement transforms, effect factories (plain textured, sun-lit,
 * coloured, lightmapped) and Triangles meshes made from position, uv and index lists. MeshBuilder
 * gathers quads and triangles into batches keyed by picture and by quantized tint and shade.
 * Commit then turns each batch into meshes under a parent: lit batches go through the lightmap
 * atlas, sun-lit batches get per-face normals, and the rest get their shade baked into a textured
 * colour. Faces must all be added before Commit, which empties the builder. Camera shots pair a
 * target node and a camera, each driven by a track controller sampled from a smoothed, eased path.
 */
#include "tools/vorn-town/TownKit.h"

#include <algorithm>
#include <cmath>
#include <utime.h>

#include "engine/animation/AnimationFrame.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/NodeKeyframe.h"
#include "engine/animation/TargetCameraController.h"
#include "engine/core/MathUtil.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/LightmapTextureEffect.h"
#include "engine/render/Texture1DLEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownLightmaps.h"

namespace Vorn {

namespace Town {

namespace {

// Used by Stamp as both access and modification time, so every stamped file carries the same times
// whenever it is written.
constexpr time_t FileTime = 1262304000; // 2010-01-01 00:00 UTC

// Tints and shades are merged in steps this fine: closer values look the same.
constexpr float MergeSteps = 32.0f;

// Quantizes to the nearest 1/32. For example, 0.58 gives 18.56, which rounds to 19, and 0.60 gives
// 19.2, which also rounds to 19, so both land in the same batch.
int Step(float value)
{
    return int(std::lround(value * MergeSteps));
}

} // namespace

// True only when utime succeeds; the file at path must already exist.
bool Stamp(const char* path)
{
    const utimbuf times = { FileTime, FileTime };
    return utime(path, &times) == 0;
}

// Linear search by name that returns the first match, or nullptr when no texture has that name.
Texture* Materials::Get(const char* file) const
{
    for (const Pointer<Texture>& texture : textures)
        if (texture->GetName() == String(file))
            return texture.Get();
    return nullptr;
}

const Vector3 sunDirection = Vector3(-0.62f, 0.45f, -0.64f);

// Cosine between the normal and the sun, clamped at zero and mapped into 0.58..1.0. Dividing by
// the root of the product of squared lengths normalizes both vectors, so the normal may have any
// length. A normal along sunDirection gives 1.0, one facing away gives 0.58, and a zero normal
// also gives 0.58.
float SunShade(const Vector3& normal)
{
    const float length = std::sqrt(sunDirection.Dot(sunDirection) * normal.Dot(normal));
    const float lit = length > 0 ? normal.Dot(sunDirection) / length : 0.0f;
    return 0.58f + 0.42f * (lit > 0 ? lit : 0.0f);
}

// Identity rotation and unit scale: a pure translation.
Transform At(float x, float y, float z)
{
    return Transform(Vector3(x, y, z), Quaternion(), Vector3(1, 1, 1));
}

Transform At(const Vector3& position, float turnAboutY)
{
    // Rotates only about the world +Y axis, keeping unit scale.
    return Transform(position, Quaternion::FromAxisAngle(Vector3(0, 1, 0), turnAboutY), Vector3(1, 1, 1));
}

SceneNode* Group(SceneNode& parent, const char* name, const Transform& place)
{
    // Returned so callers can hang further nodes or meshes under the new group.
    SceneNode* group = new SceneNode(String(name));
    group->localTransform = place;
    SceneAuthoring::AttachChild(parent, group);
    return group;
}

TextureEffect* Textured(const char* name, Texture* texture, const Color& tint)
{
    TextureEffect* effect = new TextureEffect(String(name));
    effect->SetTexture(texture);
    effect->color = tint;
    // All the effect factories here draw both sides of a face.
    effect->cullBackFaces = false;
    return effect;
}

Texture1DLEffect* SunLit(const char* name, Texture* texture, const Color& tint, Light* sun)
{
    Texture1DLEffect* effect = new Texture1DLEffect(String(name));
    effect->SetTexture(texture);
    effect->SetLight(sun);
    effect->color = tint;
    effect->materialAmbient = tint;
    effect->materialDiffuse = tint;
    // With specular and emissive black, only the tinted ambient and diffuse terms light the
    // surface.
    effect->materialSpecular = Color(0, 0, 0, 1);
    effect->materialEmissive = Color(0, 0, 0, 1);
    effect->cullBackFaces = false;
    return effect;
}

ColorEffect* Colored(const char* name, const Color& color)
{
    ColorEffect* effect = new ColorEffect(String(name));
    effect->color = color;
    effect->cullBackFaces = false;
    return effect;
}

// Copies the lists into engine buffers. Indices refer to positions, and uv is expected to match
// positions one to one. The effect may be nullptr; callers here pass nullptr and set the effect
// later through Attach.
Triangles* Mesh(const char* name, const std::vector<Vector3>& positions, const std::vector<Vector2>& uv,
                const std::vector<int32_t>& indices, GeometryNodeEffect* effect)
{
    Triangles* mesh = new Triangles(String(name));
    Vector3Buffer* p = new Vector3Buffer(int32_t(positions.size()));
    Vector2Buffer* t = new Vector2Buffer(int32_t(uv.size()));
    for (size_t i = 0; i < positions.size(); ++i)
        p->GetElements()[i] = positions[i];
    for (size_t i = 0; i < uv.size(); ++i)
        t->GetElements()[i] = uv[i];
    IntBuffer* list = new IntBuffer(int32_t(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        list->GetElements()[i] = indices[i];
    mesh->SetVertices(p);
    mesh->SetTextureCoordinates(0, t);
    mesh->SetIndices(list);
    mesh->UpdateModelState(true, false);
    mesh->SetEffect(effect);
    return mesh;
}

// Writes to texture coordinate set 1, the set that Lightmapped tells its effect to read.
void SetLightmapCoordinates(Triangles& mesh, const std::vector<Vector2>& uv)
{
    Vector2Buffer* t = new Vector2Buffer(int32_t(uv.size()));
    for (size_t i = 0; i < uv.size(); ++i)
        t->GetElements()[i] = uv[i];
    mesh.SetTextureCoordinates(1, t);
}

// Starts from the node's own transform and composes each ancestor's local transform in turn, from
// the nearest parent outward, giving the node's placement in the root's space.
Transform WorldOf(const SceneNode& node)
{
    Transform world = node.localTransform;
    for (const Node* up = node.GetParent(); up; up = up->GetParent())
        world = Transform::Compose(world, up->localTransform);
    return world;
}

TextureEffect* Lightmapped(const char* name, Texture* texture, const Color& tint, Texture* lightmap)
{
    LightmapTextureEffect* effect = new LightmapTextureEffect(String(name));
    effect->SetTexture(texture);
    effect->color = tint;
    effect->cullBackFaces = false;
    effect->SetLightmap(lightmap);
    // Matches set 1 written by SetLightmapCoordinates.
    effect->SetLightmapCoordinateSet(1);
    return effect;
}

// Corner 0 gets (0, vScale) and corner 2 gets (uScale, 0), so uScale and vScale are repeat counts.
// The two triangles are 0-1-2 and 0-2-3.
Triangles* Quad(const char* name, const Vector3 (&corners)[4], float uScale, float vScale, GeometryNodeEffect* effect)
{
    return Mesh(name, { corners[0], corners[1], corners[2], corners[3] },
                { { 0, vScale }, { uScale, vScale }, { uScale, 0 }, { 0, 0 } }, { 0, 1, 2, 0, 2, 3 }, effect);
}

// --- MeshBuilder -------------------------------------------------------------------------------

const Color MeshBuilder::White = Color(1, 1, 1, 1);

// Keeps a reference, so the Materials must outlive the builder.
MeshBuilder::MeshBuilder(const Materials& owned) : materials(owned) {}

// Picks the shade: 1 when lit or sunLit, so shade never splits those batches; the given shade when
// it is zero or more; otherwise SunShade of the winding normal. The key is the picture plus the
// stepped r, g, b and shade. For example, shades 0.60 and 0.59 both step to 19 and share a batch.
// The method also records where the face starts and which way it faces.
MeshBuilder::Batch& MeshBuilder::BatchFor(const char* picture, const Color& tint, float shade, const Vector3& normal,
                                          const Vector3* outward)
{
    // Lit faces take their shade from the lightmap: they merge by picture and tint alone.
    const float s = lit || sunLit ? 1.0f : shade >= 0 ? shade : SunShade(normal);
    // Counts faces added since the last Commit, which resets it.
    ++faces;
    Batch& batch = batches[Key(picture, Step(tint.r), Step(tint.g), Step(tint.b), Step(s))];
    // Vertex offset of this face in the batch. CommitLit and CommitSunLit use consecutive offsets
    // to split the batch back into faces.
    batch.faceStarts.push_back(int32_t(batch.positions.size()));
    // A shade worked out from the winding means the winding faces out.
    batch.faceSides.push_back(outward ? *outward : shade < 0 ? normal : Vector3(0, 0, 0));
    return batch;
}

void MeshBuilder::Face(const char* picture, const Vector3 (&corners)[4], const Vector2 (&uv)[4], const Color& tint,
                       float shade, const Vector3* outward)
{
    // Cross of the edges 0→1 and 0→3, left unnormalized; only its direction matters, because
    // SunShade normalizes it.
    const Vector3 normal = (corners[1] - corners[0]).Cross(corners[3] - corners[0]);
    Batch& batch = BatchFor(picture, tint, shade, normal, outward);
    const int32_t first = int32_t(batch.positions.size());
    for (int i = 0; i < 4; ++i) {
        batch.positions.push_back(corners[i]);
        batch.uv.push_back(uv[i]);
    }
    // Two triangles as a fan from corner 0, the same fan CommitLit rebuilds per face.
    for (int32_t index : { 0, 1, 2, 0, 2, 3 })
        batch.indices.push_back(first + index);
}

void MeshBuilder::Panel(const char* picture, const Vector3 (&corners)[4], float tile, const Color& tint, float shade)
{
    // Repeats along each edge are its length over tile. A 3 by 2 panel with tile 1 gives u = 3 and
    // v = 2. Only edges 0→1 and 0→3 are measured, so the quad is taken as roughly a rectangle.
    const float u = (corners[1] - corners[0]).Length() / tile;
    const float v = (corners[3] - corners[0]).Length() / tile;
    const Vector2 uv[4] = { { 0, v }, { u, v }, { u, 0 }, { 0, 0 } };
    // No outward vector is passed, so a side is recorded only when shade is negative and the
    // winding supplies it.
    Face(picture, corners, uv, tint, shade);
}

void MeshBuilder::Triangle(const char* picture, const Vector3 (&corners)[3], const Vector2 (&uv)[3], const Color& tint,
                           float shade, const Vector3* outward)
{
    const Vector3 normal = (corners[1] - corners[0]).Cross(corners[2] - corners[0]);
    Batch& batch = BatchFor(picture, tint, shade, normal, outward);
    const int32_t first = int32_t(batch.positions.size());
    for (int i = 0; i < 3; ++i) {
        batch.positions.push_back(corners[i]);
        batch.uv.push_back(uv[i]);
        // A single triangle is its own fan, so its indices are just first, first+1, first+2.
        batch.indices.push_back(first + i);
    }
}

void MeshBuilder::Box(const char* picture, const Vector3& low, const Vector3& high, float tile, const Color& tint)
{
    const float x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
    // Five sides with no bottom. In each, the cross of edges 0→1 and 0→3 points outward. For
    // south, -X × +Y gives -Z, which is what SunShade needs from a negative shade.
    const Vector3 sides[5][4] = {
        { { x1, y0, z0 }, { x0, y0, z0 }, { x0, y1, z0 }, { x1, y1, z0 } }, // south
        { { x0, y0, z1 }, { x1, y0, z1 }, { x1, y1, z1 }, { x0, y1, z1 } }, // north
        { { x0, y0, z0 }, { x0, y0, z1 }, { x0, y1, z1 }, { x0, y1, z0 } }, // west
        { { x1, y0, z1 }, { x1, y0, z0 }, { x1, y1, z0 }, { x1, y1, z1 } }, // east
        { { x1, y1, z0 }, { x0, y1, z0 }, { x0, y1, z1 }, { x1, y1, z1 } }, // top
    };
    for (const auto& side : sides)
        Panel(picture, side, tile, tint);
}

void MeshBuilder::TurnedBox(const char* picture, const Vector3& centre, const Vector3& size, float turn, float tile,
                            const Color& tint)
{
    const float c = std::cos(turn), s = std::sin(turn);
    // Rotates local (x, z) about Y by turn, then offsets by centre. y is added to centre.y, so
    // centre is the middle of the box's base.
    auto place = [&](float x, float y, float z) { return Vector3(centre.x + c * x + s * z, centre.y + y, centre.z - s * x + c * z); };
    // The box rises the full size.y above centre rather than being centred on it vertically.
    const float hx = size.x / 2, hz = size.z / 2, h = size.y;
    const Vector3 sides[5][4] = {
        { place(hx, 0, -hz), place(-hx, 0, -hz), place(-hx, h, -hz), place(hx, h, -hz) },
        { place(-hx, 0, hz), place(hx, 0, hz), place(hx, h, hz), place(-hx, h, hz) },
        { place(-hx, 0, -hz), place(-hx, 0, hz), place(-hx, h, hz), place(-hx, h, -hz) },
        { place(hx, 0, hz), place(hx, 0, -hz), place(hx, h, -hz), place(hx, h, hz) },
        { place(hx, h, -hz), place(-hx, h, -hz), place(-hx, h, hz), place(hx, h, hz) },
    };
    for (const auto& side : sides)
        Panel(picture, side, tile, tint);
}

void MeshBuilder::Cylinder(const char* picture, const Vector3& base, float bottomRadius, float topRadius, float height,
                           int sides, float tile, const Color& tint)
{
    // Circumference at the mean radius over tile. With radii 1 and 1 and tile 1, u wraps about
    // 6.28 times around.
    const float around = TwoPi * (bottomRadius + topRadius) / 2 / tile;
    for (int i = 0; i < sides; ++i) {
        // Angles run from +Z toward +X, since sin drives x and cos drives z. No end caps are
        // drawn.
        const float a0 = TwoPi * float(i) / float(sides), a1 = TwoPi * float(i + 1) / float(sides);
        const Vector3 corners[4] = {
            base + Vector3(bottomRadius * std::sin(a0), 0, bottomRadius * std::cos(a0)),
            base + Vector3(bottomRadius * std::sin(a1), 0, bottomRadius * std::cos(a1)),
            base + Vector3(topRadius * std::sin(a1), height, topRadius * std::cos(a1)),
            base + Vector3(topRadius * std::sin(a0), height, topRadius * std::cos(a0)),
        };
        const float u0 = around * float(i) / float(sides), u1 = around * float(i + 1) / float(sides);
        const Vector2 uv[4] = { { u0, height / tile }, { u1, height / tile }, { u1, 0 }, { u0, 0 } };
        // The outward normal of a side, for its shade.
        const float mid = (a0 + a1) / 2;
        // Radial at the side's mid angle, ignoring any taper. Passing it as outward also fixes the
        // face's side for lit and sun-lit batches.
        const Vector3 out(std::sin(mid), 0, std::cos(mid));
        Face(picture, corners, uv, tint, SunShade(out), &out);
    }
}

// Flags come from the picture name. Blended pictures get blending; alpha-tested ones get a test
// against reference 128.
void MeshBuilder::Attach(SceneNode& parent, Triangles& mesh, TextureEffect* effect, const std::string& picture) const
{
    if (blended.count(picture))
        effect->blended = true;
    if (alphaTested.count(picture)) {
        effect->alphaTest = true;
        effect->alphaReference = 128;
    }
    mesh.SetEffect(effect);
    SceneAuthoring::AttachChild(parent, &mesh);
}

void MeshBuilder::CommitLit(SceneNode& parent, const std::string& name, const std::string& picture,
                            const Color& tint, const Batch& batch)
{
    // Lit batches require materials.lightmaps to be set.
    Lightmaps& lightmaps = *materials.lightmaps;
    LightAtlas& atlas = lightmaps.GetAtlas();
    const Transform world = WorldOf(parent);
    const int32_t faceCount = int32_t(batch.faceStarts.size());
    std::vector<int32_t> charts;
    std::vector<Vector3> corners;
    for (int32_t f = 0; f < faceCount; ++f) {
        const int32_t first = batch.faceStarts[size_t(f)];
        // A face spans from its start to the next face's start, or to the batch end for the last
        // face.
        const int32_t end = f + 1 < faceCount ? batch.faceStarts[size_t(f + 1)] : int32_t(batch.positions.size());
        corners.clear();
        for (int32_t v = first; v < end; ++v)
            corners.push_back(world.ApplyToPoint(batch.positions[size_t(v)]));
        const int32_t chart = atlas.AddFace(corners.data(), int32_t(corners.size()));
        const Vector3 side = world.ApplyToVector(batch.faceSides[size_t(f)]);
        // A known side overrides the atlas's own side-finding for this chart. A zero side leaves
        // the chart as AddFace made it.
        if (side.Length() > 0) {
            atlas.GetChart(chart).normal = side.Normalized();
            atlas.GetChart(chart).findSide = false;
        }
        charts.push_back(chart);
    }
    // Pages and lightmap coordinates are read only after Place has laid out the charts.
    atlas.Place();
    // One mesh per page the group's faces lie on, in the order of the pages.
    std::map<int32_t, std::vector<int32_t>> byPage;
    // std::map keeps pages in ascending order, which gives the mesh order.
    for (int32_t f = 0; f < faceCount; ++f)
        byPage[atlas.GetChart(charts[size_t(f)]).page].push_back(f);
    for (const auto& [page, faceList] : byPage) {
        std::vector<Vector3> positions;
        std::vector<Vector2> uv, light;
        std::vector<int32_t> indices;
        for (int32_t f : faceList) {
            const int32_t first = batch.faceStarts[size_t(f)];
            const int32_t end = f + 1 < faceCount ? batch.faceStarts[size_t(f + 1)] : int32_t(batch.positions.size());
            const int32_t base = int32_t(positions.size());
            for (int32_t v = first; v < end; ++v) {
                positions.push_back(batch.positions[size_t(v)]);
                uv.push_back(batch.uv[size_t(v)]);
                // Lightmap coordinates come from each corner's world position within its chart.
                light.push_back(atlas.Coordinates(charts[size_t(f)], world.ApplyToPoint(batch.positions[size_t(v)])));
            }
            // A face's triangles as they were added: a fan from its first corner.
            for (int32_t v = 1; v + 1 < end - first; ++v)
                for (int32_t k : { 0, v, v + 1 })
                    indices.push_back(base + k);
        }
        // Effect is left empty here and set by Attach along with the blend and alpha flags.
        Triangles* mesh = Mesh(name.c_str(), positions, uv, indices, nullptr);
        SetLightmapCoordinates(*mesh, light);
        Attach(parent, *mesh, Lightmapped(name.c_str(), materials.Get(picture.c_str()), tint, lightmaps.Page(page)),
               picture);
    }
}

void MeshBuilder::CommitSunLit(SceneNode& parent, const std::string& name, const std::string& picture,
                               const Batch& batch, const Color& tint)
{
    // Uses the batch's shared vertices and indices as they are; only normals are added.
    Triangles* mesh = Mesh(name.c_str(), batch.positions, batch.uv, batch.indices, nullptr);
    // Each face's own normal on all its corners: the faces share no corners, and a thin
    // board drawn from both sides is lit as the side it was made to show.
    Vector3Buffer* normals = new Vector3Buffer(int32_t(batch.positions.size()));
    const int32_t faceCount = int32_t(batch.faceStarts.size());
    for (int32_t f = 0; f < faceCount; ++f) {
        const int32_t first = batch.faceStarts[size_t(f)];
        const int32_t end = f + 1 < faceCount ? batch.faceStarts[size_t(f + 1)] : int32_t(batch.positions.size());
        Vector3 side = batch.faceSides[size_t(f)];
        // A face with no recorded side falls back to the winding of its first three corners. A
        // degenerate face ends up pointing up.
        if (side.Length() <= 0 && end - first >= 3)
            side = (batch.positions[size_t(first + 1)] - batch.positions[size_t(first)])
                       .Cross(batch.positions[size_t(first + 2)] - batch.positions[size_t(first)]);
        side = side.Length() > 0 ? side.Normalized() : Vector3(0, 1, 0);
        for (int32_t v = first; v < end; ++v)
            normals->GetElements()[v] = side;
    }
    mesh->normals = normals;
    // Lit by materials.sun through the Texture1DL effect.
    Attach(parent, *mesh, SunLit(name.c_str(), materials.Get(picture.c_str()), tint, materials.sun), picture);
}

// Blended pictures never take the lit or sun-lit paths; they always get a pre-shaded textured
// mesh. Tints are rebuilt from steps, so step 19 becomes 0.59375. Each mesh is named by the
// prefix, a space, and the picture.
void MeshBuilder::Commit(SceneNode& parent, const char* prefix)
{
    for (auto& [key, batch] : batches) {
        const std::string& picture = std::get<0>(key);
        if (lit && !blended.count(picture)) {
            const Color tint(float(std::get<1>(key)) / MergeSteps, float(std::get<2>(key)) / MergeSteps,
                             float(std::get<3>(key)) / MergeSteps, 1);
            CommitLit(parent, std::string(prefix) + " " + picture, picture, tint, batch);
            continue;
        }
        if (sunLit && !blended.count(picture)) {
            CommitSunLit(parent, std::string(prefix) + " " + picture, picture, batch,
                         Color(float(std::get<1>(key)) / MergeSteps, float(std::get<2>(key)) / MergeSteps,
                               float(std::get<3>(key)) / MergeSteps, 1));
            continue;
        }
        // The shade is baked into the colour. A tint step of 32 with a shade step of 19 gives 1.0
        // × 0.59375 = 0.59375 per channel.
        const float shade = float(std::get<4>(key)) / MergeSteps;
        const Color colour(float(std::get<1>(key)) / MergeSteps * shade, float(std::get<2>(key)) / MergeSteps * shade,
                           float(std::get<3>(key)) / MergeSteps * shade, 1);
        const std::string name = std::string(prefix) + " " + picture;
        Triangles* mesh = Mesh(name.c_str(), batch.positions, batch.uv, batch.indices, nullptr);
        Attach(parent, *mesh, Textured(name.c_str(), materials.Get(picture.c_str()), colour), picture);
    }
    // Emptied so the same builder can gather the next group.
    batches.clear();
    faces = 0;
}

// --- Camera shots ------------------------------------------------------------------------------

namespace {

// One animation built from the keys, played over a period of seconds through a single frame in the
// given mode.
NodeAnimationController* Keyed(const char* name, double seconds, const std::vector<NodeKey>& keys,
                               AnimationFrame::Mode mode)
{
    NodeAnimation* animation = new NodeAnimation(String(name));
    for (const NodeKey& key : keys)
        animation->AddKeyframe(new NodeKeyframe(key.time, key.place, key.turn, key.size));
    NodeAnimationController* player = new NodeAnimationController(String(name));
    player->SetTrackPeriod(seconds);
    player->AddAnimation(animation);
    player->AddFrame(AnimationFrame(animation, mode, 0.0, 1.0));
    return player;
}

} // namespace

NodeAnimationController* Looping(const char* name, double seconds, const std::vector<NodeKey>& keys)
{
    return Keyed(name, seconds, keys, AnimationFrame::Loop);
}

NodeAnimationController* Track(const char* name, double seconds, const std::vector<Vector3>& points)
{
    std::vector<NodeKey> keys;
    for (size_t i = 0; i < points.size(); ++i)
        keys.push_back({ points.size() > 1 ? double(i) / double(points.size() - 1) : 0.0, points[i], Quaternion(),
                         Vector3(1, 1, 1) });
    return Keyed(name, seconds, keys, AnimationFrame::Once);
}

std::vector<Vector3> SmoothPath(const std::vector<Vector3>& through, double seconds)
{
    // Fewer than two points cannot form a segment, so they are returned unchanged.
    if (through.size() < 2)
        return through;
    // The curve through the points (Catmull-Rom, its ends held), finely sampled.
    const int steps = 48;
    // Clamps past the last point, and with segment 0 reusing point 0, each end is repeated,
    // holding the curve's ends.
    auto point = [&](size_t i) { return through[std::min(i, through.size() - 1)]; };
    std::vector<Vector3> curve;
    for (size_t segment = 0; segment + 1 < through.size(); ++segment) {
        const Vector3 p0 = point(segment == 0 ? 0 : segment - 1), p1 = point(segment), p2 = point(segment + 1),
                      p3 = point(segment + 2);
        for (int step = 0; step < steps; ++step) {
            const float t = float(step) / steps, t2 = t * t, t3 = t2 * t;
            curve.push_back((p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 +
                             (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5f);
        }
    }
    // Samples stop short of each segment's end, so the final point is added explicitly.
    curve.push_back(through.back());
    // Cumulative arc length at each sample, used to place keys by distance.
    std::vector<float> along(curve.size(), 0.0f);
    for (size_t i = 1; i < curve.size(); ++i)
        along[i] = along[i - 1] + (curve[i] - curve[i - 1]).Length();
    const float length = along.back();
    // Keys at even steps of time, placed along the curve so that the camera moves at an
    // even pace but for a gentle start and stop.
    const int keys = std::max(2, int(std::ceil(seconds * 5)));
    std::vector<Vector3> placed;
    size_t at = 0;
    for (int key = 0; key < keys; ++key) {
        const float t = float(key) / float(keys - 1);
        // 0.35 t plus 0.65 smoothstep runs from 0 to 1 and passes 0.5 at t = 0.5. Its slope at the
        // ends is 0.35, not zero, so motion eases in without ever fully stopping.
        const float eased = 0.35f * t + 0.65f * t * t * (3 - 2 * t);
        const float wanted = eased * length;
        // Wanted only grows, so at only moves forward. It stops at size-2, which keeps at+1 a
        // valid index.
        while (at + 2 < curve.size() && along[at + 1] < wanted)
            ++at;
        const float span = along[at + 1] - along[at];
        // Zero-length spans from repeated samples give f = 0, avoiding a division by zero.
        const float f = span > 0 ? std::min(1.0f, std::max(0.0f, (wanted - along[at]) / span)) : 0.0f;
        placed.push_back(curve[at] + (curve[at + 1] - curve[at]) * f);
    }
    return placed;
}

// Both the target and the camera follow their own smoothed paths over the same seconds. The
// camera's aim controller keeps turning it toward the target node.
Camera* Shot(SceneNode& root, const char* name, double seconds, const std::vector<Vector3>& cameraPath,
             const std::vector<Vector3>& targetPath)
{
    // The target is a plain node under root whose only job is to move for the aim to follow.
    SceneNode* target = new SceneNode(String((std::string(name) + " Target").c_str()));
    target->AttachController(Track((std::string(name) + " Target Track").c_str(), seconds, SmoothPath(targetPath, seconds)));
    SceneAuthoring::AttachChild(root, target);
    Camera* camera = new Camera(String(name));
    // Field of view, near distance and far distance are fixed for every shot.
    camera->SetFieldOfView(0.9f);
    camera->SetNearDistance(0.5f);
    // Beyond the far side of the sky from a camera well outside the town.
    camera->SetFarDistance(1200.0f);
    // The controller attached last runs first: the track moves the camera, then the aim
    // turns it from where it now is.
    TargetCameraController* aim = new TargetCameraController(String((std::string(name) + " Aim").c_str()));
    aim->SetTarget(target);
    camera->AttachController(aim);
    camera->AttachController(Track((std::string(name) + " Track").c_str(), seconds, SmoothPath(cameraPath, seconds)));
    SceneAuthoring::AttachChild(root, camera);
    return camera;
}

} // namespace Town

} // namespace Vorn
