// The town's building kit: what every part of the town is made with. Static geometry goes
// through a MeshBuilder, which merges faces of one picture and one sun shade into one mesh,
// so that the whole town draws in a few hundred calls; things that move get nodes of their
// own. Distances are in metres, y is up, the street runs along z (north is +z, east +x).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Pointer.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"

namespace Vorn {

class Camera;
class ColorEffect;
class Light;
class LightmapTextureEffect;
class GeometryNodeEffect;
class NodeAnimationController;
class SceneNode;
class TextureEffect;
class Texture1DLEffect;
class Triangles;

namespace Town {

class Lightmaps;

// The town's own small random generator, so that what is scattered from a seed comes out
// the same on every build: Next gives numbers from 0 up to 1.
class Scatter {
public:
    explicit Scatter(uint32_t seed) : state(seed) {}
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1 << 24);
    }
    float Between(float low, float high) { return low + (high - low) * Next(); }

private:
    uint32_t state;
};

// Every file gets the same time stamp, so the packed archive is the same on every build.
bool Stamp(const char* path);

// The scene's textures, named after their files in the archive's Textures folder.
struct Materials {
    std::vector<Pointer<Texture>> textures;
    // Null when no picture of that name was made.
    Texture* Get(const char* file) const;
    // The atlas that lit static meshes take their lightmap coordinates from; null when
    // the town is built without baked light.
    Lightmaps* lightmaps = nullptr;
    // The sun as a light of the scene, for what the lightmaps cannot serve because it
    // moves; null until it is made.
    Light* sun = nullptr;
};

// Late-afternoon sun, low in the west-south-west; faces are tinted by their angle to it.
extern const Vector3 sunDirection;
// 0.58 for a face turned away from the sun to 1.0 for one facing it.
float SunShade(const Vector3& normal);

Transform At(float x, float y, float z);
Transform At(const Vector3& position, float turnAboutY = 0.0f);
SceneNode* Group(SceneNode& parent, const char* name, const Transform& place);

// A texture effect drawing both sides, as the town's thin walls and boards need.
TextureEffect* Textured(const char* name, Texture* texture, const Color& tint);
// The same, multiplied by a lightmap read through coordinate set 1.
TextureEffect* Lightmapped(const char* name, Texture* texture, const Color& tint, Texture* lightmap);
ColorEffect* Colored(const char* name, const Color& color);
// A texture effect drawing both sides, lit by `sun` as a surface of colour `tint` in the
// open: the sky's light on every side, the sun's on the sides turned to it.
Texture1DLEffect* SunLit(const char* name, Texture* texture, const Color& tint, Light* sun);

// A mesh of its own from positions, texture coordinates and triangles (three indices
// each). The effect may be null, to be set once it is made.
Triangles* Mesh(const char* name, const std::vector<Vector3>& positions, const std::vector<Vector2>& uv,
                const std::vector<int32_t>& indices, GeometryNodeEffect* effect);
// Adds a second coordinate set (the lightmap's) to a mesh.
void SetLightmapCoordinates(Triangles& mesh, const std::vector<Vector2>& uv);
// The world transform of a node from the local transforms of it and its parents.
Transform WorldOf(const SceneNode& node);

// A four-cornered face (corners in order around it) with texture coordinates running 0 to
// uScale along the first edge and 0 to vScale along the last, as its own mesh.
Triangles* Quad(const char* name, const Vector3 (&corners)[4], float uScale, float vScale, GeometryNodeEffect* effect);

// Static faces merged by (picture, tint, sun shade): Commit makes one mesh and one effect
// for each, under the given node. Positions are in that node's space. A face's shade is
// worked out from its normal (the corners' winding, counter-clockwise seen from the front)
// unless it is given; faces are drawn from both sides.
//
// A lit builder (SetLit, with the materials' lightmaps) merges by picture and tint alone:
// its faces get no shade, each gets a chart of the lightmap atlas and a second coordinate
// set on it, and each merged group becomes one mesh per lightmap page it lies on.
class MeshBuilder {
public:
    explicit MeshBuilder(const Materials& materials);

    // A face with its own texture coordinates. `outward` (when not null) names the side it
    // is seen from; else the winding does when no shade is given, and the baker finds the
    // side when one is.
    void Face(const char* picture, const Vector3 (&corners)[4], const Vector2 (&uv)[4], const Color& tint = White,
              float shade = -1.0f, const Vector3* outward = nullptr);
    // A face whose picture repeats every `tile` metres along both edges.
    void Panel(const char* picture, const Vector3 (&corners)[4], float tile, const Color& tint = White,
               float shade = -1.0f);
    void Triangle(const char* picture, const Vector3 (&corners)[3], const Vector2 (&uv)[3], const Color& tint = White,
                  float shade = -1.0f, const Vector3* outward = nullptr);
    // An axis-aligned box from `low` to `high`: four sides and the top, each tiled.
    void Box(const char* picture, const Vector3& low, const Vector3& high, float tile, const Color& tint = White);
    // A box of `size` standing on `centre` (the middle of its floor), turned by `turn`
    // radians about the vertical.
    void TurnedBox(const char* picture, const Vector3& centre, const Vector3& size, float turn, float tile,
                   const Color& tint = White);
    // An upright cylinder (or a cone when the radii differ) of `sides` faces, no caps.
    void Cylinder(const char* picture, const Vector3& base, float bottomRadius, float topRadius, float height, int sides,
                  float tile, const Color& tint = White);

    // One mesh per merged group under `parent`, named "<prefix> <picture>". Blended groups
    // (pictures listed with SetBlended) are sorted and drawn after the opaque ones; alpha-
    // tested ones keep their cut-outs sharp. The builder is empty afterwards.
    void Commit(SceneNode& parent, const char* prefix);
    void SetBlended(const char* picture) { blended[picture] = true; }
    void SetAlphaTested(const char* picture) { alphaTested[picture] = true; }
    // The faces take their light from the lightmaps (when the materials have them).
    void SetLit() { lit = materials.lightmaps != nullptr; }
    // The faces move, so no lightmap serves them: they are lit by the materials' sun as
    // they stand at each frame (when the materials have one), with no painted shade, each
    // face's normals along its outward side (or its winding's when that is unknown).
    void SetSunLit() { sunLit = materials.sun != nullptr; }
    bool IsLit() const { return lit; }
    // Faces added since the last commit.
    int32_t GetFaceCount() const { return faces; }

    static const Color White;

private:
    struct Batch {
        std::vector<Vector3> positions;
        std::vector<Vector2> uv;
        std::vector<int32_t> indices;
        std::vector<int32_t> faceStarts; // each face's first vertex; its corners follow in order
        std::vector<Vector3> faceSides;  // each face's outward side, or (0, 0, 0) when unknown
    };
    // The mesh under `parent` with its effect, blended or alpha-tested as its picture is.
    void Attach(SceneNode& parent, Triangles& mesh, TextureEffect* effect, const std::string& picture) const;
    void CommitLit(SceneNode& parent, const std::string& name, const std::string& picture, const Color& tint,
                   const Batch& batch);
    void CommitSunLit(SceneNode& parent, const std::string& name, const std::string& picture, const Batch& batch,
                      const Color& tint);
    using Key = std::tuple<std::string, int, int, int, int>; // picture, tint r g b, shade step
    Batch& BatchFor(const char* picture, const Color& tint, float shade, const Vector3& normal, const Vector3* outward);

    const Materials& materials;
    std::map<Key, Batch> batches;
    std::map<std::string, bool> blended;
    std::map<std::string, bool> alphaTested;
    int32_t faces = 0;
    bool lit = false;
    bool sunLit = false;
};

// One key of a keyed node: when on its cycle (0 to 1), where, turned how, how large.
struct NodeKey {
    double time;
    Vector3 place;
    Quaternion turn;
    Vector3 size;
};

// A node playing keyed places, turns and sizes in a loop of `seconds`.
NodeAnimationController* Looping(const char* name, double seconds, const std::vector<NodeKey>& keys);

// A camera's track: keyed positions over one cycle, played once per shot.
NodeAnimationController* Track(const char* name, double seconds, const std::vector<Vector3>& points);

// Keys for a track of `seconds` through the given points: a smooth curve through all of
// them, travelled at an even pace with a gentle start and stop, five keys a second.
std::vector<Vector3> SmoothPath(const std::vector<Vector3>& through, double seconds);

// A camera that flies its track while aimed at a target that flies its own (both paths
// smoothed as above); both are put under `root`. The target node is named "<name> Target".
Camera* Shot(SceneNode& root, const char* name, double seconds, const std::vector<Vector3>& cameraPath,
             const std::vector<Vector3>& targetPath);

} // namespace Town

} // namespace Vorn
