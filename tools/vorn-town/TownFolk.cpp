// The town's people and animals: skinned figures whose skeletons, weights and keyed
// cycles are all made here. Each figure is one mesh coloured from the swatches of
// "folk.tga" (a column a material, lighter towards the top), bent by a skeleton of bone
// nodes through a skin controller; every bone plays a looping track of keys sampled from
// the figure's pose at each moment of its cycle, all of one length, so that they keep step.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/SkinController.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Vector4.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownPictures.h"
#include "tools/vorn-town/TownSections.h"
#include "tools/vorn-town/TownStreetParts.h"

namespace Vorn {

namespace Town {

namespace {

const Vector3 XAxis(1, 0, 0), YAxis(0, 1, 0), ZAxis(0, 0, 1);

// A right-handed turn by `angle` about `axis` (the engine's own turns go the other way).
Quaternion Turn(const Vector3& axis, float angle)
{
    return Quaternion::FromAxisAngle(axis, -angle);
}

float Degrees(float d)
{
    return d * Pi / 180.0f;
}

// The turn about the vertical that points a figure's +z along `heading` radians
// (0 north, growing towards the east).
Quaternion Heading(float heading)
{
    return Quaternion::FromAxisAngle(YAxis, -heading);
}

float Smooth(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A bone's share of a vertex.
struct Share {
    int bone;
    float weight;
};

// A ring of a tube: its centre, its half widths across (along the ring's side axis) and
// through (along its other axis), and the bones it follows, their weights adding to one.
struct Ring {
    Vector3 centre;
    float across, through;
    std::vector<Share> shares;
};

// A figure being made: its bones (nodes under the figure's group, placed at their bind
// positions in the figure's space, unturned) and its mesh in that same space.
class Rig {
public:
    Rig(SceneNode& parent, const char* name, const Transform& place)
        : figure(Group(parent, name, place)), title(name)
    {
    }

    int Bone(const char* name, int parent, const Vector3& at)
    {
        SceneNode* under = parent < 0 ? figure : nodes[size_t(parent)];
        const Vector3 from = parent < 0 ? Vector3(0, 0, 0) : bindAt[size_t(parent)];
        nodes.push_back(Group(*under, (title + " " + name).c_str(), At(at.x - from.x, at.y - from.y, at.z - from.z)));
        bindAt.push_back(at);
        parents.push_back(parent);
        return int(nodes.size()) - 1;
    }
    Vector3 BindAt(int bone) const { return bindAt[size_t(bone)]; }
    int Parent(int bone) const { return parents[size_t(bone)]; }
    int BoneCount() const { return int(nodes.size()); }

    // A tube through the rings, `sides` vertices around each, its ring frames turned so
    // that the `side` axis lies across it. Closed at either end when asked, by a point a
    // little beyond the end ring. With `arc` below two pi only that part of the way around
    // is made, centred on the `through` axis (an open shell, for saddles and skirts).
    void Tube(const std::vector<Ring>& rings, int sides, int swatch, const Vector3& side, bool capStart = true,
              bool capEnd = true, float arc = TwoPi)
    {
        const bool open = arc < TwoPi - 0.01f;
        const int around = open ? sides + 1 : sides;
        std::vector<int32_t> first;
        for (size_t r = 0; r < rings.size(); ++r) {
            const Vector3 prev = rings[r == 0 ? 0 : r - 1].centre, next = rings[std::min(r + 1, rings.size() - 1)].centre;
            Vector3 along = next - prev;
            along = along.Length() > 0 ? along * (1.0f / along.Length()) : YAxis;
            Vector3 through = along.Cross(side);
            through = through * (1.0f / through.Length());
            const Vector3 across = through.Cross(along);
            first.push_back(int32_t(positions.size()));
            for (int i = 0; i < around; ++i) {
                const float a = open ? -arc / 2 + arc * float(i) / float(sides) : TwoPi * float(i) / float(sides);
                const Vector3 normal = across * std::sin(a) + through * std::cos(a);
                Add(rings[r].centre + across * (rings[r].across * std::sin(a)) + through * (rings[r].through * std::cos(a)),
                    normal, swatch, rings[r].shares);
            }
        }
        for (size_t r = 0; r + 1 < rings.size(); ++r)
            for (int i = 0; i < sides; ++i) {
                const int32_t a = first[r] + i, b = first[r] + (i + 1) % around, c = first[r + 1] + (i + 1) % around,
                              d = first[r + 1] + i;
                for (int32_t v : { a, b, c, a, c, d })
                    indices.push_back(v);
            }
        if (open)
            return;
        auto cap = [&](size_t r, size_t inner, bool forward) {
            Vector3 out = rings[r].centre - rings[inner].centre;
            const float length = out.Length();
            out = length > 0 ? out * (1.0f / length) : YAxis;
            const float reach = std::min(rings[r].across, rings[r].through) * 0.45f;
            const int32_t tip = int32_t(positions.size());
            Add(rings[r].centre + out * reach, out, swatch, rings[r].shares);
            for (int i = 0; i < sides; ++i) {
                const int32_t a = first[r] + i, b = first[r] + (i + 1) % sides;
                indices.push_back(forward ? a : b);
                indices.push_back(forward ? b : a);
                indices.push_back(tip);
            }
        };
        if (capStart && rings.size() > 1)
            cap(0, 1, false);
        if (capEnd && rings.size() > 1)
            cap(rings.size() - 1, rings.size() - 2, true);
    }

    // The vertices made so far whose bind positions `pick` chooses get their shares from
    // `shares` instead (for cloth that follows more than one bone).
    void Reweigh(int32_t from, const std::function<bool(const Vector3&, std::vector<Share>&)>& shares)
    {
        for (size_t v = size_t(from); v < positions.size(); ++v) {
            std::vector<Share> s;
            if (shares(positions[v], s))
                SetShares(v, s);
        }
    }
    int32_t VertexCount() const { return int32_t(positions.size()); }

    // The mesh under the figure's group, after its bones so that they are placed before it
    // is skinned, with its skin controller and the swatches' picture.
    void Commit(const Materials& materials)
    {
        Triangles* mesh = Mesh(title.c_str(), positions, uv, indices, nullptr);
        const int32_t count = int32_t(positions.size());
        Vector3Buffer* bind = new Vector3Buffer(count);
        Vector4Buffer* weightBuffer = new Vector4Buffer(count);
        Vector4Buffer* boneBuffer = new Vector4Buffer(count);
        for (int32_t v = 0; v < count; ++v) {
            bind->GetElements()[v] = positions[size_t(v)];
            weightBuffer->GetElements()[v] = weights[size_t(v)];
            boneBuffer->GetElements()[v] = bones[size_t(v)];
        }
        SkinController* skin = new SkinController(String((title + " Skin").c_str()));
        for (size_t b = 0; b < nodes.size(); ++b)
            skin->AddBone(nodes[b], At(-bindAt[b].x, -bindAt[b].y, -bindAt[b].z));
        skin->SetBindVertices(bind);
        skin->SetWeights(weightBuffer);
        skin->SetBoneIndices(boneBuffer);
        mesh->AttachController(skin);
        TextureEffect* effect = Textured(title.c_str(), materials.Get("folk.tga"), MeshBuilder::White);
        mesh->SetEffect(effect);
        effect->SetSkinController(skin);
        SceneAuthoring::AttachChild(*figure, mesh);
    }

    // Every bone's looping track over `seconds`, `rate` keys a second, from the pose that
    // `pose` gives at each moment: each bone's turn and the root's place (a bone's place is
    // otherwise its bind offset from its parent).
    struct Pose {
        std::vector<Quaternion> turns;
        Vector3 root;
        std::vector<Vector3> sizes;
    };
    void Animate(double seconds, double rate, const std::function<void(float, Pose&)>& pose)
    {
        const int steps = std::max(2, int(std::ceil(seconds * rate)));
        std::vector<std::vector<NodeKey>> keys(nodes.size());
        for (int i = 0; i <= steps; ++i) {
            Pose p;
            p.turns.assign(nodes.size(), Quaternion());
            p.sizes.assign(nodes.size(), Vector3(1, 1, 1));
            p.root = bindAt[0];
            const double t = double(i) / steps;
            pose(float(t * seconds), p);
            for (size_t b = 0; b < nodes.size(); ++b) {
                const Vector3 place = parents[b] < 0 ? p.root : bindAt[b] - bindAt[size_t(parents[b])];
                keys[b].push_back({ t, place, p.turns[b], p.sizes[b] });
            }
        }
        for (size_t b = 0; b < nodes.size(); ++b)
            nodes[b]->AttachController(Looping((std::string(nodes[b]->GetName().GetBuffer()) + " Cycle").c_str(), seconds, keys[b]));
    }

    // Where every bone of `pose` stands in the figure's space and how it is turned there,
    // as the scene graph will place it (each bone after its parent).
    void Place(const Pose& pose, std::vector<Quaternion>& turn, std::vector<Vector3>& at) const
    {
        turn.assign(nodes.size(), Quaternion());
        at.assign(nodes.size(), Vector3(0, 0, 0));
        std::vector<Vector3> size(nodes.size(), Vector3(1, 1, 1));
        for (size_t b = 0; b < nodes.size(); ++b) {
            const int parent = parents[b];
            if (parent < 0) {
                turn[b] = pose.turns[b], at[b] = pose.root, size[b] = pose.sizes[b];
                continue;
            }
            const size_t up = size_t(parent);
            turn[b] = pose.turns[b] * turn[up];
            at[b] = at[up] + turn[up].Rotate((bindAt[b] - bindAt[up]) * size[up]);
            size[b] = pose.sizes[b] * size[up];
        }
    }

private:
    void Add(const Vector3& position, const Vector3& normal, int swatch, const std::vector<Share>& shares)
    {
        positions.push_back(position);
        // Lighter where the figure faces the sky, darker underneath: the swatch's rows run
        // from lit at the top to shaded at the bottom.
        const float up = normal.Length() > 0 ? normal.y / normal.Length() : 0.0f;
        const float light = std::clamp(0.5f + 0.5f * up, 0.0f, 1.0f);
        uv.push_back(Vector2((float(swatch) + 0.5f) / float(FolkSwatchCount), 0.92f - 0.84f * light));
        weights.push_back(Vector4(0, 0, 0, 0));
        bones.push_back(Vector4(0, 0, 0, 0));
        SetShares(positions.size() - 1, shares);
    }
    void SetShares(size_t v, const std::vector<Share>& shares)
    {
        float w[4] = { 0, 0, 0, 0 }, b[4] = { 0, 0, 0, 0 }, total = 0;
        for (size_t i = 0; i < shares.size() && i < 4; ++i) {
            w[i] = shares[i].weight;
            b[i] = float(shares[i].bone);
            total += w[i];
        }
        if (total <= 0)
            total = w[0] = 1;
        weights[v] = Vector4(w[0] / total, w[1] / total, w[2] / total, w[3] / total);
        bones[v] = Vector4(b[0], b[1], b[2], b[3]);
    }

    SceneNode* figure;
    std::string title;
    std::vector<SceneNode*> nodes;
    std::vector<Vector3> bindAt;
    std::vector<int> parents;
    std::vector<Vector3> positions;
    std::vector<Vector2> uv;
    std::vector<Vector4> weights, bones;
    std::vector<int32_t> indices;
};

std::vector<Share> Only(int bone)
{
    return { { bone, 1.0f } };
}

std::vector<Share> Blend(int a, int b, float toB)
{
    return { { a, 1.0f - toB }, { b, toB } };
}

Vector3 Unit(const Vector3& v, const Vector3& otherwise)
{
    const float length = v.Length();
    return length > 1e-6f ? v * (1.0f / length) : otherwise;
}

// The shortest turn that takes the direction `from` to the direction `to`.
Quaternion Arc(const Vector3& from, const Vector3& to)
{
    const Vector3 a = Unit(from, YAxis), b = Unit(to, YAxis);
    const float cosine = std::clamp(a.Dot(b), -1.0f, 1.0f);
    Vector3 axis = a.Cross(b);
    if (axis.Length() < 1e-6f)
        axis = std::fabs(a.x) < 0.9f ? a.Cross(XAxis) : a.Cross(ZAxis);
    return Turn(Unit(axis, XAxis), std::acos(cosine));
}

// Turns a limb of two bones (`upper` from its joint to `lower`'s, `lower` to `end`'s) so
// that `end`'s joint comes to `target` in the figure's space, or as near as the limb
// reaches, the middle joint bending out towards `pole`. The turns of the bones above
// `upper` must already be in the pose.
void Reach(const Rig& rig, Rig::Pose& pose, int upper, int lower, int end, const Vector3& target, const Vector3& pole)
{
    std::vector<Quaternion> turn;
    std::vector<Vector3> at;
    rig.Place(pose, turn, at);
    const Quaternion above = turn[size_t(rig.Parent(upper))];
    const Vector3 first = rig.BindAt(lower) - rig.BindAt(upper), second = rig.BindAt(end) - rig.BindAt(lower);
    const float a = first.Length(), b = second.Length();
    const Vector3 start = at[size_t(upper)];
    const Vector3 along = Unit(target - start, -YAxis);
    const float reach = std::clamp((target - start).Length(), std::fabs(a - b) + 1e-3f, a + b - 1e-3f);
    // The middle joint on the circle where the two bones meet, on the pole's side.
    const float x = (a * a - b * b + reach * reach) / (2 * reach);
    const float h = std::sqrt(std::max(0.0f, a * a - x * x));
    const Vector3 out = Unit(pole - along * pole.Dot(along), Unit(along.Cross(XAxis), ZAxis));
    const Vector3 middle = start + along * x + out * h, tip = start + along * reach;
    pose.turns[size_t(upper)] = Arc(first, above.Conjugate().Rotate(middle - start));
    const Quaternion upperTurn = pose.turns[size_t(upper)] * above;
    pose.turns[size_t(lower)] = Arc(second, upperTurn.Conjugate().Rotate(tip - middle));
}

// --- People ------------------------------------------------------------------------------------

// A grown person's skeleton, standing upright facing +z with the arms hanging, feet at
// y = 0; `tall` scales it.
struct Person {
    int hips, spine, chest, neck, head;
    int upperArm[2], forearm[2], hand[2];
    int thigh[2], shin[2], foot[2];
};

// What a person wears: the swatches, and whether a long coat or a skirt hangs from the
// waist (a skirt hides the legs down to the ankles).
struct Dress {
    int skin, shirt, coat, trousers, boots, hat, hair;
    bool longCoat, skirt, hatOn;
    int apron = -1; // over a skirt, when there is one
};

Person PersonBones(Rig& rig, float tall)
{
    Person p;
    auto at = [&](float x, float y, float z) { return Vector3(x, y, z) * tall; };
    p.hips = rig.Bone("Hips", -1, at(0, 0.95f, 0));
    p.spine = rig.Bone("Spine", p.hips, at(0, 1.15f, 0));
    p.chest = rig.Bone("Chest", p.spine, at(0, 1.34f, 0));
    p.neck = rig.Bone("Neck", p.chest, at(0, 1.52f, 0));
    p.head = rig.Bone("Head", p.neck, at(0, 1.6f, 0.01f));
    const char* sideName[2] = { "Left", "Right" };
    for (int s = 0; s < 2; ++s) {
        const float x = s == 0 ? 1.0f : -1.0f;
        const std::string n = sideName[s];
        p.upperArm[s] = rig.Bone((n + " Arm").c_str(), p.chest, at(0.19f * x, 1.45f, 0));
        p.forearm[s] = rig.Bone((n + " Forearm").c_str(), p.upperArm[s], at(0.22f * x, 1.16f, 0));
        p.hand[s] = rig.Bone((n + " Hand").c_str(), p.forearm[s], at(0.23f * x, 0.9f, 0.02f));
        p.thigh[s] = rig.Bone((n + " Thigh").c_str(), p.hips, at(0.095f * x, 0.92f, 0));
        p.shin[s] = rig.Bone((n + " Shin").c_str(), p.thigh[s], at(0.1f * x, 0.5f, 0));
        p.foot[s] = rig.Bone((n + " Foot").c_str(), p.shin[s], at(0.1f * x, 0.08f, 0));
    }
    return p;
}

void PersonMesh(Rig& rig, const Person& p, const Dress& d, float tall)
{
    auto at = [&](float x, float y, float z) { return Vector3(x, y, z) * tall; };
    const float t = tall;
    // The trunk, hips to neck; the shirt shows above a coat's collar.
    const int body = d.longCoat || d.skirt ? d.coat : d.shirt;
    rig.Tube({ { at(0, 0.86f, 0), 0.15f * t, 0.1f * t, Only(p.hips) },
               { at(0, 1.0f, 0), 0.155f * t, 0.105f * t, Blend(p.hips, p.spine, 0.3f) },
               { at(0, 1.14f, 0), 0.14f * t, 0.1f * t, Blend(p.hips, p.spine, 0.65f) },
               { at(0, 1.26f, 0.005f), 0.155f * t, 0.11f * t, Blend(p.spine, p.chest, 0.5f) },
               { at(0, 1.38f, 0.01f), 0.175f * t, 0.115f * t, Only(p.chest) },
               { at(0, 1.46f, 0), 0.16f * t, 0.1f * t, Only(p.chest) },
               { at(0, 1.5f, 0), 0.08f * t, 0.06f * t, Blend(p.chest, p.neck, 0.3f) } },
             10, body, XAxis, true, false);
    rig.Tube({ { at(0, 1.49f, 0), 0.05f * t, 0.05f * t, Blend(p.chest, p.neck, 0.5f) },
               { at(0, 1.57f, 0.01f), 0.048f * t, 0.05f * t, Blend(p.neck, p.head, 0.3f) } },
             6, d.skin, XAxis, false, false);
    // The head, a little longer than wide, the jaw forward.
    rig.Tube({ { at(0, 1.56f, 0.015f), 0.05f * t, 0.055f * t, Blend(p.neck, p.head, 0.6f) },
               { at(0, 1.6f, 0.03f), 0.07f * t, 0.08f * t, Only(p.head) },
               { at(0, 1.67f, 0.02f), 0.085f * t, 0.1f * t, Only(p.head) },
               { at(0, 1.75f, 0.0f), 0.085f * t, 0.1f * t, Only(p.head) },
               { at(0, 1.8f, -0.01f), 0.06f * t, 0.07f * t, Only(p.head) } },
             8, d.skin, XAxis, false, true);
    if (d.hatOn) {
        // A wide brim and a creased crown.
        rig.Tube({ { at(0, 1.765f, 0.0f), 0.06f * t, 0.06f * t, Only(p.head) },
                   { at(0, 1.77f, 0.0f), 0.19f * t, 0.2f * t, Only(p.head) },
                   { at(0, 1.785f, 0.0f), 0.2f * t, 0.21f * t, Only(p.head) },
                   { at(0, 1.79f, 0.0f), 0.095f * t, 0.105f * t, Only(p.head) },
                   { at(0, 1.9f, 0.0f), 0.085f * t, 0.095f * t, Only(p.head) },
                   { at(0, 1.92f, 0.0f), 0.05f * t, 0.07f * t, Only(p.head) } },
                 10, d.hat, XAxis, false, true);
    } else {
        // Hair gathered in a bun at the back.
        rig.Tube({ { at(0, 1.7f, -0.05f), 0.09f * t, 0.07f * t, Only(p.head) },
                   { at(0, 1.78f, -0.04f), 0.09f * t, 0.08f * t, Only(p.head) },
                   { at(0, 1.83f, -0.02f), 0.05f * t, 0.05f * t, Only(p.head) } },
                 8, d.hair, XAxis, false, true);
        rig.Tube({ { at(0, 1.72f, -0.1f), 0.045f * t, 0.045f * t, Only(p.head) },
                   { at(0, 1.74f, -0.14f), 0.05f * t, 0.05f * t, Only(p.head) } },
                 6, d.hair, XAxis, true, true);
    }
    for (int s = 0; s < 2; ++s) {
        const float x = s == 0 ? 1.0f : -1.0f;
        // The arm: the shoulder shared with the chest, the elbow spread over three rings
        // so that it bends round instead of folding flat.
        const int sleeve = d.longCoat || d.skirt ? d.coat : d.shirt;
        rig.Tube({ { at(0.16f * x, 1.47f, 0), 0.06f * t, 0.06f * t, Blend(p.chest, p.upperArm[s], 0.5f) },
                   { at(0.2f * x, 1.4f, 0), 0.058f * t, 0.06f * t, Blend(p.chest, p.upperArm[s], 0.85f) },
                   { at(0.21f * x, 1.24f, 0), 0.05f * t, 0.052f * t, Only(p.upperArm[s]) },
                   { at(0.22f * x, 1.16f, 0), 0.046f * t, 0.05f * t, Blend(p.upperArm[s], p.forearm[s], 0.5f) },
                   { at(0.22f * x, 1.09f, 0), 0.044f * t, 0.046f * t, Blend(p.upperArm[s], p.forearm[s], 0.85f) },
                   { at(0.23f * x, 0.94f, 0.01f), 0.042f * t, 0.042f * t, Only(p.forearm[s]) } },
                 7, sleeve, ZAxis, false, true);
        rig.Tube({ { at(0.23f * x, 0.95f, 0.01f), 0.03f * t, 0.03f * t, Blend(p.forearm[s], p.hand[s], 0.5f) },
                   { at(0.23f * x, 0.88f, 0.02f), 0.025f * t, 0.045f * t, Only(p.hand[s]) },
                   { at(0.23f * x, 0.8f, 0.025f), 0.02f * t, 0.035f * t, Only(p.hand[s]) } },
                 6, d.skin, ZAxis, false, true);
        // The leg: the hip shared with the hips, the knee spread like the elbow.
        rig.Tube({ { at(0.09f * x, 0.95f, 0), 0.085f * t, 0.09f * t, Blend(p.hips, p.thigh[s], 0.4f) },
                   { at(0.095f * x, 0.82f, 0.005f), 0.078f * t, 0.085f * t, Blend(p.hips, p.thigh[s], 0.85f) },
                   { at(0.1f * x, 0.62f, 0.01f), 0.062f * t, 0.068f * t, Only(p.thigh[s]) },
                   { at(0.1f * x, 0.5f, 0.01f), 0.055f * t, 0.06f * t, Blend(p.thigh[s], p.shin[s], 0.5f) },
                   { at(0.1f * x, 0.42f, 0.0f), 0.055f * t, 0.06f * t, Blend(p.thigh[s], p.shin[s], 0.85f) },
                   { at(0.1f * x, 0.28f, 0.0f), 0.05f * t, 0.055f * t, Only(p.shin[s]) } },
                 7, d.trousers, ZAxis, false, false);
        // The boot, from the calf down to the toe.
        rig.Tube({ { at(0.1f * x, 0.3f, 0.0f), 0.052f * t, 0.056f * t, Only(p.shin[s]) },
                   { at(0.1f * x, 0.12f, 0.0f), 0.045f * t, 0.05f * t, Blend(p.shin[s], p.foot[s], 0.3f) } },
                 7, d.boots, ZAxis, false, false);
        rig.Tube({ { at(0.1f * x, 0.07f, -0.06f), 0.045f * t, 0.06f * t, Blend(p.shin[s], p.foot[s], 0.5f) },
                   { at(0.1f * x, 0.05f, 0.05f), 0.045f * t, 0.045f * t, Only(p.foot[s]) },
                   { at(0.1f * x, 0.035f, 0.16f), 0.04f * t, 0.03f * t, Only(p.foot[s]) } },
                 6, d.boots, XAxis, true, true);
    }
    if (d.longCoat || d.skirt) {
        // The coat's skirts or the dress, from the waist down: each side of the hem
        // follows its leg partly, more the further down, so that a stride does not push
        // the leg through the cloth.
        const int32_t from = rig.VertexCount();
        const float hem = d.skirt ? 0.07f : 0.42f;
        const float flare = d.skirt ? 0.1f : 0.06f;
        rig.Tube({ { at(0, 1.02f, 0), 0.158f * t, 0.108f * t, Only(p.hips) },
                   { at(0, 0.86f, 0), 0.17f * t, 0.125f * t, Only(p.hips) },
                   { at(0, (0.86f + hem) / 2, 0), (0.19f + flare / 2) * t, (0.14f + flare / 2) * t, Only(p.hips) },
                   { at(0, hem, -0.01f), (0.2f + flare) * t, (0.15f + flare) * t, Only(p.hips) } },
                 12, d.coat, XAxis, false, false);
        if (d.skirt && d.apron >= 0)
            // Over the front of the skirt, down to below the knees.
            rig.Tube({ { at(0, 1.0f, 0), 0.168f * t, 0.12f * t, Only(p.hips) },
                       { at(0, 0.86f, 0), 0.182f * t, 0.14f * t, Only(p.hips) },
                       { at(0, 0.42f, -0.005f), 0.26f * t, 0.215f * t, Only(p.hips) } },
                     8, d.apron, XAxis, false, false, Degrees(140));
        const float top = 0.86f * tall, bottom = hem * tall;
        rig.Reweigh(from, [&](const Vector3& v, std::vector<Share>& shares) {
            if (v.y > top)
                return false;
            const float down = std::clamp((top - v.y) / (top - bottom), 0.0f, 1.0f);
            const float left = Smooth(-0.12f * tall, 0.12f * tall, v.x);
            const float follow = (d.skirt ? 0.35f : 0.55f) * down;
            shares = { { p.hips, 1 - follow }, { p.thigh[0], follow * left }, { p.thigh[1], follow * (1 - left) } };
            return true;
        });
    }
}

// The angles of a walk at stride phase `phase` (radians; one stride is two steps), scaled
// by `amount` (0 standing, 1 walking).
void WalkPose(const Person& p, float phase, float amount, Rig::Pose& pose)
{
    for (int s = 0; s < 2; ++s) {
        const float ph = phase + (s == 0 ? 0.0f : Pi);
        const float swing = std::sin(ph);               // the leg forward at +1
        const float lifting = std::max(0.0f, std::cos(ph)); // swinging through
        const float thigh = amount * (Degrees(24) * swing + Degrees(6));
        const float knee = amount * (Degrees(6) + Degrees(48) * lifting * lifting);
        pose.turns[size_t(p.thigh[s])] = Turn(XAxis, -thigh);
        pose.turns[size_t(p.shin[s])] = Turn(XAxis, knee);
        pose.turns[size_t(p.foot[s])] = Turn(XAxis, amount * (Degrees(-14) * swing + Degrees(8)) - knee * 0.4f + thigh * 0.6f);
        // Arms against the legs, the elbows a little bent.
        const float arm = amount * Degrees(18) * -swing;
        const float side = s == 0 ? 1.0f : -1.0f;
        pose.turns[size_t(p.upperArm[s])] = Turn(XAxis, -arm) * Turn(ZAxis, side * Degrees(4));
        pose.turns[size_t(p.forearm[s])] = Turn(XAxis, -(Degrees(10) + amount * Degrees(12) * std::max(0.0f, -swing)));
    }
    pose.turns[size_t(p.hips)] = Turn(YAxis, amount * Degrees(5) * std::sin(phase)) * pose.turns[size_t(p.hips)];
    pose.turns[size_t(p.chest)] = Turn(YAxis, -amount * Degrees(7) * std::sin(phase)) * Turn(XAxis, amount * Degrees(4));
}

// The sheriff, leaning his right shoulder on a porch post of his office with one boot
// crossed over the other, thumbs in his belt; he breathes, looks up and down the street
// now and then and uncrosses his boots for a while.
void Sheriff(SceneNode& root, const Materials& materials)
{
    // The southmost post of the office's porch, at the boardwalk's street edge; he stands
    // on the boards just north of it, facing west across the street, clear of the door and
    // of the poster shot's camera, which passes the next post north.
    const Vector3 post(9.18f, Layout::BoardwalkHeight, -29.85f);
    Rig rig(root, "Sheriff", At(post + Vector3(0.3f, 0, 0.32f), HalfPi));
    const float tall = 1.02f;
    const Person p = PersonBones(rig, tall);
    PersonMesh(rig, p, { Folk::Skin, Folk::Shirt, Folk::Vest, Folk::Trousers, Folk::Boots, Folk::Hat, Folk::Hair,
                         false, false, true }, tall);
    // The vest over the shirt, and the star on it.
    rig.Tube({ { Vector3(0, 1.0f, 0) * tall, 0.158f * tall, 0.108f * tall, Only(p.hips) },
               { Vector3(0, 1.14f, 0) * tall, 0.145f * tall, 0.105f * tall, Blend(p.hips, p.spine, 0.65f) },
               { Vector3(0, 1.26f, 0.005f) * tall, 0.16f * tall, 0.115f * tall, Blend(p.spine, p.chest, 0.5f) },
               { Vector3(0, 1.38f, 0.01f) * tall, 0.18f * tall, 0.12f * tall, Only(p.chest) },
               { Vector3(0, 1.46f, 0) * tall, 0.13f * tall, 0.09f * tall, Only(p.chest) } },
             10, Folk::Vest, XAxis, false, false, Degrees(300));
    rig.Tube({ { Vector3(0.07f, 1.33f, 0.118f) * tall, 0.004f, 0.025f, Only(p.chest) },
               { Vector3(0.07f, 1.36f, 0.121f) * tall, 0.004f, 0.025f, Only(p.chest) } },
             5, Folk::Brass, ZAxis, true, true);
    // A gun belt.
    rig.Tube({ { Vector3(0, 0.9f, 0) * tall, 0.163f * tall, 0.113f * tall, Only(p.hips) },
               { Vector3(0, 0.95f, 0) * tall, 0.165f * tall, 0.115f * tall, Only(p.hips) } },
             10, Folk::Leather, XAxis, false, false);
    rig.Commit(materials);
    rig.Animate(16.0, 8.0, [&](float s, Rig::Pose& pose) {
        // Leaning towards his right, where the post is; the legs stay upright under him.
        const float lean = Degrees(6);
        const float breath = std::sin(TwoPi * s / 4.0f);
        pose.root = rig.BindAt(p.hips) + Vector3(0.03f, -0.01f, 0);
        pose.turns[size_t(p.hips)] = Turn(ZAxis, lean);
        pose.turns[size_t(p.spine)] = Turn(ZAxis, Degrees(2)) * Turn(XAxis, Degrees(-2));
        pose.turns[size_t(p.chest)] = Turn(XAxis, Degrees(1.5f) * breath);
        pose.sizes[size_t(p.chest)] = Vector3(1 + 0.012f * breath, 1, 1 + 0.02f * breath);
        // Looking up the street, back, then down it; the head still between.
        const float look = Degrees(40) * (Smooth(2, 3.2f, s) - Smooth(6, 7.2f, s)) -
                           Degrees(35) * (Smooth(9, 10.4f, s) - Smooth(13, 14.2f, s));
        pose.turns[size_t(p.neck)] = Turn(YAxis, look * 0.4f) * Turn(ZAxis, -lean * 0.5f);
        pose.turns[size_t(p.head)] = Turn(YAxis, look * 0.6f) * Turn(ZAxis, -lean * 0.5f);
        // Thumbs in the belt: upper arms out, elbows bent forward.
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? 1.0f : -1.0f;
            pose.turns[size_t(p.upperArm[side])] = Turn(ZAxis, x * Degrees(20)) * Turn(XAxis, Degrees(10));
            pose.turns[size_t(p.forearm[side])] = Turn(XAxis, Degrees(-70)) * Turn(YAxis, -x * Degrees(30));
            pose.turns[size_t(p.hand[side])] = Turn(ZAxis, -x * Degrees(10));
        }
        // The right leg takes his weight; the left crosses in front of it, its toe to the
        // boards, and stands beside it for a while in the middle of the cycle.
        const float crossed = 1.0f - (Smooth(7.5f, 8.3f, s) - Smooth(11.5f, 12.3f, s));
        pose.turns[size_t(p.thigh[1])] = Turn(ZAxis, -lean);
        pose.turns[size_t(p.shin[1])] = Turn(XAxis, Degrees(2));
        pose.turns[size_t(p.thigh[0])] = Turn(ZAxis, -lean - crossed * Degrees(11)) * Turn(XAxis, -crossed * Degrees(9));
        pose.turns[size_t(p.shin[0])] = Turn(XAxis, crossed * Degrees(8));
        pose.turns[size_t(p.foot[0])] = Turn(XAxis, crossed * Degrees(35));
    });
}

// A man in a hat and a long coat walking the west boardwalk from the general store to the
// saloon's swinging doors, stopping there a while with a touch to his hat brim before he
// turns and walks back.
void Walker(SceneNode& root, const Materials& materials)
{
    const float x = -10.7f, south = -29.0f, north = Layout::SaloonDoors.z, deck = Layout::BoardwalkHeight;
    Rig rig(root, "Man In A Long Coat", At(0, 0, 0));
    const float tall = 1.0f;
    const Person p = PersonBones(rig, tall);
    PersonMesh(rig, p, { Folk::Skin, Folk::Shirt, Folk::Coat, Folk::Trousers, Folk::Boots, Folk::Hat, Folk::Hair,
                         true, false, true }, tall);
    rig.Commit(materials);
    const float speed = 1.25f, stride = 1.4f, length = north - south;
    const float walk = length / speed, turn = 1.2f, stay = 6.0f;
    const double cycle = double(2 * walk + 2 * turn + stay + 1.0f);
    rig.Animate(cycle, 10.0, [&](float s, Rig::Pose& pose) {
        // Where on his round: up to the doors, turning to them, waiting, turning back,
        // walking back, turning north again.
        float z, heading, amount, distance;
        const float t1 = walk, t2 = t1 + turn, t3 = t2 + stay, t4 = t3 + turn, t5 = t4 + walk;
        if (s < t1) {
            const float f = s / walk;
            z = south + length * f, heading = 0, amount = 1, distance = length * f;
        } else if (s < t2) {
            const float f = Smooth(0, 1, (s - t1) / turn);
            z = north, heading = -HalfPi * f, amount = 0.5f * std::sin(Pi * f), distance = length + f * 0.5f;
        } else if (s < t3) {
            z = north, heading = -HalfPi, amount = 0, distance = length + 0.5f;
        } else if (s < t4) {
            const float f = Smooth(0, 1, (s - t3) / turn);
            z = north, heading = -HalfPi - HalfPi * f, amount = 0.5f * std::sin(Pi * f), distance = length + 0.5f + f * 0.5f;
        } else if (s < t5) {
            const float f = (s - t4) / walk;
            z = north - length * f, heading = -Pi, amount = 1, distance = length + 1 + length * f;
        } else {
            const float f = Smooth(0, 1, (s - t5) / (float(cycle) - t5));
            z = south, heading = -Pi - Pi * f, amount = 0.5f * std::sin(Pi * f), distance = 2 * length + 1 + f * 0.7f;
        }
        // Easing into and out of the walk over its first and last metre.
        if (s < t1)
            amount = std::min(1.0f, 0.3f + std::min(z - south, north - z));
        else if (s >= t4 && s < t5)
            amount = std::min(1.0f, 0.3f + std::min(z - south, north - z));
        const float phase = TwoPi * distance / stride;
        WalkPose(p, phase, amount, pose);
        const float bob = 0.022f * amount * (1 - std::cos(2 * phase)) / 2;
        pose.root = Vector3(x, deck + rig.BindAt(p.hips).y - 0.015f * amount - bob, z);
        pose.turns[size_t(p.hips)] = Heading(heading) * pose.turns[size_t(p.hips)];
        // At the doors: a look inside, a touch of the hat brim with the right hand.
        if (s >= t2 && s < t3) {
            const float w = s - t2;
            const float touch = Smooth(1.0f, 1.6f, w) - Smooth(2.4f, 3.0f, w);
            pose.turns[size_t(p.upperArm[1])] = Turn(XAxis, -touch * Degrees(70)) * Turn(ZAxis, touch * Degrees(-25));
            pose.turns[size_t(p.forearm[1])] = Turn(XAxis, -touch * Degrees(115) - Degrees(10));
            pose.turns[size_t(p.head)] = Turn(XAxis, touch * Degrees(8)) *
                                         Turn(YAxis, Degrees(20) * (Smooth(3.5f, 4.3f, w) - Smooth(5.0f, 5.8f, w)));
        }
    });
}

// A woman sweeping the hotel's boardwalk south of its door, the broom's straw on the
// boards: strokes across in front of her, a pause to straighten her back and look up the
// street, then a step round to sweep the next stretch and back again.
void Sweeper(SceneNode& root, const Materials& materials)
{
    const Vector3 spot(10.3f, Layout::BoardwalkHeight, -44.6f);
    Rig rig(root, "Woman With A Broom", At(spot.x, spot.y, spot.z));
    const float tall = 0.95f;
    const Person p = PersonBones(rig, tall);
    Dress dress = { Folk::Skin, Folk::Dress, Folk::Dress, Folk::Dress, Folk::Boots, Folk::Hat, Folk::Hair,
                    false, true, false };
    dress.apron = Folk::Apron;
    PersonMesh(rig, p, dress, tall);
    // The broom turns about her upper hand's grip, which goes with her hips; it hangs
    // straight down from there in the bind pose: the handle, then the straw bound flat.
    const Vector3 grip = Vector3(0.03f, 1.16f, 0.2f) * tall;
    const int broom = rig.Bone("Broom", p.hips, grip);
    const float handle = 0.84f, straw = 0.33f, length = handle + straw;
    rig.Tube({ { grip + Vector3(0, 0.12f, 0), 0.014f, 0.014f, Only(broom) },
               { grip - Vector3(0, handle + 0.02f, 0), 0.014f, 0.014f, Only(broom) } },
             5, Folk::Leather, XAxis, true, true);
    rig.Tube({ { grip - Vector3(0, handle - 0.04f, 0), 0.025f, 0.035f, Only(broom) },
               { grip - Vector3(0, handle + 0.06f, 0), 0.033f, 0.08f, Only(broom) },
               { grip - Vector3(0, handle + 0.18f, 0), 0.035f, 0.14f, Only(broom) },
               { grip - Vector3(0, length, 0), 0.022f, 0.16f, Only(broom) } },
             8, Folk::Straw, XAxis, true, true);
    rig.Commit(materials);

    const float stroke = 1.2f;
    const float headings[2] = { -2.2f, -1.75f };
    rig.Animate(20.0, 12.0, [&](float s, Rig::Pose& pose) {
        // Sweeping from the start to 7.2 s and from 11 s to 18.2 s; turned to the second
        // stretch between 9.6 and 10.8 s and back between 18.6 and 19.8 s.
        const float sweeping = Smooth(0.0f, 0.6f, s) - Smooth(6.8f, 7.8f, s) + Smooth(10.6f, 11.4f, s) -
                               Smooth(17.8f, 18.6f, s);
        const float turned = Smooth(9.6f, 10.8f, s) - Smooth(18.6f, 19.8f, s);
        const float heading = headings[0] + (headings[1] - headings[0]) * turned;
        // The stroke: pushed across from her right to her left with the straw on the boards,
        // lifted a little on the way back.
        const float u = std::fmod(s, stroke) / stroke;
        const float across = u < 0.62f ? 0.45f - 0.85f * Smooth(0, 0.62f, u) : -0.4f + 0.85f * Smooth(0.62f, 1, u);
        const float lift = u < 0.62f ? 0.0f : 0.04f * std::sin(Pi * (u - 0.62f) / 0.38f);
        const float yaw = sweeping * across;
        const float bend = Degrees(5) + sweeping * Degrees(11);
        const float knee = Degrees(4) + sweeping * Degrees(6);
        pose.root = rig.BindAt(p.hips) - Vector3(0, 0.88f * tall * (1 - std::cos(knee)) + 0.005f, 0);
        pose.turns[size_t(p.hips)] = Turn(XAxis, bend) * Turn(YAxis, yaw * 0.15f) * Heading(heading);
        pose.turns[size_t(p.spine)] = Turn(XAxis, sweeping * Degrees(7)) * Turn(YAxis, yaw * 0.2f);
        const float breath = std::sin(TwoPi * s / 3.5f);
        pose.turns[size_t(p.chest)] = Turn(XAxis, Degrees(1) * breath) * Turn(YAxis, yaw * 0.25f);
        // Upright legs under the bent hips, the knees soft; a step with each foot as she
        // turns, so that her feet do not slide round on the boards.
        auto step = [&](float at) { return std::sin(Pi * std::clamp((s - at) / 0.5f, 0.0f, 1.0f)); };
        const float lifted[2] = { step(9.7f) + step(18.7f), step(10.2f) + step(19.2f) };
        for (int side = 0; side < 2; ++side) {
            const float k = knee + lifted[side] * Degrees(25);
            pose.turns[size_t(p.thigh[side])] = Turn(XAxis, -k) * Turn(YAxis, -yaw * 0.15f) * Turn(XAxis, -bend);
            pose.turns[size_t(p.shin[side])] = Turn(XAxis, 2 * k);
            pose.turns[size_t(p.foot[side])] = Turn(XAxis, -k);
        }
        // Her eyes on the straw while she sweeps; in the pause a look up the street.
        const float look = Smooth(8.0f, 8.8f, s) - Smooth(9.4f, 10.0f, s);
        pose.turns[size_t(p.neck)] = Turn(XAxis, sweeping * Degrees(12)) * Turn(YAxis, yaw * 0.2f + look * Degrees(25));
        pose.turns[size_t(p.head)] = Turn(XAxis, sweeping * Degrees(14)) * Turn(YAxis, yaw * 0.3f + look * Degrees(35));

        // The broom: from the grip down to where the straw meets the boards (or a little
        // above on the way back), leaning out along her heading turned by the stroke.
        std::vector<Quaternion> turn;
        std::vector<Vector3> at;
        rig.Place(pose, turn, at);
        const Vector3 pivot = at[size_t(broom)];
        const float down = std::clamp((pivot.y - lift) / length, 0.0f, 0.999f);
        const Quaternion facing = Heading(heading + yaw);
        const Vector3 lean = facing.Rotate(ZAxis) * std::sqrt(1 - down * down) - YAxis * down;
        const Quaternion held = facing * Arc(-YAxis, lean);
        pose.turns[size_t(broom)] = held * turn[size_t(p.hips)].Conjugate();
        // Her hands on the handle, the left at the grip, the right further down, the
        // elbows out and back.
        const Vector3 grips[2] = { pivot, pivot + lean * 0.34f };
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? 1.0f : -1.0f;
            const Vector3 shoulder = at[size_t(p.upperArm[side])];
            const Vector3 wrist = grips[side] - Unit(grips[side] - shoulder, -YAxis) * (0.07f * tall);
            const Vector3 pole = turn[size_t(p.chest)].Rotate(Vector3(x * 0.8f, -0.5f, -0.4f));
            Reach(rig, pose, p.upperArm[side], p.forearm[side], p.hand[side], wrist, pole);
        }
    });
}

// --- The horse ---------------------------------------------------------------------------------

struct Horse {
    int body, barrel, neck, neck2, head, tail, tail2, tail3;
    int upper[4], lower[4], hoof[4]; // front left, front right, hind left, hind right
};

// A saddled horse tied at the saloon's southern hitching rail, its head to the rail:
// breathing, shifting its weight from one hind leg to the other, swishing its tail and
// now and then lowering its head to the ground.
void SaddledHorse(SceneNode& root, const Materials& materials)
{
    const float rail = Layout::StreetHalfWidth - 0.7f;
    Rig rig(root, "Horse At The Saloon", At(Vector3(-(rail - 1.75f), 0, -14.6f), HalfPi));
    Horse h;
    h.body = rig.Bone("Body", -1, Vector3(0, 1.3f, 0));
    h.barrel = rig.Bone("Barrel", h.body, Vector3(0, 1.2f, 0.05f));
    h.neck = rig.Bone("Neck", h.body, Vector3(0, 1.42f, 0.62f));
    h.neck2 = rig.Bone("Upper Neck", h.neck, Vector3(0, 1.72f, 0.9f));
    h.head = rig.Bone("Head", h.neck2, Vector3(0, 1.95f, 1.08f));
    h.tail = rig.Bone("Tail", h.body, Vector3(0, 1.42f, -0.82f));
    h.tail2 = rig.Bone("Tail Middle", h.tail, Vector3(0, 1.15f, -0.92f));
    h.tail3 = rig.Bone("Tail End", h.tail2, Vector3(0, 0.85f, -0.95f));
    const char* legName[4] = { "Front Left", "Front Right", "Hind Left", "Hind Right" };
    const Vector3 legTop[4] = { { 0.19f, 1.1f, 0.55f }, { -0.19f, 1.1f, 0.55f }, { 0.2f, 1.15f, -0.58f }, { -0.2f, 1.15f, -0.58f } };
    const float jointZ[4] = { 0.58f, 0.58f, -0.74f, -0.74f };
    for (int l = 0; l < 4; ++l) {
        const std::string n = legName[l];
        h.upper[l] = rig.Bone((n + " Leg").c_str(), h.body, legTop[l]);
        h.lower[l] = rig.Bone((n + " Cannon").c_str(), h.upper[l], Vector3(legTop[l].x, 0.55f, jointZ[l]));
        h.hoof[l] = rig.Bone((n + " Hoof").c_str(), h.lower[l], Vector3(legTop[l].x, 0.14f, jointZ[l] + 0.02f));
    }
    // The body: chest to rump, the middle breathing with the barrel.
    rig.Tube({ { Vector3(0, 1.3f, 0.86f), 0.12f, 0.16f, Blend(h.body, h.neck, 0.5f) },
               { Vector3(0, 1.28f, 0.72f), 0.24f, 0.3f, Blend(h.body, h.neck, 0.2f) },
               { Vector3(0, 1.27f, 0.45f), 0.27f, 0.34f, Blend(h.body, h.barrel, 0.3f) },
               { Vector3(0, 1.26f, 0.05f), 0.3f, 0.36f, Blend(h.body, h.barrel, 0.8f) },
               { Vector3(0, 1.29f, -0.4f), 0.28f, 0.33f, Blend(h.body, h.barrel, 0.3f) },
               { Vector3(0, 1.33f, -0.68f), 0.25f, 0.3f, Only(h.body) },
               { Vector3(0, 1.33f, -0.86f), 0.14f, 0.2f, Only(h.body) } },
             12, Folk::Chestnut, XAxis, true, true);
    // The neck, rising forward from the chest, and the long head hanging from its top.
    rig.Tube({ { Vector3(0, 1.35f, 0.6f), 0.16f, 0.24f, Blend(h.body, h.neck, 0.5f) },
               { Vector3(0, 1.55f, 0.78f), 0.12f, 0.2f, Only(h.neck) },
               { Vector3(0, 1.72f, 0.9f), 0.1f, 0.15f, Blend(h.neck, h.neck2, 0.5f) },
               { Vector3(0, 1.88f, 1.0f), 0.09f, 0.12f, Only(h.neck2) },
               { Vector3(0, 1.98f, 1.06f), 0.08f, 0.1f, Blend(h.neck2, h.head, 0.6f) } },
             10, Folk::Chestnut, XAxis, false, false);
    rig.Tube({ { Vector3(0, 2.02f, 1.02f), 0.08f, 0.07f, Only(h.head) },
               { Vector3(0, 1.93f, 1.16f), 0.1f, 0.12f, Only(h.head) },
               { Vector3(0, 1.75f, 1.3f), 0.075f, 0.09f, Only(h.head) },
               { Vector3(0, 1.58f, 1.42f), 0.065f, 0.075f, Only(h.head) },
               { Vector3(0, 1.52f, 1.46f), 0.05f, 0.06f, Only(h.head) } },
             8, Folk::Chestnut, XAxis, true, true);
    // Ears, and the mane along the top of the neck.
    for (float side : { 1.0f, -1.0f })
        rig.Tube({ { Vector3(side * 0.05f, 2.04f, 1.05f), 0.025f, 0.018f, Only(h.head) },
                   { Vector3(side * 0.06f, 2.15f, 1.03f), 0.01f, 0.01f, Only(h.head) } },
                 4, Folk::Chestnut, XAxis, true, true);
    rig.Tube({ { Vector3(0, 1.48f, 0.58f), 0.025f, 0.05f, Blend(h.body, h.neck, 0.5f) },
               { Vector3(0, 1.7f, 0.77f), 0.03f, 0.06f, Only(h.neck) },
               { Vector3(0, 1.88f, 0.87f), 0.03f, 0.055f, Blend(h.neck, h.neck2, 0.5f) },
               { Vector3(0, 2.04f, 0.98f), 0.025f, 0.04f, Blend(h.neck2, h.head, 0.5f) } },
             6, Folk::Mane, XAxis, true, true);
    // The tail, hanging from the croup in three joints.
    rig.Tube({ { Vector3(0, 1.42f, -0.8f), 0.05f, 0.05f, Only(h.tail) },
               { Vector3(0, 1.3f, -0.9f), 0.07f, 0.06f, Blend(h.tail, h.tail2, 0.3f) },
               { Vector3(0, 1.1f, -0.93f), 0.08f, 0.06f, Blend(h.tail, h.tail2, 0.8f) },
               { Vector3(0, 0.85f, -0.95f), 0.08f, 0.05f, Blend(h.tail2, h.tail3, 0.6f) },
               { Vector3(0, 0.62f, -0.96f), 0.06f, 0.035f, Only(h.tail3) } },
             6, Folk::Mane, XAxis, true, true);
    // Legs: thick at the top, thin below the knee and hock, dark at the hoof.
    for (int l = 0; l < 4; ++l) {
        const Vector3 top = legTop[l];
        const bool hind = l >= 2;
        const float thick = hind ? 0.13f : 0.1f;
        rig.Tube({ { top + Vector3(0, 0.12f, 0), thick * 1.2f, thick * 1.5f, Blend(h.body, h.upper[l], 0.3f) },
                   { top + Vector3(0, -0.08f, hind ? -0.05f : 0.0f), thick, thick * 1.3f, Blend(h.body, h.upper[l], 0.8f) },
                   { Vector3(top.x, 0.75f, (top.z + jointZ[l]) / 2 + (hind ? -0.06f : 0.0f)), thick * 0.65f, thick * 0.8f,
                     Only(h.upper[l]) },
                   { Vector3(top.x, 0.56f, jointZ[l]), 0.05f, 0.06f, Blend(h.upper[l], h.lower[l], 0.5f) },
                   { Vector3(top.x, 0.47f, jointZ[l]), 0.04f, 0.045f, Blend(h.upper[l], h.lower[l], 0.9f) },
                   { Vector3(top.x, 0.2f, jointZ[l] + 0.01f), 0.038f, 0.045f, Only(h.lower[l]) },
                   { Vector3(top.x, 0.14f, jointZ[l] + 0.02f), 0.045f, 0.05f, Blend(h.lower[l], h.hoof[l], 0.6f) } },
                 7, Folk::Chestnut, XAxis, false, false);
        rig.Tube({ { Vector3(top.x, 0.14f, jointZ[l] + 0.02f), 0.045f, 0.05f, Only(h.hoof[l]) },
                   { Vector3(top.x, 0.0f, jointZ[l] + 0.05f), 0.06f, 0.065f, Only(h.hoof[l]) } },
                 7, Folk::Mane, XAxis, false, true);
    }
    // The saddle blanket and the saddle on its back, with the horn in front.
    rig.Tube({ { Vector3(0, 1.27f, -0.28f), 0.31f, 0.375f, Only(h.body) },
               { Vector3(0, 1.27f, 0.32f), 0.3f, 0.36f, Only(h.body) } },
             10, Folk::Blanket, XAxis, false, false, Degrees(150));
    rig.Tube({ { Vector3(0, 1.3f, -0.2f), 0.3f, 0.42f, Only(h.body) },
               { Vector3(0, 1.3f, 0.05f), 0.3f, 0.38f, Only(h.body) },
               { Vector3(0, 1.3f, 0.24f), 0.28f, 0.4f, Only(h.body) } },
             10, Folk::Leather, XAxis, false, false, Degrees(110));
    rig.Tube({ { Vector3(0, 1.66f, 0.22f), 0.03f, 0.03f, Only(h.body) },
               { Vector3(0, 1.76f, 0.25f), 0.04f, 0.04f, Only(h.body) } },
             6, Folk::Leather, ZAxis, true, true);
    rig.Commit(materials);

    rig.Animate(24.0, 8.0, [&](float s, Rig::Pose& pose) {
        const float breath = std::sin(TwoPi * s / 3.0f);
        pose.sizes[size_t(h.barrel)] = Vector3(1 + 0.035f * breath, 1 + 0.02f * breath, 1);
        // Resting the left hind leg for the first half, the right for the second: the hip
        // on the resting side drops, the body leans onto the other side.
        const float rest = Smooth(0.5f, 2.0f, s) - Smooth(12.0f, 13.5f, s) - (Smooth(13.5f, 15.0f, s) - Smooth(22.5f, 24.0f, s));
        const float leftRest = std::max(0.0f, rest), rightRest = std::max(0.0f, -rest);
        pose.root = rig.BindAt(h.body) + Vector3(0.025f * rest, -0.01f * std::fabs(rest), 0);
        pose.turns[size_t(h.body)] = Turn(ZAxis, -Degrees(2.5f) * rest);
        for (int side = 0; side < 2; ++side) {
            const float r = side == 0 ? leftRest : rightRest;
            pose.turns[size_t(h.upper[2 + side])] = Turn(XAxis, -Degrees(8) * r);
            pose.turns[size_t(h.lower[2 + side])] = Turn(XAxis, Degrees(12) * r);
            pose.turns[size_t(h.hoof[2 + side])] = Turn(XAxis, Degrees(35) * r);
        }
        // Keep the standing legs under the tipped body.
        for (int l = 0; l < 4; ++l)
            if (!(l == 2 && leftRest > 0.01f) && !(l == 3 && rightRest > 0.01f))
                pose.turns[size_t(h.upper[l])] = Turn(ZAxis, Degrees(2.5f) * rest) * pose.turns[size_t(h.upper[l])];
        // The head: mostly up and still, nodding a little, lowered to the ground twice a
        // cycle for a few seconds.
        const float down = (Smooth(5.0f, 6.5f, s) - Smooth(9.0f, 10.5f, s)) + (Smooth(17.0f, 18.2f, s) - Smooth(20.0f, 21.5f, s));
        const float nod = Degrees(3) * std::sin(TwoPi * s / 5.0f) + Degrees(4) * down * std::sin(TwoPi * s / 1.3f);
        pose.turns[size_t(h.neck)] = Turn(XAxis, Degrees(48) * down + breath * Degrees(0.6f));
        pose.turns[size_t(h.neck2)] = Turn(XAxis, Degrees(22) * down + nod) * Turn(YAxis, Degrees(6) * std::sin(TwoPi * s / 12.0f));
        pose.turns[size_t(h.head)] = Turn(XAxis, -Degrees(15) * down);
        // The tail hangs and swings a little; now and then it swishes at a fly.
        auto swish = [&](float at) {
            const float w = s - at;
            return w < 0 || w > 1.4f ? 0.0f : std::sin(TwoPi * w / 0.7f) * std::sin(Pi * w / 1.4f);
        };
        const float flick = swish(3.0f) - swish(11.2f) + swish(15.5f) + swish(21.0f);
        const float sway = Degrees(3) * std::sin(TwoPi * s / 6.0f);
        pose.turns[size_t(h.tail)] = Turn(XAxis, Degrees(12) * std::fabs(flick)) * Turn(ZAxis, sway + Degrees(25) * flick);
        pose.turns[size_t(h.tail2)] = Turn(ZAxis, sway + Degrees(30) * swish(3.15f) - Degrees(30) * swish(11.35f) +
                                                      Degrees(30) * swish(15.65f) + Degrees(30) * swish(21.15f));
        pose.turns[size_t(h.tail3)] = Turn(ZAxis, sway * 1.5f + Degrees(20) * flick);
    });
}

} // namespace

void BuildFolk(SceneNode& root, const Materials& materials)
{
    SceneNode* folk = Group(root, "Townsfolk", At(0, 0, 0));
    Sheriff(*folk, materials);
    Walker(*folk, materials);
    Sweeper(*folk, materials);
    SaddledHorse(*folk, materials);
}

} // namespace Town

} // namespace Vorn
