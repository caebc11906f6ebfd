// Every registered class through the stream: made with values other than its defaults,
// saved, loaded back and compared field by field. A class joins by adding its row to the
// table; a registered concrete class without a row fails the test, so nothing new can
// skip the round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/SoundNode.h"
#include "engine/audio/SoundNode2.h"
#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/animation/ColorAnimation.h"
#include "engine/animation/ColorAnimationController.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/SkeletonAnimationController.h"
#include "engine/animation/SkinController.h"
#include "engine/animation/ScreensaverController.h"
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
#include "engine/render/RenderStateBlock.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/render/SpriteEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/FPCamera.h"
#include "engine/scene/Flare.h"
#include "engine/scene/Light.h"
#include "engine/scene/Lines.h"
#include "engine/scene/Points.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "engine/scene/StripLines.h"
#include "engine/scene/Triangles.h"
#include "tests/support/ByteStream.h"
#include "tests/support/SampleClasses.h"

using namespace Vorn;

namespace {

// Objects whose contents are set only by their constructors (buffers, images) are
// built directly; every other object comes from the factory and is then filled.
using Make = std::function<Pointer<Object>()>;
using Compare = std::function<void(Object& saved, Object& loaded)>;

// Each row pairs a way to build a filled object with a way to check the loaded copy. A row may
// leave compare empty, as the state block, shader and sample scene effect rows do. For those, the
// test checks only the type, the name, that every byte is read, and that a second save writes the
// same number of bytes.
struct RoundTrip {
    // Called once per registered class in each run. It returns a new object held by a
    // Pointer<Object>, so each test iteration works on its own instance.
    Make make;
    // Receives the saved and loaded objects as plain Object references. The typed view is added by
    // Fields, which casts both to the row's class before calling the row's check.
    Compare compare;
};

// Builds a default T the same way a load does: it looks up the creation function registered under
// T's type name and calls it with an out parameter. A status other than 0 is recorded as a failure
// that names the type, but the test goes on.
template <class T>
T* FromFactory()
{
    // Starts null so the out parameter has a known value before the creation function writes to
    // it.
    Object* made = nullptr;
    // The creation function reports success with 0. GetBuffer turns the type name into a C string
    // so the failure message shows which class failed.
    EXPECT_EQ(FactoryTable::Find(T::TYPE.GetName())(&made), 0) << T::TYPE.GetName().GetBuffer();
    // The cast relies on the function registered under T's name making a T. The row key check in
    // the test, which compares the made object's type name, then confirms that this held.
    return static_cast<T*>(made);
}

// Makes a T from the factory and hands it to fill.
template <class T>
Make Filled(std::function<void(T&)> fill)
{
    // The lambda copies fill, so the returned Make stays valid after Filled returns. Each call of
    // the Make creates and fills a new object.
    return [fill]() {
        // The object comes from the factory, so it starts in exactly the state a load starts from
        // before its fields are read. That is why fill must move values away from those starting
        // values.
        T* object = FromFactory<T>();
        fill(*object);
        // The object is wrapped only after fill has run, so the Make returns an object that is
        // already complete.
        return Pointer<Object>(object);
    };
}

// Wraps a check written for T so it can be stored as a Compare. The static cast is sound only when
// both objects really are T. The test asserts the saved type name equals the row key, and expects
// the loaded type to match, before compare is called.
template <class T>
Compare Fields(std::function<void(T&, T&)> compare)
{
    // Both references are cast the same way. The saved object stays usable, so a row can compare
    // against values the object computed itself rather than against literals.
    return [compare](Object& saved, Object& loaded) { compare(static_cast<T&>(saved), static_cast<T&>(loaded)); };
}

// Compares raw bytes with memcmp, not with operator==. So 0.0f and -0.0f count as different, a
// value must come back with the identical bit pattern, and any rounding through the stream shows.
// For a struct, the bytes compared include any padding it has.
void ExpectBits(const void* saved, const void* loaded, size_t size, const char* what)
{
    // The what text is added to the failure message so a mismatch names the field, since the
    // addresses alone say nothing.
    EXPECT_EQ(std::memcmp(saved, loaded, size), 0) << what;
}

// Needs objects named saved and loaded in scope, which is why every Fields lambda that uses it
// names its parameters so. The # operator turns the member path into the message text, so nested
// paths such as localTransform.scale read as written.
#define EXPECT_SAME(field) ExpectBits(&saved.field, &loaded.field, sizeof(saved.field), #field)

// Buffers get their contents only through their constructor, so this row builds them directly from
// a count and an element array instead of from the factory. The values vector fixes both the count
// and the exact contents that are compared after the load.
template <class T, class Element>
RoundTrip BufferRow(std::vector<Element> values)
{
    // The vector is captured by copy, so the table row owns its sample values for as long as the
    // static table lives.
    return { [values]() {
                // A new array is made on every call because the constructor takes the raw array.
                // The test keeps no pointer to it after handing it over.
                Element* elements = new Element[values.size()];
                std::copy(values.begin(), values.end(), elements);
                // The count goes in as int32_t. For example, the IntBuffer row's three values give
                // a count of 3, and its 1 << 30 element checks that a large value keeps all its
                // bits.
                return Pointer<Object>(new T(int32_t(values.size()), elements));
            },
             Fields<T>([](T& saved, T& loaded) {
                 // This ASSERT stops the check when the counts differ. Otherwise the memcmp below
                 // would read the saved byte size from a loaded buffer that might be shorter.
                 ASSERT_EQ(saved.GetCount(), loaded.GetCount());
                 // GetDataSize is used as the byte count for the comparison. For the FloatBuffer
                 // row that covers the two floats 1.5 and -2.0, bit for bit.
                 ExpectBits(saved.GetData(), loaded.GetData(), size_t(saved.GetDataSize()), "elements");
             }) };
}

// Gives a transform in which no part has a neutral value: translation (x, 2, 3), a rotation with
// all four parts 0.5 (squares summing to 1, so it has unit length), and a uniform scale of 2.
// Every current caller passes 1.
Transform Placed(float x)
{
    return Transform(Vector3(x, 2, 3), Quaternion(0.5f, 0.5f, 0.5f, 0.5f), Vector3(2, 2, 2));
}

// Node's part: the local transform and the bound flag (the parent is set by the tree).
void FillNode(Node& node)
{
    // A transform away from identity, so a load that dropped or reordered its parts would show up
    // in CompareNode's bitwise checks.
    node.localTransform = Placed(1);
    // Set to false so that CompareNode can tell whether this flag is read back, rather than just
    // reset.
    node.worldBoundUpdate = false;
}

// Shared by every node-derived row. The transform is checked part by part with raw bytes. The flag
// is expected to come back false, as FillNode set it. The loaded node must also have a world bound
// object, because the geometry rows cast and read bounds after a load.
void CompareNode(Node& saved, Node& loaded)
{
    EXPECT_SAME(localTransform.scale);
    EXPECT_SAME(localTransform.rotation);
    EXPECT_SAME(localTransform.translation);
    EXPECT_FALSE(loaded.worldBoundUpdate);
    // ASSERT ends the check here if the bound is missing, so the calling row does not go on to use
    // a null bound.
    ASSERT_NE(loaded.GetWorldBound(), nullptr);
}

// Used by both the Camera and FPCamera rows, so the derived camera's round trip also covers every
// field of the base camera.
void FillCamera(Camera& camera)
{
    FillNode(camera);
    // The field of view, near distance and far distance are all different numbers, so a load that
    // read them in the wrong order would fail.
    camera.SetFieldOfView(1.25f);
    camera.SetNearDistance(0.5f);
    camera.SetFarDistance(321.0f);
}

// Checks against literal values, not against saved. So it is correct only for objects filled by
// FillCamera, and the two functions must be changed together.
void CompareCamera(Camera& saved, Camera& loaded)
{
    CompareNode(saved, loaded);
    EXPECT_EQ(loaded.GetFieldOfView(), 1.25f);
    EXPECT_EQ(loaded.GetNearDistance(), 0.5f);
    EXPECT_EQ(loaded.GetFarDistance(), 321.0f);
}

// A geometry node with every slot filled, the two vertex references shared.
template <class T>
RoundTrip GeometryRow()
{
    // Used for every geometry class. Any node type with vertices, sizes, colours, normals,
    // tangents, texture coordinates, indices and an effect can take its row from this template.
    return { Filled<T>([](T& node) {
                FillNode(node);
                // A right triangle with corners (0,0,0), (4,0,0) and (0,2,0). The same buffer is
                // also set as the normals below, so the saved node holds one buffer in two slots.
                Vector3Buffer* positions = new Vector3Buffer(3, new Vector3[3]{ { 0, 0, 0 }, { 4, 0, 0 }, { 0, 2, 0 } });
                node.SetVertices(positions);
                // A point size of 2.5 is checked after the load, showing the sizes buffer keeps
                // its contents and not just its presence.
                node.SetPointSizes(new FloatBuffer(1, new float[1]{ 2.5f }));
                node.SetColors(new ColorBuffer(1, new Color[1]{ { 1, 0, 0, 1 } }));
                node.SetNormals(positions);
                // Made with a count only, so it keeps whatever the constructor puts in. The check
                // needs only that a tangents buffer exists after the load.
                node.SetTangents(new Vector3Buffer(1));
                // Only sets 3 and 7 are filled, and with different buffer types (two-part and
                // four-part). The loop below can then check that the empty sets stay empty and
                // that each set keeps its own type.
                node.SetTextureCoordinates(3, new Vector2Buffer(2));
                node.SetTextureCoordinates(7, new Vector4Buffer(1));
                // The indices 0, 1, 2 point at the three positions. The check reads back index [2]
                // == 2.
                node.SetIndices(new IntBuffer(3, new int32_t[3]{ 0, 1, 2 }));
                // The effect is marked blended so the loaded effect's flag shows that the effect
                // was saved with the node, not rebuilt at its defaults.
                SampleGeometryEffect* effect = new SampleGeometryEffect();
                effect->blended = true;
                node.SetEffect(effect);
            }),
             Fields<T>([](T& saved, T& loaded) {
                 CompareNode(saved, loaded);
                 // ASSERT here because the lines below read through these references. A missing
                 // buffer ends the row's check instead of dereferencing null.
                 ASSERT_TRUE(loaded.vertices && loaded.pointSizes && loaded.colors && loaded.normals && loaded.tangents);
                 // The same pointer in both slots shows that the load kept the shared reference as
                 // one object and did not write or rebuild two copies.
                 EXPECT_EQ(loaded.vertices.Get(), loaded.normals.Get()); // still one buffer
                 EXPECT_EQ(loaded.vertices->GetCount(), 3);
                 EXPECT_EQ(loaded.pointSizes->GetElements()[0], 2.5f);
                 // Walks every texture coordinate slot up to TextureCoordinateSetCount. Only slots
                 // 3 and 7 may be set, and the slot number is added to any failure.
                 for (int32_t set = 0; set < GeometryNode::TextureCoordinateSetCount; ++set)
                     EXPECT_EQ(loaded.GetTextureCoordinates(set) != nullptr, set == 3 || set == 7) << set;
                 // Compares type identity by the address of the TYPE object, so a buffer that
                 // loaded as a different buffer class fails even if it has the same count.
                 EXPECT_EQ(&loaded.GetTextureCoordinates(7)->GetType(), &Vector4Buffer::TYPE);
                 ASSERT_TRUE(loaded.indices);
                 EXPECT_EQ(loaded.indices->GetElements()[2], 2);
                 ASSERT_NE(loaded.GetEffect(), nullptr);
                 EXPECT_TRUE(loaded.GetEffect()->blended);
                 // The loaded effect must name the loaded node as its owner, so the load links the
                 // effect back to the object that read it.
                 EXPECT_EQ(loaded.GetEffect()->GetOwner(), &loaded);
                 // The model bound is fitted again after loading.
                 const auto* bound = static_cast<SphereBoundingVolume*>(loaded.GetModelBound());
                 // The comparison expects the bound to be fitted to the loaded positions. Worked
                 // through: the triangle spans x 0 to 4 and y 0 to 2, and the point (2,1,0) lies
                 // √(4+1) = √5 from each of (0,0,0), (4,0,0) and (0,2,0). That gives centre x 2
                 // and radius √5.
                 EXPECT_FLOAT_EQ(bound->GetCenter().x, 2.0f);
                 EXPECT_FLOAT_EQ(bound->GetRadius(), std::sqrt(5.0f));
             }) };
}

// ParticleSystem's part: every emission value away from its default, a cone emitter, and
// particles alive, which a load drops.
void FillParticleSystem(ParticleSystem& system)
{
    // The node part comes first, so CompareParticleSystem can begin with CompareNode.
    FillNode(system);
    // 40 slots. The sprite row later expects 6 × 40 = 240 vertices and texture coordinates made
    // for this pool.
    system.SetMaxParticles(40);
    // Every base and spread value below is set to a distinct number, so a load that swapped two of
    // them would fail a bitwise check.
    system.intervalBase = 0.25f;
    system.intervalSpread = 0.125f;
    system.burstCount = 7;
    system.burstSpread = 3;
    system.startColorBase = Color(0.9f, 0.8f, 0.7f, 0.6f);
    system.startColorSpread = Color(0.1f, 0.2f, 0.3f, 0.4f);
    system.endColorBase = Color(0.5f, 0.4f, 0.3f, 0.2f);
    system.endColorSpread = Color(0.05f, 0.04f, 0.03f, 0.02f);
    // A negative speed checks that the sign bit comes through the stream unchanged.
    system.speedBase = -2.5f;
    system.speedSpread = 0.75f;
    system.accelerationBase = Vector3(0, -9.5f, 1);
    system.accelerationSpread = Vector3(0.5f, 0.25f, 0.125f);
    system.lifeBase = 3.5f;
    system.lifeSpread = 1.5f;
    system.startSizeBase = 0.5f;
    system.startSizeSpread = 0.25f;
    system.endSizeBase = 4.0f;
    system.endSizeSpread = 2.0f;
    // A named point emitter with distinct angles. Its type, angles and node link are all checked
    // on the loaded copy.
    PointEmitter* cone = new PointEmitter(String("cone"));
    cone->maxAngle = 0.75f;
    cone->minAngle = 0.25f;
    system.SetEmitter(cone);
    // Running half a second brings particles to life in the saved object. The comparison then
    // expects the saved system to have live particles and the loaded one to have none.
    system.UpdateWorldData(0.5);
    // Set after the update so the saved object holds true at save time. The loaded copy is
    // expected to read false.
    system.emissionStopped = true; // not stored
}

// Compares the stored emission settings bitwise and the pool size by literal. It also checks that
// run-time state is reset by a load: no live particles, emission not stopped, and an accumulator
// of zero.
void CompareParticleSystem(ParticleSystem& saved, ParticleSystem& loaded)
{
    CompareNode(saved, loaded);
    EXPECT_EQ(loaded.GetMaxParticles(), 40);
    EXPECT_SAME(intervalBase);
    EXPECT_SAME(intervalSpread);
    EXPECT_SAME(burstCount);
    EXPECT_SAME(burstSpread);
    EXPECT_SAME(startColorBase);
    EXPECT_SAME(startColorSpread);
    EXPECT_SAME(endColorBase);
    EXPECT_SAME(endColorSpread);
    EXPECT_SAME(speedBase);
    EXPECT_SAME(speedSpread);
    EXPECT_SAME(accelerationBase);
    EXPECT_SAME(accelerationSpread);
    EXPECT_SAME(lifeBase);
    EXPECT_SAME(lifeSpread);
    EXPECT_SAME(startSizeBase);
    EXPECT_SAME(startSizeSpread);
    EXPECT_SAME(endSizeBase);
    EXPECT_SAME(endSizeSpread);
    // This guards the reset check below. If the saved system had no live particles, seeing zero on
    // the loaded side would prove nothing.
    EXPECT_GT(saved.GetLiveCount(), 0);
    EXPECT_EQ(loaded.GetLiveCount(), 0);
    EXPECT_FALSE(loaded.emissionStopped);
    EXPECT_EQ(loaded.GetEmitAccumulator(), 0.0f);
    ASSERT_NE(loaded.GetEmitter(), nullptr);
    // Requires exactly PointEmitter, not just something derived from it, before the static cast
    // below reads its angles.
    ASSERT_EQ(&loaded.GetEmitter()->GetType(), &PointEmitter::TYPE);
    const auto* cone = static_cast<PointEmitter*>(loaded.GetEmitter());
    EXPECT_EQ(cone->maxAngle, 0.75f);
    EXPECT_EQ(cone->minAngle, 0.25f);
    EXPECT_EQ(cone->node, &loaded); // the loaded system places its emitter
}

// A one-triangle mesh named "surface", with corners (0,0,0), (1,0,0) and (0,0,1) and indices 0, 1,
// 2. Each call makes a new mesh, so the emitter and node particle rows do not share one object.
Triangles* EmittingMesh()
{
    Triangles* mesh = new Triangles(String("surface"));
    mesh->SetVertices(new Vector3Buffer(3, new Vector3[3]{ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } }));
    mesh->SetIndices(new IntBuffer(3, new int32_t[3]{ 0, 1, 2 }));
    return mesh;
}

// Maps each registered type name to its row. The test looks up every registered class here, and a
// missing key fails the test.
const std::map<std::string, RoundTrip>& Table()
{
    // A function-local static, built once on first use and kept for the rest of the run. Every
    // row's make lambda is created here once, but each run of make builds a new object.
    static const std::map<std::string, RoundTrip> table = {
        // Resources.
        { "Vorn.FloatBuffer", BufferRow<FloatBuffer, float>({ 1.5f, -2.0f }) },
        { "Vorn.IntBuffer", BufferRow<IntBuffer, int32_t>({ 7, -1, 1 << 30 }) },
        { "Vorn.Vector2Buffer", BufferRow<Vector2Buffer, Vector2>({ { 1, 2 }, { 3, 4 } }) },
        { "Vorn.Vector3Buffer", BufferRow<Vector3Buffer, Vector3>({ { 1, 2, 3 } }) },
        { "Vorn.Vector4Buffer", BufferRow<Vector4Buffer, Vector4>({ { 1, 2, 3, 4 } }) },
        { "Vorn.ColorBuffer", BufferRow<ColorBuffer, Color>({ { 0.25f, 0.5f, 0.75f, 1 } }) },
        { "Vorn.Image",
          { [] { return Pointer<Object>(new Image(String("pic"), PixelRgba, 3, 2)); },
            Fields<Image>([](Image&, Image& loaded) {
                // The image has no pixel data set, so only the size and format given to the
                // constructor are checked. The format is compared as int32_t.
                EXPECT_EQ(loaded.GetWidth(), 3);
                EXPECT_EQ(loaded.GetHeight(), 2);
                EXPECT_EQ(loaded.GetFormat(), int32_t(PixelRgba));
            }) } },
        { "Vorn.VolumeImage",
          { [] { return Pointer<Object>(new VolumeImage(String("vol"), PixelAlpha, 2, 2, 5)); },
            Fields<VolumeImage>([](VolumeImage&, VolumeImage& loaded) {
                // The depth of 5 differs from both width and height, so a load that mixed up the
                // three sizes would fail.
                EXPECT_EQ(loaded.GetDepth(), 5);
                EXPECT_EQ(loaded.GetFormat(), int32_t(PixelAlpha));
            }) } },
        // Rendering.
        { "Vorn.RenderStateBlock", { Filled<RenderStateBlock>([](RenderStateBlock&) {}), nullptr } },
        { "Vorn.VertexShader", { Filled<VertexShader>([](VertexShader&) {}), nullptr } },
        { "Vorn.PixelShader", { Filled<PixelShader>([](PixelShader&) {}), nullptr } },
        // A loaded texture asks for a full mip chain whatever was saved.
        { "Vorn.BaseTexture",
          { Filled<BaseTexture>([](BaseTexture& texture) { texture.SetLevelCount(3); }),
            Fields<BaseTexture>([](BaseTexture&, BaseTexture& loaded) { EXPECT_EQ(loaded.GetLevelCount(), 0); }) } },
        { "Vorn.Texture",
          { Filled<Texture>([](Texture& texture) { texture.SetImage(new Image(String("t"), PixelRgb, 4, 4)); }),
            Fields<Texture>([](Texture&, Texture& loaded) {
                // Checks that the texture keeps the image it was given, using the width of 4
                // passed to the image's constructor.
                ASSERT_NE(loaded.GetImage(), nullptr);
                EXPECT_EQ(loaded.GetImage()->GetWidth(), 4);
            }) } },
        { "Vorn.CubeTexture",
          { Filled<CubeTexture>(
                [](CubeTexture& texture) { texture.SetImage(new VolumeImage(String("c"), PixelRgb, 2, 2, 6)); }),
            Fields<CubeTexture>([](CubeTexture&, CubeTexture& loaded) {
                // The cube texture's image is a volume image of depth 6. The depth being kept
                // shows the image was stored with the texture.
                ASSERT_NE(loaded.GetImage(), nullptr);
                EXPECT_EQ(loaded.GetImage()->GetDepth(), 6);
            }) } },
        { "Vorn.VolumeTexture",
          { Filled<VolumeTexture>(
                [](VolumeTexture& texture) { texture.SetImage(new VolumeImage(String("v"), PixelRgb, 2, 2, 3)); }),
            Fields<VolumeTexture>([](VolumeTexture&, VolumeTexture& loaded) {
                // The check reads the image with the argument false and expects the volume depth
                // of 3 that was set in fill.
                ASSERT_NE(loaded.GetImage(false), nullptr);
                EXPECT_EQ(loaded.GetImage(false)->GetDepth(), 3);
            }) } },
        { "Vorn.CompositeTexture",
          { Filled<CompositeTexture>(
                [](CompositeTexture& texture) { texture.SetImage(new VolumeImage(String("v"), PixelRgb, 2, 2, 2)); }),
            Fields<CompositeTexture>([](CompositeTexture&, CompositeTexture& loaded) {
                ASSERT_NE(loaded.GetImage(false), nullptr);
                // The slice count is expected to equal the depth of the volume image given in
                // fill: 2.
                EXPECT_EQ(loaded.GetSliceCount(), 2);
            }) } },
        { "Test.SampleSceneEffect", { Filled<SampleSceneEffect>([](SampleSceneEffect&) {}), nullptr } },
        { "Test.SampleGeometryEffect",
          { Filled<SampleGeometryEffect>([](SampleGeometryEffect& e) {
                // Every field gets a distinct value, and the colour channels step by 0.1. A field
                // read from the wrong position in the stream would give a value from another
                // colour and fail.
                e.wireframe = true;
                e.materialDiffuse = Color(0.1f, 0.2f, 0.3f, 0.4f);
                e.materialAmbient = Color(0.5f, 0.6f, 0.7f, 0.8f);
                // Channels above 1.0 are allowed here. Values past the usual colour range still
                // have to come back bit for bit.
                e.materialSpecular = Color(0.9f, 1.0f, 1.1f, 1.2f);
                e.materialEmissive = Color(1.3f, 1.4f, 1.5f, 1.6f);
                e.specularPower = 17;
                e.alphaTest = true;
                e.alphaReference = 128;
                e.blended = true;
                e.cullBackFaces = false;
                e.sourceBlend = BlendOne;
                e.destinationBlend = BlendZero;
                // Fog and wind are switched on through their setters and checked through
                // IsFogEnabled and IsWindEnabled, not by a raw field comparison.
                e.SetFogEnabled(true);
                e.fogColor = Color(0.3f, 0.3f, 0.4f, 1);
                e.fogDensity = 0.02f;
                e.fogExponent = 2.5f;
                e.SetWindEnabled(true);
                e.windAmplitude = 0.2f;
                e.windSpeed = 3;
                // Set in the saved object only so the comparison can show that the load leaves it
                // at 0.
                e.windTime = 9; // not stored
                // A skin controller in its starting state. The loaded controller is expected to
                // exist and be active.
                e.SetSkinController(new SkinController());
            }),
            Fields<SampleGeometryEffect>([](SampleGeometryEffect& saved, SampleGeometryEffect& loaded) {
                EXPECT_SAME(wireframe);
                EXPECT_SAME(materialDiffuse);
                EXPECT_SAME(materialAmbient);
                EXPECT_SAME(materialSpecular);
                EXPECT_SAME(materialEmissive);
                EXPECT_SAME(specularPower);
                EXPECT_SAME(alphaTest);
                EXPECT_SAME(alphaReference);
                EXPECT_SAME(blended);
                EXPECT_SAME(cullBackFaces);
                EXPECT_SAME(sourceBlend);
                EXPECT_SAME(destinationBlend);
                EXPECT_TRUE(loaded.IsFogEnabled());
                EXPECT_SAME(fogColor);
                EXPECT_SAME(fogDensity);
                EXPECT_SAME(fogExponent);
                EXPECT_TRUE(loaded.IsWindEnabled());
                EXPECT_SAME(windAmplitude);
                EXPECT_SAME(windSpeed);
                // Expects the unstored time to read 0 on the loaded effect rather than the 9 set
                // before saving.
                EXPECT_EQ(loaded.windTime, 0.0f);
                ASSERT_NE(loaded.GetSkinController(), nullptr);
                EXPECT_TRUE(loaded.GetSkinController()->IsActive());
            }) } },
        { "Vorn.ColorEffect",
          { Filled<ColorEffect>([](ColorEffect& e) {
                // A blended colour effect with a colour whose channels differ, compared bitwise.
                e.color = Color(0.25f, 0.5f, 0.75f, 0.5f);
                e.blended = true;
            }),
            Fields<ColorEffect>([](ColorEffect& saved, ColorEffect& loaded) {
                EXPECT_SAME(color);
                EXPECT_SAME(blended);
            }) } },
        { "Vorn.TextureEffect",
          { Filled<TextureEffect>([](TextureEffect& e) {
                // The texture is created with a name only. After the load it is identified by that
                // name, which must come back exactly, backslash included.
                e.color = Color(1.0f, 0.5f, 0.25f, 1.0f);
                e.SetTexture(new Texture(String("Textures\\wood.jpg")));
                // Coordinate set 3 rather than 0, so a load that dropped the setting would show.
                e.SetTextureCoordinateSet(3);
            }),
            Fields<TextureEffect>([](TextureEffect& saved, TextureEffect& loaded) {
                EXPECT_SAME(color);
                EXPECT_EQ(loaded.GetTextureCoordinateSet(), 3);
                ASSERT_NE(loaded.GetTexture(), nullptr);
                EXPECT_EQ(loaded.GetTexture()->GetName(), String("Textures\\wood.jpg"));
            }) } },
        { "Vorn.LightmapTextureEffect",
          { Filled<LightmapTextureEffect>([](LightmapTextureEffect& e) {
                // Different texture and lightmap sets (1 and 2), so a load that swapped the two
                // coordinate settings would fail.
                e.color = Color(0.5f, 0.75f, 1.0f, 1.0f);
                e.SetTexture(new Texture(String("Textures\\plank.jpg")));
                e.SetTextureCoordinateSet(1);
                e.SetLightmap(new Texture(String("Lightmaps\\store.tga")));
                e.SetLightmapCoordinateSet(2);
            }),
            Fields<LightmapTextureEffect>([](LightmapTextureEffect& saved, LightmapTextureEffect& loaded) {
                EXPECT_SAME(color);
                EXPECT_EQ(loaded.GetTextureCoordinateSet(), 1);
                EXPECT_EQ(loaded.GetLightmapCoordinateSet(), 2);
                ASSERT_NE(loaded.GetTexture(), nullptr);
                ASSERT_NE(loaded.GetLightmap(), nullptr);
                EXPECT_EQ(loaded.GetTexture()->GetName(), String("Textures\\plank.jpg"));
                EXPECT_EQ(loaded.GetLightmap()->GetName(), String("Lightmaps\\store.tga"));
            }) } },
        { "Vorn.NormalmapTextureEffect",
          { Filled<NormalmapTextureEffect>([](NormalmapTextureEffect& e) {
                // The normal map uses set 5 and has its own name, so the check shows the normal
                // map is stored apart from the base texture.
                e.SetTexture(new Texture(String("Textures\\plank.jpg")));
                e.SetNormalmap(new Texture(String("bumps.tga")));
                e.SetNormalmapCoordinateSet(5);
            }),
            Fields<NormalmapTextureEffect>([](NormalmapTextureEffect&, NormalmapTextureEffect& loaded) {
                EXPECT_EQ(loaded.GetNormalmapCoordinateSet(), 5);
                ASSERT_NE(loaded.GetTexture(), nullptr);
                ASSERT_NE(loaded.GetNormalmap(), nullptr);
                EXPECT_EQ(loaded.GetNormalmap()->GetName(), String("bumps.tga"));
            }) } },
        { "Vorn.ReflectiveQuietFlatWaterEffect",
          { Filled<ReflectiveQuietFlatWaterEffect>([](ReflectiveQuietFlatWaterEffect& e) {
                // Fill sets no reflection texture. The check still expects the loaded effect to
                // have one, named as the saved effect's and with exactly one controller.
                e.SetTexture(new Texture(String("Textures\\mud.jpg")));
                e.SetNormalmap(new Texture(String("ripples.tga")));
                e.SetNormalmapCoordinateSet(2);
                // The two wave scale parts differ, so the x and y checks below catch a swap.
                e.waveScale = Vector2(6.0f, 3.0f);
                e.waveShift = 0.05f;
                e.waveSpeed = 0.75f;
                e.distortion = 0.02f;
            }),
            Fields<ReflectiveQuietFlatWaterEffect>([](ReflectiveQuietFlatWaterEffect& saved,
                                                      ReflectiveQuietFlatWaterEffect& loaded) {
                EXPECT_EQ(loaded.GetNormalmapCoordinateSet(), 2);
                ASSERT_NE(loaded.GetNormalmap(), nullptr);
                EXPECT_EQ(loaded.GetNormalmap()->GetName(), String("ripples.tga"));
                ASSERT_NE(loaded.GetReflectionTexture(), nullptr);
                // Compares against the saved effect's own reflection texture name rather than a
                // literal, because fill does not set it.
                EXPECT_EQ(loaded.GetReflectionTexture()->GetName(), saved.GetReflectionTexture()->GetName());
                EXPECT_EQ(loaded.GetReflectionTexture()->GetControllerCount(), 1);
                EXPECT_EQ(loaded.waveScale.x, 6.0f);
                EXPECT_EQ(loaded.waveScale.y, 3.0f);
                EXPECT_SAME(waveShift);
                EXPECT_SAME(waveSpeed);
                EXPECT_SAME(distortion);
            }) } },
        { "Vorn.CloudsEffect",
          { Filled<CloudsEffect>([](CloudsEffect& e) {
                // Fill gives no composite texture. The comparison expects one after the load,
                // named as the saved one, with one controller.
                e.blended = true;
                e.color = Color(0.95f, 0.85f, 0.7f, 0.6f);
                // Small scroll speeds are compared with exact equality. Since no arithmetic runs
                // between writing and reading, the floats must come back unchanged.
                e.scrollSpeed = Vector2(0.004f, 0.001f);
                e.textureScale = Vector2(3.0f, 2.0f);
                e.frameRate = 0.05f;
                e.SetTextureCoordinateSet(1);
            }),
            Fields<CloudsEffect>([](CloudsEffect& saved, CloudsEffect& loaded) {
                EXPECT_TRUE(loaded.blended);
                EXPECT_EQ(loaded.color.a, 0.6f);
                ASSERT_NE(loaded.GetCompositeTexture(), nullptr);
                EXPECT_EQ(loaded.GetCompositeTexture()->GetName(), saved.GetCompositeTexture()->GetName());
                EXPECT_EQ(loaded.GetCompositeTexture()->GetControllerCount(), 1);
                EXPECT_EQ(loaded.scrollSpeed.x, 0.004f);
                EXPECT_EQ(loaded.scrollSpeed.y, 0.001f);
                EXPECT_EQ(loaded.textureScale.x, 3.0f);
                EXPECT_SAME(frameRate);
                EXPECT_EQ(loaded.GetTextureCoordinateSet(), 1);
            }) } },
        { "Vorn.GlossmapTextureEffect",
          { Filled<GlossmapTextureEffect>([](GlossmapTextureEffect& e) {
                // The gloss map sits on set 5 and is named separately from the base texture, and
                // both are checked.
                e.SetTexture(new Texture(String("Textures\\plank.jpg")));
                e.SetGlossmap(new Texture(String("shine.tga")));
                e.SetGlossmapCoordinateSet(5);
            }),
            Fields<GlossmapTextureEffect>([](GlossmapTextureEffect&, GlossmapTextureEffect& loaded) {
                EXPECT_EQ(loaded.GetGlossmapCoordinateSet(), 5);
                ASSERT_NE(loaded.GetTexture(), nullptr);
                ASSERT_NE(loaded.GetGlossmap(), nullptr);
                EXPECT_EQ(loaded.GetGlossmap()->GetName(), String("shine.tga"));
            }) } },
        { "Vorn.ParallaxTextureEffect",
          { Filled<ParallaxTextureEffect>([](ParallaxTextureEffect& e) {
                // Scale and bias differ, so the bitwise checks catch a swap between them.
                e.SetNormalmap(new Texture(String("relief.tga")));
                e.SetNormalmapCoordinateSet(1);
                e.parallaxScale = 0.04f;
                e.parallaxBias = 0.02f;
            }),
            Fields<ParallaxTextureEffect>([](ParallaxTextureEffect& saved, ParallaxTextureEffect& loaded) {
                EXPECT_SAME(parallaxScale);
                EXPECT_SAME(parallaxBias);
                EXPECT_EQ(loaded.GetNormalmapCoordinateSet(), 1);
                ASSERT_NE(loaded.GetNormalmap(), nullptr);
            }) } },
        { "Vorn.NormalmapLightmapTextureEffect",
          { Filled<NormalmapLightmapTextureEffect>([](NormalmapLightmapTextureEffect& e) {
                // Lightmap and normal map use sets 1 and 2, and each is checked by set and by
                // name.
                e.SetLightmap(new Texture(String("light.tga")));
                e.SetLightmapCoordinateSet(1);
                e.SetNormalmap(new Texture(String("bumps.tga")));
                e.SetNormalmapCoordinateSet(2);
            }),
            Fields<NormalmapLightmapTextureEffect>([](NormalmapLightmapTextureEffect&, NormalmapLightmapTextureEffect& loaded) {
                EXPECT_EQ(loaded.GetLightmapCoordinateSet(), 1);
                EXPECT_EQ(loaded.GetNormalmapCoordinateSet(), 2);
                ASSERT_NE(loaded.GetLightmap(), nullptr);
                ASSERT_NE(loaded.GetNormalmap(), nullptr);
                EXPECT_EQ(loaded.GetLightmap()->GetName(), String("light.tga"));
                EXPECT_EQ(loaded.GetNormalmap()->GetName(), String("bumps.tga"));
            }) } },
        { "Vorn.ReflectiveCubeTextureEffect",
          { Filled<ReflectiveCubeTextureEffect>([](ReflectiveCubeTextureEffect& e) {
                // The cube texture is checked by kind, so anything derived from CubeTexture
                // passes.
                e.color = Color(0.5f, 0.5f, 1.0f, 1.0f);
                e.SetCubeTexture(new CubeTexture(String("sky.cube")));
            }),
            Fields<ReflectiveCubeTextureEffect>([](ReflectiveCubeTextureEffect& saved, ReflectiveCubeTextureEffect& loaded) {
                EXPECT_SAME(color);
                ASSERT_NE(loaded.GetCubeTexture(), nullptr);
                EXPECT_TRUE(loaded.GetCubeTexture()->IsKindOf(CubeTexture::TYPE));
            }) } },
        { "Vorn.GlossReflectiveCubeTextureEffect",
          { Filled<GlossReflectiveCubeTextureEffect>([](GlossReflectiveCubeTextureEffect& e) {
                // Set 6 for the gloss map is read back exactly.
                e.SetCubeTexture(new CubeTexture(String("sky.cube")));
                e.SetGlossmap(new Texture(String("shine.tga")));
                e.SetGlossmapCoordinateSet(6);
            }),
            Fields<GlossReflectiveCubeTextureEffect>([](GlossReflectiveCubeTextureEffect&, GlossReflectiveCubeTextureEffect& loaded) {
                ASSERT_NE(loaded.GetCubeTexture(), nullptr);
                ASSERT_NE(loaded.GetGlossmap(), nullptr);
                EXPECT_EQ(loaded.GetGlossmap()->GetName(), String("shine.tga"));
                EXPECT_EQ(loaded.GetGlossmapCoordinateSet(), 6);
            }) } },
        { "Vorn.Texture1DLEffect",
          { Filled<Texture1DLEffect>([](Texture1DLEffect& e) {
                // A light with its own diffuse colour is given to the effect. The loaded light's
                // name and the green channel 0.9 show it was saved with the effect.
                e.materialSpecular = Color(0.5f, 0.5f, 0.5f, 1.0f);
                e.specularPower = 16.0f;
                Light* lamp = new Light(LightWorldDirectional, String("lamp"));
                lamp->diffuse = Color(1.0f, 0.9f, 0.8f, 1.0f);
                e.SetLight(lamp);
            }),
            Fields<Texture1DLEffect>([](Texture1DLEffect& saved, Texture1DLEffect& loaded) {
                EXPECT_SAME(materialSpecular);
                EXPECT_SAME(specularPower);
                ASSERT_NE(loaded.GetLight(), nullptr);
                EXPECT_EQ(loaded.GetLight()->GetName(), String("lamp"));
                EXPECT_EQ(loaded.GetLight()->diffuse.g, 0.9f);
            }) } },
        { "Vorn.NormalmapTexture1DLEffect",
          { Filled<NormalmapTexture1DLEffect>([](NormalmapTexture1DLEffect& e) {
                e.SetNormalmap(new Texture(String("bumps.tga")));
                e.SetNormalmapCoordinateSet(1);
                // A spot light. Its type is checked after the load, so the light type goes through
                // the stream along with the effect.
                e.SetLight(new Light(LightSpot, String("lantern")));
            }),
            Fields<NormalmapTexture1DLEffect>([](NormalmapTexture1DLEffect&, NormalmapTexture1DLEffect& loaded) {
                EXPECT_EQ(loaded.GetNormalmapCoordinateSet(), 1);
                ASSERT_NE(loaded.GetNormalmap(), nullptr);
                ASSERT_NE(loaded.GetLight(), nullptr);
                EXPECT_EQ(loaded.GetLight()->GetLightType(), LightSpot);
            }) } },
        { "Vorn.LightmapTexture1DLEffect",
          { Filled<LightmapTexture1DLEffect>([](LightmapTexture1DLEffect& e) {
                e.SetLightmap(new Texture(String("light.tga")));
                e.SetLightmapCoordinateSet(1);
                e.materialEmissive = Color(0.1f, 0.0f, 0.0f, 1.0f);
                // The loaded light is matched by name "sun". The emissive colour is compared
                // bitwise.
                e.SetLight(new Light(LightDirectional, String("sun")));
            }),
            Fields<LightmapTexture1DLEffect>([](LightmapTexture1DLEffect& saved, LightmapTexture1DLEffect& loaded) {
                EXPECT_SAME(materialEmissive);
                EXPECT_EQ(loaded.GetLightmapCoordinateSet(), 1);
                ASSERT_NE(loaded.GetLightmap(), nullptr);
                ASSERT_NE(loaded.GetLight(), nullptr);
                EXPECT_EQ(loaded.GetLight()->GetName(), String("sun"));
            }) } },
        { "Vorn.NormalmapLightmapTexture1DLEffect",
          { Filled<NormalmapLightmapTexture1DLEffect>([](NormalmapLightmapTexture1DLEffect& e) {
                e.SetLightmap(new Texture(String("light.tga")));
                e.SetNormalmap(new Texture(String("bumps.tga")));
                e.SetNormalmapCoordinateSet(2);
                // A point light named "lamp", checked by name after the load along with both maps.
                e.SetLight(new Light(LightPoint, String("lamp")));
            }),
            Fields<NormalmapLightmapTexture1DLEffect>([](NormalmapLightmapTexture1DLEffect&,
                                                         NormalmapLightmapTexture1DLEffect& loaded) {
                EXPECT_EQ(loaded.GetNormalmapCoordinateSet(), 2);
                ASSERT_NE(loaded.GetLightmap(), nullptr);
                ASSERT_NE(loaded.GetNormalmap(), nullptr);
                ASSERT_NE(loaded.GetLight(), nullptr);
                EXPECT_EQ(loaded.GetLight()->GetName(), String("lamp"));
            }) } },
        { "Vorn.GlossmapTexture1DLEffect",
          { Filled<GlossmapTexture1DLEffect>([](GlossmapTexture1DLEffect& e) {
                e.SetGlossmap(new Texture(String("shine.tga")));
                e.SetGlossmapCoordinateSet(3);
                // No light is set here. The check expects the loaded light to be null, so an empty
                // reference goes through the stream as empty.
                e.specularPower = 32.0f;
            }),
            Fields<GlossmapTexture1DLEffect>([](GlossmapTexture1DLEffect& saved, GlossmapTexture1DLEffect& loaded) {
                EXPECT_SAME(specularPower);
                EXPECT_EQ(loaded.GetGlossmapCoordinateSet(), 3);
                ASSERT_NE(loaded.GetGlossmap(), nullptr);
                EXPECT_EQ(loaded.GetLight(), nullptr);
            }) } },
        { "Vorn.ParallaxTexture1DLEffect",
          { Filled<ParallaxTexture1DLEffect>([](ParallaxTexture1DLEffect& e) {
                e.SetNormalmap(new Texture(String("relief.tga")));
                e.parallaxScale = 0.04f;
                e.parallaxBias = 0.03f;
                // A normal map and a light are both required to exist after the load.
                e.SetLight(new Light(LightDirectional, String("sun")));
            }),
            Fields<ParallaxTexture1DLEffect>([](ParallaxTexture1DLEffect& saved, ParallaxTexture1DLEffect& loaded) {
                EXPECT_SAME(parallaxScale);
                EXPECT_SAME(parallaxBias);
                ASSERT_NE(loaded.GetNormalmap(), nullptr);
                ASSERT_NE(loaded.GetLight(), nullptr);
            }) } },
        { "Vorn.SpriteEffect",
          { Filled<SpriteEffect>([](SpriteEffect& e) {
                // The blend factors are not set by fill. The comparison still checks them against
                // the saved object's starting values, bit for bit.
                e.blended = true;
                e.SetTexture(new Texture(String("Textures\\glow.tga")));
            }),
            Fields<SpriteEffect>([](SpriteEffect& saved, SpriteEffect& loaded) {
                EXPECT_SAME(blended);
                EXPECT_SAME(sourceBlend);
                EXPECT_SAME(destinationBlend);
                ASSERT_NE(loaded.GetTexture(), nullptr);
                EXPECT_EQ(loaded.GetTexture()->GetName(), String("Textures\\glow.tga"));
            }) } },
        { "Vorn.PostRenderEffect",
          { Filled<PostRenderEffect>([](PostRenderEffect& e) { e.film = true; }),
            Fields<PostRenderEffect>([](PostRenderEffect&, PostRenderEffect& loaded) { EXPECT_TRUE(loaded.film); }) } },
        { "Vorn.SepiaPostRenderEffect",
          { Filled<SepiaPostRenderEffect>([](SepiaPostRenderEffect& e) {
                // The base post effect's film flag and the sepia strength are both checked.
                e.film = true;
                e.sepiaPower = 0.375f;
            }),
            Fields<SepiaPostRenderEffect>([](SepiaPostRenderEffect& saved, SepiaPostRenderEffect& loaded) {
                EXPECT_TRUE(loaded.film);
                EXPECT_SAME(sepiaPower);
            }) } },
        // The film clock and the line's jumps start again after a load.
        { "Vorn.SepiaFilmPostRenderEffect",
          { Filled<SepiaFilmPostRenderEffect>([](SepiaFilmPostRenderEffect& e) {
                // Only these two textures and the sepia power are expected to survive. The film
                // flag is expected to read false after the load, even though fill left it
                // untouched.
                e.sepiaPower = 0.25f;
                e.filmTime = 3.0f;
                e.jitterOffset = 1.5f;
                e.SetLineTexture(new Texture(String("Textures\\Vorn_linenoisemap.tga")));
                e.SetGrainTexture(new Texture(String("Textures\\Vorn_grainnoisemap.tga")));
            }),
            Fields<SepiaFilmPostRenderEffect>([](SepiaFilmPostRenderEffect& saved, SepiaFilmPostRenderEffect& loaded) {
                // Like filmTime and jitterOffset below, this is expected to be false or zero on
                // the loaded copy regardless of the values in the saved one.
                EXPECT_FALSE(loaded.film);
                EXPECT_SAME(sepiaPower);
                EXPECT_EQ(loaded.filmTime, 0.0f);
                EXPECT_EQ(loaded.jitterOffset, 0.0f);
                ASSERT_NE(loaded.GetLineTexture(), nullptr);
                EXPECT_EQ(loaded.GetLineTexture()->GetName(), String("Textures\\Vorn_linenoisemap.tga"));
                ASSERT_NE(loaded.GetGrainTexture(), nullptr);
                EXPECT_EQ(loaded.GetGrainTexture()->GetName(), String("Textures\\Vorn_grainnoisemap.tga"));
            }) } },
        // Scene.
        { "Vorn.SphereBoundingVolume",
          { Filled<SphereBoundingVolume>([](SphereBoundingVolume& s) { s.Set(Vector3(1, -2, 3), 4.5f); }),
            Fields<SphereBoundingVolume>([](SphereBoundingVolume&, SphereBoundingVolume& loaded) {
                // A negative centre y and a radius of 4.5 are read back exactly.
                EXPECT_EQ(loaded.GetCenter().y, -2.0f);
                EXPECT_EQ(loaded.GetRadius(), 4.5f);
            }) } },
        { "Vorn.SceneNode",
          { Filled<SceneNode>([](SceneNode& node) {
                // The node gets a light in slot 0, an attached inner node, and two named effects.
                // The check counts each of them after the load.
                FillNode(node);
                SceneAuthoring::SetChild(node, 0, new Light(LightPoint, String("lamp")));
                // The loaded inner node must report 3 children and an increment of 0, the two
                // numbers passed here.
                SceneAuthoring::AttachChild(node, new SceneNode(String("inner"), 3, 0));
                node.AttachEffect(new SampleSceneEffect(String("first")));
                node.AttachEffect(new SampleSceneEffect(String("second")));
            }),
            Fields<SceneNode>([](SceneNode& saved, SceneNode& loaded) {
                CompareNode(saved, loaded);
                // Two children: the light in slot 0 and the attached inner node after it.
                ASSERT_EQ(loaded.GetChildCount(), 2);
                EXPECT_EQ(loaded.GetIncrement(), 2);
                ASSERT_NE(loaded.GetChild(1), nullptr);
                // The loaded child must point back to the loaded parent, so the load rebuilds the
                // parent links.
                EXPECT_EQ(loaded.GetChild(1)->GetParent(), &loaded);
                EXPECT_EQ(static_cast<SceneNode*>(loaded.GetChild(1))->GetChildCount(), 3);
                EXPECT_EQ(static_cast<SceneNode*>(loaded.GetChild(1))->GetIncrement(), 0);
                ASSERT_EQ(loaded.GetEffectCount(), 2);
                // Only the name of the first effect is checked, by string compare, to catch the
                // order.
                EXPECT_STREQ(loaded.GetEffect(0)->GetName().GetBuffer(), "first"); // reversed by the load
            }) } },
        { "Vorn.Camera", { Filled<Camera>(FillCamera), Fields<Camera>(CompareCamera) } },
        { "Vorn.FPCamera",
          { Filled<FPCamera>([](FPCamera& camera) {
                // FillCamera supplies the base values, so CompareCamera's literals still hold for
                // this derived class.
                FillCamera(camera);
                camera.fpValueA = -1.5f;
                camera.fpValueB = 8;
                camera.fpFlag = true;
            }),
            Fields<FPCamera>([](FPCamera& saved, FPCamera& loaded) {
                CompareCamera(saved, loaded);
                // The FP fields are compared bitwise. One is negative and one is a flag, so both
                // sign and bool come through unchanged.
                EXPECT_SAME(fpValueA);
                EXPECT_SAME(fpValueB);
                EXPECT_SAME(fpFlag);
            }) } },
        { "Vorn.Light",
          { [] {
               // Built with its constructor rather than the factory, so the spot type can be
               // given. The check reads the type back with GetLightType.
               Light* light = new Light(LightSpot);
               FillNode(*light);
               // Every colour and attenuation term differs, and the specular channels go above 1,
               // so each field compared bitwise has a value of its own.
               light->ambient = Color(0.1f, 0.2f, 0.3f, 0.4f);
               light->diffuse = Color(1, 0.5f, 0.25f, 0);
               light->specular = Color(2, 3, 4, 5);
               light->attenuationConstant = 0.5f;
               light->attenuationLinear = 0.25f;
               light->attenuationQuadratic = 0.125f;
               light->attenuate = true;
               light->spotFalloff = 3;
               light->spotAngle = 0.5f;
               // Wrapped here the same way Filled wraps the factory objects, so the test handles
               // this row like the others.
               return Pointer<Object>(light);
           },
            Fields<Light>([](Light& saved, Light& loaded) {
                CompareNode(saved, loaded);
                EXPECT_EQ(loaded.GetLightType(), LightSpot);
                EXPECT_SAME(ambient);
                EXPECT_SAME(diffuse);
                EXPECT_SAME(specular);
                EXPECT_SAME(attenuationConstant);
                EXPECT_SAME(attenuationLinear);
                EXPECT_SAME(attenuationQuadratic);
                EXPECT_SAME(attenuate);
                EXPECT_SAME(spotFalloff);
                EXPECT_SAME(spotAngle);
            }) } },
        { "Vorn.SoundNode",
          { Filled<SoundNode>([](SoundNode& node) {
               // Looping, distance, rate, position flag, file and volume are all set. The check
               // expects each to read back as given.
               FillNode(node);
               node.SetLooping(true);
               node.SetMinDistance(12.5f);
               node.SetRate(0.75f);
               node.positional = true;
               node.soundFile = String("Sounds/Bell.ogg"); // absent: the load only warns
               node.playing = false;
               node.SetVolume(197010); // stored as it is; the library clamps
           }),
            Fields<SoundNode>([](SoundNode& saved, SoundNode& loaded) {
                CompareNode(saved, loaded);
                EXPECT_TRUE(loaded.IsLooping());
                EXPECT_EQ(loaded.GetMinDistance(), 12.5f);
                EXPECT_EQ(loaded.GetRate(), 0.75f);
                EXPECT_TRUE(loaded.positional);
                EXPECT_EQ(loaded.soundFile, String("Sounds/Bell.ogg"));
                EXPECT_FALSE(loaded.playing);
                EXPECT_EQ(loaded.GetVolume(), 197010);
                // Expects the loaded node's channel to be 0.
                EXPECT_EQ(loaded.GetChannel(), 0u);
            }) } },
        { "Vorn.SoundNode2",
          { Filled<SoundNode2>([](SoundNode2& node) {
               FillNode(node);
               // Two different files, so the check catches a swap between the two slots.
               node.soundFileA = String("Sounds/DogA.ogg");
               node.soundFileB = String("Sounds/DogB.ogg");
               node.SetMinDistance(4.0f);
               node.positional = true;
               node.SetVolume(-7);
               // The check expects GetInterval to read 6.0 and GetJitter 2.5, the two numbers
               // passed here in that order.
               node.SetTiming(6.0f, 2.5f);
           }),
            Fields<SoundNode2>([](SoundNode2& saved, SoundNode2& loaded) {
                CompareNode(saved, loaded);
                EXPECT_EQ(loaded.soundFileA, String("Sounds/DogA.ogg"));
                EXPECT_EQ(loaded.soundFileB, String("Sounds/DogB.ogg"));
                EXPECT_EQ(loaded.GetMinDistance(), 4.0f);
                EXPECT_TRUE(loaded.positional);
                EXPECT_EQ(loaded.GetVolume(), -7);
                EXPECT_EQ(loaded.GetInterval(), 6.0f);
                EXPECT_EQ(loaded.GetJitter(), 2.5f);
            }) } },
        { "Vorn.Points", GeometryRow<Points>() },
        { "Vorn.Lines", GeometryRow<Lines>() },
        { "Vorn.StripLines", GeometryRow<StripLines>() },
        { "Vorn.Triangles", GeometryRow<Triangles>() },
        // Its buffers are those made for the renderer's choice; a sprite effect of its own.
        { "Vorn.Flare",
          { Filled<Flare>([](Flare& flare) {
                // GetEffect is used without a check before the texture is set. The comparison
                // expects a sprite effect on the loaded flare.
                FillNode(flare);
                flare.color = Color(0.9f, 0.7f, 0.3f, 0.5f);
                flare.SetSize(0.25f);
                static_cast<SpriteEffect*>(flare.GetEffect())->SetTexture(new Texture(String("Textures\\glow.tga")));
                flare.GetEffect()->blended = true;
            }),
            Fields<Flare>([](Flare& saved, Flare& loaded) {
                CompareNode(saved, loaded);
                EXPECT_SAME(color);
                EXPECT_EQ(loaded.GetSize(), 0.25f);
                ASSERT_TRUE(loaded.vertices && loaded.colors && loaded.GetTextureCoordinates(0));
                // The buffer counts are compared with the saved flare's rather than literals,
                // since the flare makes those buffers itself.
                EXPECT_EQ(loaded.vertices->GetCount(), saved.vertices->GetCount());
                EXPECT_EQ(loaded.GetTextureCoordinates(0)->GetCount(), saved.GetTextureCoordinates(0)->GetCount());
                ASSERT_TRUE(loaded.GetEffect() && loaded.GetEffect()->IsKindOf(SpriteEffect::TYPE));
                EXPECT_TRUE(loaded.GetEffect()->blended);
                EXPECT_EQ(loaded.GetEffect()->GetOwner(), &loaded);
                ASSERT_NE(static_cast<SpriteEffect*>(loaded.GetEffect())->GetTexture(), nullptr);
                const auto* bound = static_cast<SphereBoundingVolume*>(loaded.GetModelBound());
                // The loaded model bound's radius is compared with a fixed number, not with
                // anything set in fill.
                EXPECT_EQ(bound->GetRadius(), 1250.0f);
            }) } },
        // Animation.
        { "Vorn.ClockHourController",
          { Filled<ClockHourController>([](ClockHourController& clock) { clock.SetActive(false); }),
            Fields<ClockHourController>(
                [](ClockHourController&, ClockHourController& loaded) { EXPECT_FALSE(loaded.IsActive()); }) } },
        { "Vorn.ClockMinuteController",
          { Filled<ClockMinuteController>([](ClockMinuteController& clock) { clock.SetActive(false); }),
            Fields<ClockMinuteController>(
                [](ClockMinuteController&, ClockMinuteController& loaded) { EXPECT_FALSE(loaded.IsActive()); }) } },
        { "Vorn.NodeAnimation",
          { Filled<NodeAnimation>([](NodeAnimation& animation) {
                // Two keyframes with different times, translations, rotations and scales. Each
                // part is compared bitwise below.
                animation.AddKeyframe(new NodeKeyframe(0.0, Vector3(1, 2, 3), Quaternion(0.5f, 0.5f, 0.5f, 0.5f),
                                                       Vector3(4, 5, 6)));
                animation.AddKeyframe(new NodeKeyframe(0.75, Vector3(-1, 0, 0), Quaternion(), Vector3(1, 1, 2)));
            }),
            Fields<NodeAnimation>([](NodeAnimation& saved, NodeAnimation& loaded) {
                ASSERT_EQ(loaded.GetKeyframeCount(), 2);
                // Compares the keyframes in order, so a load that reordered them fails even if all
                // values are present.
                for (int32_t i = 0; i < 2; ++i) {
                    const NodeKeyframe& a = saved.GetNodeKeyframe(i);
                    const NodeKeyframe& b = loaded.GetNodeKeyframe(i);
                    ExpectBits(&a.time, &b.time, sizeof(a.time), "time");
                    ExpectBits(&a.translation, &b.translation, sizeof(a.translation), "translation");
                    ExpectBits(&a.rotation, &b.rotation, sizeof(a.rotation), "rotation");
                    ExpectBits(&a.scale, &b.scale, sizeof(a.scale), "scale");
                }
            }) } },
        { "Vorn.SkinController",
          { Filled<SkinController>([](SkinController& skin) {
                // Three bones: the shoulder node, an empty slot, and the shoulder again. The check
                // expects the same order, the null slot, and one shared node in slots 0 and 2.
                skin.SetActive(false);
                SceneNode* shoulder = new SceneNode(String("shoulder"));
                skin.AddBone(shoulder, Transform(Vector3(0, -1, 0), Quaternion(), Vector3(1, 1, 1)));
                skin.AddBone(nullptr, Transform(Vector3(0, 0, 2), Quaternion(), Vector3(2, 2, 2)));
                skin.AddBone(shoulder, Transform());
                // The matrices computed here are not stored. The comparison expects every element
                // of the loaded matrices to be 0 or 1.
                skin.ComputeSkinMatrices(); // not stored
                // Weights, bone indices, bind vertices and bind tangents are set, but not bind
                // normals. The check expects bind normals to read null.
                skin.SetWeights(new Vector4Buffer(2));
                skin.SetBoneIndices(new Vector4Buffer(2));
                skin.SetBindVertices(new Vector3Buffer(2));
                skin.SetBindTangents(new Vector3Buffer(1));
            }),
            Fields<SkinController>([](SkinController& saved, SkinController& loaded) {
                EXPECT_FALSE(loaded.IsActive());
                ASSERT_EQ(loaded.GetBoneCount(), 3);
                ASSERT_NE(loaded.GetBone(0), nullptr);
                EXPECT_STREQ(loaded.GetBone(0)->GetName().GetBuffer(), "shoulder");
                EXPECT_EQ(loaded.GetBone(1), nullptr);
                // Same pointer in slots 0 and 2 means the load keeps one shared bone node, not two
                // copies.
                EXPECT_EQ(loaded.GetBone(2), loaded.GetBone(0));
                for (int32_t i = 0; i < 3; ++i) {
                    const Transform& a = saved.GetBindTransform(i);
                    const Transform& b = loaded.GetBindTransform(i);
                    ExpectBits(&a.translation, &b.translation, sizeof(a.translation), "translation");
                    ExpectBits(&a.rotation, &b.rotation, sizeof(a.rotation), "rotation");
                    ExpectBits(&a.scale, &b.scale, sizeof(a.scale), "scale");
                    // This accepts only elements equal to 0 or 1 in each matrix, with the bone
                    // index in any failure message.
                    for (float element : loaded.GetSkinMatrix(i).m)
                        EXPECT_TRUE(element == 0.0f || element == 1.0f) << i; // identity when loaded
                }
                ASSERT_NE(loaded.GetWeights(), nullptr);
                EXPECT_EQ(loaded.GetWeights()->GetCount(), 2);
                ASSERT_NE(loaded.GetBoneIndices(), nullptr);
                ASSERT_NE(loaded.GetBindVertices(), nullptr);
                EXPECT_EQ(loaded.GetBindNormals(), nullptr);
                ASSERT_NE(loaded.GetBindTangents(), nullptr);
                EXPECT_EQ(loaded.GetBindTangents()->GetCount(), 1);
            }) } },
        { "Vorn.SkeletonAnimationController",
          { Filled<SkeletonAnimationController>([](SkeletonAnimationController& skeleton) {
                // The skeleton's track period, animation list and bone controllers are stored. The
                // stage set by name at the end is expected not to be.
                skeleton.SetTrackPeriod(4.0);
                skeleton.AddAnimation(new NodeAnimation(String("wave")));
                skeleton.AddBoneController(new NodeAnimationController(String("upper")));
                NodeAnimationController* lower = new NodeAnimationController(String("lower"));
                // The second bone controller has its own period of 2.0, checked after the load to
                // show it is stored with the bone controller.
                lower->SetTrackPeriod(2.0);
                skeleton.AddBoneController(lower);
                skeleton.SetStageAnimationByName(String("wave"), 0, 1.0f); // stages are not stored
            }),
            Fields<SkeletonAnimationController>([](SkeletonAnimationController&, SkeletonAnimationController& loaded) {
                EXPECT_EQ(loaded.GetTrackPeriod(), 4.0);
                EXPECT_EQ(loaded.GetAnimationCount(), 1);
                EXPECT_EQ(loaded.GetStageCount(), 0);
                ASSERT_EQ(loaded.GetBoneControllerCount(), 2);
                EXPECT_STREQ(loaded.GetBoneController(0)->GetName().GetBuffer(), "upper");
                EXPECT_TRUE(loaded.GetBoneController(1)->IsKindOf(NodeAnimationController::TYPE));
                EXPECT_EQ(loaded.GetBoneController(1)->GetTrackPeriod(), 2.0);
                EXPECT_EQ(loaded.GetBoneController(1)->GetStageCount(), 0);
            }) } },
        { "Vorn.NodeAnimationController",
          { Filled<NodeAnimationController>([](NodeAnimationController& controller) {
                // The walk animation has one keyframe, and frame 0 refers to it. The check expects
                // the loaded frame to point at the loaded animation 0, which still has that
                // keyframe.
                NodeAnimation* walk = new NodeAnimation(String("walk"));
                walk->AddKeyframe(new NodeKeyframe());
                controller.AddAnimation(walk);
                controller.AddAnimation(new NodeAnimation(String("run")));
                // Mode PingPong with start 0.25, end 0.75, rate 3.0 and offset 0.125. Each is read
                // back in that order below.
                controller.AddFrame(AnimationFrame(walk, AnimationFrame::PingPong, 0.25, 0.75, 3.0, 0.125));
                // A frame with no animation and mode Once. The check expects the null reference
                // and the mode to survive.
                controller.AddFrame(AnimationFrame(nullptr, AnimationFrame::Once, 0.5, 1.0));
                controller.SetTrackPeriod(12.5);
                controller.SetActive(false);
                // The phase and the stage set after it are expected to read 0 on the loaded copy.
                controller.SetPhase(0.5); // not stored
                controller.SetStageAnimation(walk, 1, 0.5f);
            }),
            Fields<NodeAnimationController>([](NodeAnimationController&, NodeAnimationController& loaded) {
                EXPECT_FALSE(loaded.IsActive());
                EXPECT_EQ(loaded.GetTrackPeriod(), 12.5);
                EXPECT_EQ(loaded.GetPhase(), 0.0);
                EXPECT_EQ(loaded.GetStageCount(), 0);
                ASSERT_EQ(loaded.GetAnimationCount(), 2);
                EXPECT_STREQ(loaded.GetAnimation(1)->GetName().GetBuffer(), "run");
                ASSERT_EQ(loaded.GetFrameCount(), 2);
                const AnimationFrame& frame = loaded.GetFrame(0);
                // Compares addresses, so the frame's animation must be the very object in the
                // animation list after the load, not a second copy.
                EXPECT_EQ(frame.animation.Get(), loaded.GetAnimation(0)); // still one animation
                EXPECT_EQ(frame.animation->GetKeyframeCount(), 1);
                EXPECT_EQ(frame.mode, AnimationFrame::PingPong);
                EXPECT_EQ(frame.start, 0.25);
                EXPECT_EQ(frame.end, 0.75);
                EXPECT_EQ(frame.rate, 3.0);
                EXPECT_EQ(frame.offset, 0.125);
                EXPECT_EQ(loaded.GetFrame(1).animation.Get(), nullptr);
                EXPECT_EQ(loaded.GetFrame(1).mode, AnimationFrame::Once);
            }) } },
        // The target is a node of the scene, not kept by a controller loaded on its own
        // (the target controller tests load it inside a scene).
        { "Vorn.TextureAnimation",
          { Filled<TextureAnimation>([](TextureAnimation& animation) {
                // The first keyframe carries a named texture. The second carries none and has time
                // 0.5.
                TextureKeyframe* first = new TextureKeyframe();
                first->texture = new Texture(String("Textures\\smoke1.tga"));
                animation.AddKeyframe(first);
                TextureKeyframe* second = new TextureKeyframe();
                second->time = 0.5;
                animation.AddKeyframe(second); // a key without a texture
            }),
            Fields<TextureAnimation>([](TextureAnimation&, TextureAnimation& loaded) {
                ASSERT_EQ(loaded.GetKeyframeCount(), 2);
                ASSERT_NE(loaded.GetTextureKeyframe(0).texture.Get(), nullptr);
                EXPECT_EQ(loaded.GetTextureKeyframe(0).texture->GetName(), String("Textures\\smoke1.tga"));
                EXPECT_EQ(loaded.GetTextureKeyframe(1).time, 0.5);
                // A keyframe without a texture must come back with an empty reference.
                EXPECT_EQ(loaded.GetTextureKeyframe(1).texture.Get(), nullptr);
            }) } },
        { "Vorn.ColorAnimation",
          { Filled<ColorAnimation>([](ColorAnimation& animation) {
                // Two keys with different times and colours, compared bitwise in order below.
                ColorKeyframe* red = new ColorKeyframe();
                red->color = Color(1, 0, 0, 0.5f);
                animation.AddKeyframe(red);
                ColorKeyframe* blue = new ColorKeyframe();
                blue->time = 0.625;
                blue->color = Color(0, 0.25f, 1, 1);
                animation.AddKeyframe(blue);
            }),
            Fields<ColorAnimation>([](ColorAnimation& saved, ColorAnimation& loaded) {
                ASSERT_EQ(loaded.GetKeyframeCount(), 2);
                for (int32_t i = 0; i < 2; ++i) {
                    const ColorKeyframe& a = saved.GetColorKeyframe(i);
                    const ColorKeyframe& b = loaded.GetColorKeyframe(i);
                    ExpectBits(&a.time, &b.time, sizeof(a.time), "time");
                    ExpectBits(&a.color, &b.color, sizeof(a.color), "color");
                }
            }) } },
        { "Vorn.TextureAnimationController",
          { Filled<TextureAnimationController>([](TextureAnimationController& controller) {
                // One texture animation, used by one Loop frame with rate 2.0. The check expects
                // the frame to point at the loaded animation.
                TextureAnimation* smoke = new TextureAnimation(String("smoke"));
                controller.AddAnimation(smoke);
                controller.AddFrame(AnimationFrame(smoke, AnimationFrame::Loop, 0.0, 1.0, 2.0));
                controller.SetTrackPeriod(3.0);
                controller.SetActive(false);
            }),
            Fields<TextureAnimationController>([](TextureAnimationController&, TextureAnimationController& loaded) {
                EXPECT_FALSE(loaded.IsActive());
                EXPECT_EQ(loaded.GetTrackPeriod(), 3.0);
                ASSERT_EQ(loaded.GetAnimationCount(), 1);
                EXPECT_TRUE(loaded.GetAnimation(0)->IsKindOf(TextureAnimation::TYPE));
                ASSERT_EQ(loaded.GetFrameCount(), 1);
                EXPECT_EQ(loaded.GetFrame(0).animation.Get(), loaded.GetAnimation(0));
                EXPECT_EQ(loaded.GetFrame(0).rate, 2.0);
            }) } },
        { "Vorn.ShadowmapEffect",
          { Filled<ShadowmapEffect>([](ShadowmapEffect& e) {
                // A directional light named "Sun", a 512 by 256 shadow map, and two caster nodes.
                // Each is checked on the loaded effect.
                e.SetLight(new Light(LightDirectional, String("Sun")));
                // The map's image has the PixelNone format. The check expects the colour target's
                // image to be 512 by 256 in PixelRgba.
                e.SetShadowMap(new Texture(String("Shadows"), new Image(String("Shadows"), PixelNone, 512, 256)));
                e.shadowColor = Color(0.1f, 0.05f, 0.0f, 0.45f);
                e.perspectiveWarp = true;
                e.depthBias = 0.002f;
                e.slopeScaledBias = 2.5f;
                e.warpThreshold = 0.9f;
                e.casters.Add(new SceneNode(String("Wheel")));
                e.casters.Add(new SceneNode(String("Doors")));
            }),
            Fields<ShadowmapEffect>([](ShadowmapEffect& saved, ShadowmapEffect& loaded) {
                ASSERT_NE(loaded.GetLight(), nullptr);
                EXPECT_STREQ(loaded.GetLight()->GetName().GetBuffer(), "Sun");
                ASSERT_NE(loaded.GetShadowMap(), nullptr);
                EXPECT_STREQ(loaded.GetShadowMap()->GetName().GetBuffer(), "Shadows");
                // The colour target is made anew for the loaded map's size.
                ASSERT_NE(loaded.GetColorTarget(), nullptr);
                EXPECT_EQ(loaded.GetColorTarget()->GetImage()->GetWidth(), 512);
                EXPECT_EQ(loaded.GetColorTarget()->GetImage()->GetHeight(), 256);
                EXPECT_EQ(loaded.GetColorTarget()->GetImage()->GetFormat(), PixelRgba);
                // Only the alpha of the shadow colour is compared.
                EXPECT_EQ(loaded.shadowColor.a, 0.45f);
                EXPECT_SAME(perspectiveWarp);
                EXPECT_SAME(depthBias);
                EXPECT_SAME(slopeScaledBias);
                EXPECT_SAME(warpThreshold);
                // Two casters in the order added. Index 1 must be "Doors".
                ASSERT_EQ(loaded.casters.GetCount(), 2);
                EXPECT_STREQ(loaded.casters.Get(1)->GetName().GetBuffer(), "Doors");
            }) } },
        { "Vorn.RenderShadowmapEffectController",
          { Filled<RenderShadowmapEffectController>([](RenderShadowmapEffectController& c) { c.SetActive(false); }),
            Fields<RenderShadowmapEffectController>([](RenderShadowmapEffectController&,
                                                       RenderShadowmapEffectController& loaded) {
                EXPECT_FALSE(loaded.IsActive());
                // Fill gives no shadow camera. The check expects one to exist on the loaded
                // controller.
                EXPECT_NE(loaded.GetShadowCamera(), nullptr);
            }) } },
        { "Vorn.NoiseTextureController",
          { Filled<NoiseTextureController>([](NoiseTextureController& noise) {
                // Every stored setting is changed from the factory state. The check expects
                // IsGenerated to be false on the loaded copy.
                noise.SetActive(false);
                noise.regenerate = true;
                noise.color = Color(0.9f, 0.8f, 0.7f, 0.25f);
                noise.octaves = 6;
                noise.cover = 180;
                noise.sharpness = 0.9f;
            }),
            Fields<NoiseTextureController>([](NoiseTextureController& saved, NoiseTextureController& loaded) {
                EXPECT_FALSE(loaded.IsActive());
                EXPECT_SAME(regenerate);
                // Only the red and alpha channels of the colour are compared.
                EXPECT_EQ(loaded.color.r, saved.color.r);
                EXPECT_EQ(loaded.color.a, saved.color.a);
                EXPECT_SAME(octaves);
                EXPECT_SAME(cover);
                EXPECT_SAME(sharpness);
                EXPECT_FALSE(loaded.IsGenerated());
            }) } },
        { "Vorn.NormalmapTextureController",
          { Filled<NormalmapTextureController>([](NormalmapTextureController& bump) {
                // The scale and the alpha flag are compared bitwise. IsConverted is expected to
                // read false on the loaded copy.
                bump.bumpScale = 2.5f;
                bump.heightInAlpha = true;
            }),
            Fields<NormalmapTextureController>([](NormalmapTextureController& saved, NormalmapTextureController& loaded) {
                EXPECT_SAME(bumpScale);
                EXPECT_SAME(heightInAlpha);
                EXPECT_FALSE(loaded.IsConverted());
            }) } },
        { "Vorn.ColorAnimationController",
          { Filled<ColorAnimationController>([](ColorAnimationController& controller) {
                // Unlike most controller rows, this one leaves the active flag untouched. The
                // check expects it to read true after the load.
                ColorAnimation* pulse = new ColorAnimation(String("pulse"));
                controller.AddAnimation(pulse);
                controller.AddFrame(AnimationFrame(pulse, AnimationFrame::PingPong, 0.25, 0.75));
                controller.SetTrackPeriod(6.0);
            }),
            Fields<ColorAnimationController>([](ColorAnimationController&, ColorAnimationController& loaded) {
                EXPECT_TRUE(loaded.IsActive());
                EXPECT_EQ(loaded.GetTrackPeriod(), 6.0);
                ASSERT_EQ(loaded.GetAnimationCount(), 1);
                EXPECT_TRUE(loaded.GetAnimation(0)->IsKindOf(ColorAnimation::TYPE));
                ASSERT_EQ(loaded.GetFrameCount(), 1);
                EXPECT_EQ(loaded.GetFrame(0).mode, AnimationFrame::PingPong);
                EXPECT_EQ(loaded.GetFrame(0).start, 0.25);
            }) } },
        { "Vorn.RenderCubeTextureController",
          { Filled<RenderCubeTextureController>([](RenderCubeTextureController& c) {
                c.SetActive(false);
                c.regenerate = true;
                // The street node is added to the list and then made the centre. The check expects
                // the loaded centre to be the same object as the list's first entry.
                SceneNode* street = new SceneNode(String("street"));
                c.nodes.Add(street);
                c.nodes.Add(new SceneNode(String("sky")));
                c.SetCenterNode(street); // held through the list
            }),
            Fields<RenderCubeTextureController>([](RenderCubeTextureController&, RenderCubeTextureController& loaded) {
                EXPECT_FALSE(loaded.IsActive());
                EXPECT_TRUE(loaded.regenerate);
                ASSERT_EQ(loaded.nodes.GetCount(), 2);
                EXPECT_STREQ(loaded.nodes.Get(1)->GetName().GetBuffer(), "sky");
                EXPECT_EQ(loaded.GetCenterNode(), loaded.nodes.Get(0));
                // Expects IsRendered to read false on the loaded controller.
                EXPECT_FALSE(loaded.IsRendered());
            }) } },
        { "Vorn.RenderScreenspaceReflectTextureController",
          { Filled<RenderScreenspaceReflectTextureController>([](RenderScreenspaceReflectTextureController& c) {
                // The single listed node is also the plane node. The check expects both references
                // to lead to one loaded object.
                SceneNode* pond = new SceneNode(String("pond"));
                c.nodes.Add(pond);
                c.SetPlaneNode(pond);
            }),
            Fields<RenderScreenspaceReflectTextureController>(
                [](RenderScreenspaceReflectTextureController&, RenderScreenspaceReflectTextureController& loaded) {
                    ASSERT_EQ(loaded.nodes.GetCount(), 1);
                    EXPECT_STREQ(loaded.nodes.Get(0)->GetName().GetBuffer(), "pond");
                    EXPECT_EQ(loaded.GetPlaneNode(), loaded.nodes.Get(0));
                }) } },
        { "Vorn.TargetCameraController",
          { Filled<TargetCameraController>([](TargetCameraController& c) { c.SetActive(false); }),
            Fields<TargetCameraController>([](TargetCameraController&, TargetCameraController& loaded) {
                // Loaded on its own, the controller is expected to report no target.
                EXPECT_FALSE(loaded.IsActive());
                EXPECT_EQ(loaded.GetTarget(), nullptr);
            }) } },
        { "Vorn.TargetLightController",
          { Filled<TargetLightController>([](TargetLightController& c) { c.SetActive(false); }),
            Fields<TargetLightController>([](TargetLightController&, TargetLightController& loaded) {
                // Same as the camera controller row: only the active flag and an empty target are
                // checked.
                EXPECT_FALSE(loaded.IsActive());
                EXPECT_EQ(loaded.GetTarget(), nullptr);
            }) } },
        { "Vorn.ScreensaverController",
          { Filled<ScreensaverController>([](ScreensaverController& tour) {
                // Three camera sets: an animated camera, a still camera, and an empty set. Each
                // set's fade-in start and duration are compared with the saved object.
                tour.SetActive(false);
                Camera* moving = new Camera(String("moving"));
                // The path controller is attached to the moving camera and not given to the set.
                // The loaded set's animation must be that camera's controller 0.
                NodeAnimationController* path = new NodeAnimationController(String("path"));
                path->SetTrackPeriod(3.5);
                moving->AttachController(path);
                tour.AddSet(CameraSet(moving, 0.25, 3.5));
                tour.AddSet(CameraSet(new Camera(String("still")), 1.5, 12.0));
                // A set with no camera must come back with an empty camera reference.
                tour.AddSet(CameraSet(nullptr, 2.0, 4.0));
            }),
            Fields<ScreensaverController>([](ScreensaverController& saved, ScreensaverController& loaded) {
                EXPECT_FALSE(loaded.IsActive());
                ASSERT_EQ(loaded.GetSetCount(), 3);
                for (int32_t i = 0; i < 3; ++i) {
                    EXPECT_EQ(loaded.GetSet(i).fadeInStart, saved.GetSet(i).fadeInStart);
                    EXPECT_EQ(loaded.GetSet(i).duration, saved.GetSet(i).duration);
                }
                ASSERT_NE(loaded.GetSet(0).camera.Get(), nullptr);
                EXPECT_STREQ(loaded.GetSet(0).camera->GetName().GetBuffer(), "moving");
                ASSERT_NE(loaded.GetSet(0).cameraAnimation.Get(), nullptr); // found again from the camera
                EXPECT_EQ(loaded.GetSet(0).cameraAnimation.Get(), loaded.GetSet(0).camera->GetController(0).Get());
                // The still camera has no controller, so its set has no animation after the load.
                EXPECT_EQ(loaded.GetSet(1).cameraAnimation.Get(), nullptr);
                EXPECT_EQ(loaded.GetSet(2).camera.Get(), nullptr);
                EXPECT_GE(loaded.GetCurrentSet(), 0); // the load chose the first shot
                // Expects the elapsed time to read 0 on the loaded controller.
                EXPECT_EQ(loaded.GetElapsed(), 0.0);
            }) } },
        // Particles.
        { "Vorn.PointEmitter",
          { Filled<PointEmitter>([](PointEmitter& e) {
                // The two angles differ, so a swap would fail the bitwise checks.
                e.maxAngle = 2.5f;
                e.minAngle = 0.5f;
            }),
            Fields<PointEmitter>([](PointEmitter& saved, PointEmitter& loaded) {
                EXPECT_SAME(maxAngle);
                EXPECT_SAME(minAngle);
                // Loaded alone, the emitter is attached to no node. The particle system rows check
                // that a system sets this link.
                EXPECT_EQ(loaded.node, nullptr);
            }) } },
        { "Vorn.TrianglesEmitter",
          { Filled<TrianglesEmitter>([](TrianglesEmitter& e) {
                // Only maxAngle is set. minAngle is compared with the saved default, and the mesh
                // is matched by name and index count.
                e.maxAngle = 1.5f;
                e.SetMesh(EmittingMesh());
            }),
            Fields<TrianglesEmitter>([](TrianglesEmitter& saved, TrianglesEmitter& loaded) {
                EXPECT_SAME(maxAngle);
                EXPECT_SAME(minAngle);
                ASSERT_NE(loaded.GetMesh(), nullptr);
                EXPECT_STREQ(loaded.GetMesh()->GetName().GetBuffer(), "surface");
                EXPECT_EQ(loaded.GetMesh()->indices->GetCount(), 3);
            }) } },
        // The buffers are made again for the pool (cards: no renderer), not stored.
        { "Vorn.SpriteParticleSystem",
          { Filled<SpriteParticleSystem>(FillParticleSystem),
            Fields<SpriteParticleSystem>([](SpriteParticleSystem& saved, SpriteParticleSystem& loaded) {
                // The shared checks come first. The sprite effect, its owner, and the 240-entry
                // buffers are then checked.
                CompareParticleSystem(saved, loaded);
                ASSERT_NE(loaded.GetEffect(), nullptr);
                EXPECT_TRUE(loaded.GetEffect()->IsKindOf(SpriteEffect::TYPE));
                EXPECT_EQ(loaded.GetEffect()->GetOwner(), &loaded);
                ASSERT_NE(loaded.vertices, nullptr);
                // The pool was set to 40 slots, so 6 × 40 = 240 vertices are expected on the
                // loaded system.
                EXPECT_EQ(loaded.vertices->GetCount(), 6 * 40);
                EXPECT_EQ(loaded.GetTextureCoordinates(0)->GetCount(), 6 * 40);
                // Checks the saved system still has its 240 vertices after WriteScene.
                EXPECT_EQ(saved.vertices->GetCount(), 6 * 40); // put back after the save
            }) } },
        { "Vorn.NodeParticleSystem",
          { Filled<NodeParticleSystem>([](NodeParticleSystem& system) {
                // The particle settings are shared with the sprite row. The template mesh is
                // checked by name after the load.
                FillParticleSystem(system);
                system.SetTemplate(EmittingMesh());
            }),
            Fields<NodeParticleSystem>([](NodeParticleSystem& saved, NodeParticleSystem& loaded) {
                CompareParticleSystem(saved, loaded);
                ASSERT_NE(loaded.GetTemplate(), nullptr);
                EXPECT_STREQ(loaded.GetTemplate()->GetName().GetBuffer(), "surface");
            }) } },
        { "Vorn.IntervalParticleSystemController",
          { Filled<IntervalParticleSystemController>([](IntervalParticleSystemController& c) {
                // Period 3.0 and on time 1.25 are compared bitwise. The elapsed time must read 0
                // after the load.
                c.SetActive(false);
                c.period = 3.0f;
                c.onTime = 1.25f;
            }),
            Fields<IntervalParticleSystemController>(
                [](IntervalParticleSystemController& saved, IntervalParticleSystemController& loaded) {
                    EXPECT_FALSE(loaded.IsActive());
                    EXPECT_SAME(period);
                    EXPECT_SAME(onTime);
                    EXPECT_EQ(loaded.GetElapsed(), 0.0f);
                }) } },
        { "Vorn.GenParticlesAnimation",
          { Filled<GenParticlesAnimation>([](GenParticlesAnimation& animation) {
                // The first keyframe keeps its default flag, which the check expects to be true.
                // The second sets the flag to false at time 0.625.
                FlagKeyframe* on = new FlagKeyframe();
                on->time = 0.0;
                animation.AddKeyframe(on);
                FlagKeyframe* off = new FlagKeyframe();
                off->time = 0.625;
                off->flag = false;
                animation.AddKeyframe(off);
            }),
            Fields<GenParticlesAnimation>([](GenParticlesAnimation&, GenParticlesAnimation& loaded) {
                ASSERT_EQ(loaded.GetKeyframeCount(), 2);
                EXPECT_TRUE(loaded.GetFlagKeyframe(0).flag);
                EXPECT_EQ(loaded.GetFlagKeyframe(1).time, 0.625);
                EXPECT_FALSE(loaded.GetFlagKeyframe(1).flag);
            }) } },
        { "Vorn.GenParticlesAnimationController",
          { Filled<GenParticlesAnimationController>([](GenParticlesAnimationController& controller) {
                // One animation with one keyframe, used by one Loop frame. The check expects the
                // frame to point at the loaded animation.
                GenParticlesAnimation* flags = new GenParticlesAnimation(String("puffs"));
                flags->AddKeyframe(new FlagKeyframe());
                controller.AddAnimation(flags);
                controller.AddFrame(AnimationFrame(flags, AnimationFrame::Loop, 0.0, 0.5, 2.0));
                controller.SetTrackPeriod(6.0);
            }),
            Fields<GenParticlesAnimationController>(
                [](GenParticlesAnimationController&, GenParticlesAnimationController& loaded) {
                    EXPECT_EQ(loaded.GetTrackPeriod(), 6.0);
                    ASSERT_EQ(loaded.GetAnimationCount(), 1);
                    EXPECT_TRUE(loaded.GetAnimation(0)->IsKindOf(GenParticlesAnimation::TYPE));
                    ASSERT_EQ(loaded.GetFrameCount(), 1);
                    EXPECT_EQ(loaded.GetFrame(0).animation.Get(), loaded.GetAnimation(0));
                }) } },
        // Test support.
        { "Test.SampleNode",
          { Filled<SampleNode>([](SampleNode& node) {
                // The weight, time, flag and colour all differ from each other and are compared
                // bitwise.
                node.weight = 2.5f;
                // One third has no exact binary form. Comparing the double bitwise catches a
                // stream that stores it at lower precision.
                node.time = 1.0 / 3;
                node.flag = true;
                node.color = Color(0.1f, 0.2f, 0.3f, 0.4f);
                // One child node. The check expects the loaded child to point back to the loaded
                // parent.
                node.AddChild(new SampleNode(String("child")));
            }),
            Fields<SampleNode>([](SampleNode& saved, SampleNode& loaded) {
                EXPECT_SAME(weight);
                EXPECT_SAME(time);
                EXPECT_SAME(flag);
                EXPECT_SAME(color);
                ASSERT_EQ(loaded.GetChildCount(), 1);
                EXPECT_EQ(loaded.GetChild(0)->parent, &loaded);
            }) } },
        { "Test.SampleController",
          { Filled<SampleController>([](SampleController& controller) { controller.SetActive(false); }),
            Fields<SampleController>(
                [](SampleController&, SampleController& loaded) { EXPECT_FALSE(loaded.IsActive()); }) } },
    };
    return table;
}

// Lists every registered class whose creation function makes an object. The test uses this list to
// require a table row for each one.
std::vector<std::string> RegisteredConcreteClasses()
{
    // Filled through the context pointer, since the callback below captures nothing.
    std::vector<std::string> names;
    FactoryTable::ForEach(
        [](const String& typeName, CreateFunction create, void* context) {
            Object* made = nullptr;
            // A nonzero status or a null result marks the type as abstract, and it is left off the
            // list.
            if (create(&made) != 0 || !made)
                return; // abstract
            // The probe object is held only by this Pointer, which ends with the callback. The
            // object is made just to test whether creation works.
            const Pointer<Object> discard(made);
            // The context is the address of names passed below, cast back to add the type name as
            // a std::string.
            static_cast<std::vector<std::string>*>(context)->push_back(typeName.GetBuffer());
        },
        &names);
    // Holds every concrete registered name, in the order ForEach visits them.
    return names;
}

} // namespace

// For each registered class: build it, name it, save it, load it, compare, and save again. The
// first class without a row stops the whole test.
TEST(StreamRoundTrip, EveryRegisteredClassKeepsItsFields)
{
    // Built from the factory table, not the row table, so a new class that is registered but has
    // no row cannot pass unseen.
    const std::vector<std::string> registered = RegisteredConcreteClasses();
    // The table may not hold more rows than there are registered concrete classes.
    EXPECT_GE(registered.size(), Table().size());
    for (const std::string& typeName : registered) {
        // Adds the type name to every failure inside this iteration, including those raised in the
        // row's check.
        SCOPED_TRACE(typeName);
        const auto row = Table().find(typeName);
        // ASSERT returns from the whole test, so classes after the missing row are not checked in
        // that run.
        ASSERT_NE(row, Table().end()) << "no round-trip row for the registered class " << typeName;
        const Pointer<Object> saved = row->second.make();
        ASSERT_TRUE(saved);
        // Confirms the row built the class it is keyed by. This is what the static casts in Filled
        // and Fields depend on.
        ASSERT_EQ(saved->GetType().GetName(), String(typeName.c_str()));
        // Gives every object a name of its own, such as "sample Vorn.Light", so the check below
        // shows the name goes through the stream.
        saved->SetName(String(("sample " + typeName).c_str()));
        Stream stream(0, 1024);
        // A status of 0 means the save succeeded. The bytes written are then read back from the
        // stream.
        ASSERT_EQ(WriteScene(stream, saved.Get()), 0);

        // The reader sees exactly the bytes WriteScene produced, so the remaining count below
        // measures what ReadScene consumed.
        ByteStream reader(WrittenBytes(stream));
        Pointer<Object> loaded;
        ASSERT_EQ(ReadScene(reader, loaded), 0);
        ASSERT_TRUE(loaded);
        // Type identity by the address of the type object: the loaded object must be of the same
        // registered class, not merely a related one.
        EXPECT_EQ(&loaded->GetType(), &saved->GetType());
        EXPECT_EQ(loaded->GetName(), saved->GetName());
        // A nonzero count means the load left bytes unread, even if every field checked below
        // looks right.
        EXPECT_EQ(reader.GetRemaining(), 0); // every byte written was read
        // Rows with no check still get the type, name, full-read and size checks.
        if (row->second.compare)
            row->second.compare(*saved, *loaded);

        // Saving what was loaded writes the same number of bytes.
        Stream again(0, 1024);
        ASSERT_EQ(WriteScene(again, loaded.Get()), 0);
        // Writing the loaded object must produce as many bytes as the first save. GetPosition
        // after the write is used as the byte count.
        EXPECT_EQ(again.GetPosition(), stream.GetPosition());
    }
}
