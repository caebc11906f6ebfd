/*
 * Implements the vorn-scene command-line tool, which loads engine scene files from bytes, prints
 * them as an indented object tree or as per-class counts, saves them back, and builds a small
 * sample scene. LoadScene and SaveScene wrap the engine's ReadScene and WriteScene, and a log sink
 * gathers the engine's warnings and errors for the caller while each call runs. Dump walks each
 * object's key fields, owned objects and value records through a table of per-class rows, joining
 * the rows of the object's class and all its ancestors, most general first. Run dispatches the
 * commands and, before loading, mounts the scene's folder in the file manager so the scene can
 * find named pictures and sounds. ToUtf8 turns single-byte text into UTF-8.
 */
#include "tools/vorn-scene/SceneTool.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationController.h"
#include "engine/animation/AnimationFrame.h"
#include "engine/animation/CameraSet.h"
#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/animation/Controller.h"
#include "engine/animation/ColorAnimation.h"
#include "engine/animation/ColorAnimationController.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/SkeletonAnimationController.h"
#include "engine/animation/SkinController.h"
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
#include "engine/animation/PostUpdateController.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/animation/TargetCameraController.h"
#include "engine/animation/TargetLightController.h"
#include "engine/audio/SoundNode.h"
#include "engine/audio/SoundNode2.h"
#include "engine/core/Font.h"
#include "engine/particles/GenParticlesAnimation.h"
#include "engine/particles/GenParticlesAnimationController.h"
#include "engine/particles/IntervalParticleSystemController.h"
#include "engine/particles/NodeParticleSystem.h"
#include "engine/particles/SpriteParticleSystem.h"
#include "engine/particles/TrianglesEmitter.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Rtti.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/render/GeometryNodeEffectPass.h"
#include "engine/render/GlossReflectiveCubeTextureEffect.h"
#include "engine/render/GlossmapTextureEffect.h"
#include "engine/render/LightmapTextureEffect.h"
#include "engine/render/NormalmapLightmapTextureEffect.h"
#include "engine/render/NormalmapTextureEffect.h"
#include "engine/render/OcclusionQuery.h"
#include "engine/render/ParallaxTextureEffect.h"
#include "engine/render/Pass.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/render/ReflectiveCubeTextureEffect.h"
#include "engine/render/RenderStateBlock.h"
#include "engine/render/SceneNodeEffect.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Texture1DLEffect.h"
#include "engine/render/GlossmapTexture1DLEffect.h"
#include "engine/render/LightmapTexture1DLEffect.h"
#include "engine/render/NormalmapLightmapTexture1DLEffect.h"
#include "engine/render/NormalmapTexture1DLEffect.h"
#include "engine/render/ParallaxTexture1DLEffect.h"
#include "engine/render/SpriteEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/BoundingVolume.h"
#include "engine/scene/Camera.h"
#include "engine/scene/FPCamera.h"
#include "engine/scene/Flare.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/Light.h"
#include "engine/scene/Lines.h"
#include "engine/scene/Points.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "engine/scene/StripLines.h"
#include "engine/scene/Triangles.h"

namespace Vorn {
namespace SceneTool {

namespace {

// Keeps the warnings and errors logged while it is registered.
class CollectingSink : public LogSink {
public:
    // The sink registers under the name "vorn-scene" and holds only a reference to the caller's
    // vector, so that vector must outlive the sink's registration; LogCollection keeps that order.
    explicit CollectingSink(LogLines& lines) : LogSink(String("vorn-scene")), lines(lines) {}
    // Level 0 is dropped. Levels 1 to 3 index the words table, and any other value, negative ones
    // included, gets "UNKNOWN. ". For example, level 2 with the message "bad key" appends the line
    // "ERROR. bad key".
    void Output(LogLevel level, const String& message) override
    {
        static const char* const words[] = { "INFO. ", "WARNING. ", "ERROR. ", "CRITICAL ERROR. " };
        const int index = static_cast<int>(level);
        if (index == 0)
            return;
        std::string line = (index > 0 && index <= 3) ? words[index] : "UNKNOWN. ";
        // The message is appended by its length rather than read as a C string, so every byte of
        // it is kept, even a zero byte.
        line.append(message.GetBuffer(), static_cast<size_t>(message.GetLength()));
        lines.push_back(line);
    }

private:
    // A reference to the caller's vector; each kept line is pushed here as it is logged.
    LogLines& lines;
};

// Registers a collecting sink for exactly its own lifetime, so lines logged between construction
// and destruction land in the given vector. Each entry point that calls the engine creates one on
// its stack before the call.
class LogCollection {
public:
    // The sink is built in full and held by a Pointer before it is registered, so it stays alive
    // for as long as the log system can reach it.
    explicit LogCollection(LogLines& lines) : sink(new CollectingSink(lines)) { RegisterSink(sink.Get()); }
    // Unregistering in the destructor means any return from the enclosing function, early or not,
    // stops collection.
    ~LogCollection() { UnregisterSink(sink.Get()); }

private:
    Pointer<CollectingSink> sink;
};

// A stream over a copy of a file's bytes, as a file is after opening. Scenes are read
// whole; the copy is the stream's to free.
class BytesStream : public Stream {
public:
    // Empty input, or input over INT32_MAX bytes, leaves the stream with no buffer, so the reader
    // sees no data and the byte count never overflows the int32 length that AdoptBuffer takes.
    explicit BytesStream(const std::vector<uint8_t>& bytes) : Stream(0, 1024)
    {
        if (bytes.empty() || bytes.size() > size_t(INT32_MAX))
            return;
        // The caller's vector is left untouched; the stream gets its own heap array, handed over
        // through AdoptBuffer with its length.
        uint8_t* copy = new uint8_t[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        AdoptBuffer(copy, static_cast<int32_t>(bytes.size()));
    }
};

// Saving a scene into this stream leaves every object written as a record in its
// identifier table, whatever class owns it.
class RecordingStream : public Stream {
public:
    // The saver writes into this stream only to fill the identifier table that ForEachRecord
    // walks.
    RecordingStream() : Stream(0, 1 << 20) {}
    // Calls visit once for each entry of the inherited identifier table, in the table's own order,
    // passing the object and ignoring its integer key.
    template <class Visit>
    void ForEachRecord(Visit visit) const
    {
        identifiers.ForEach([&](int32_t, Object* object) { visit(*object); });
    }
};

// The printf format attribute lets the compiler check each call's arguments against its format
// string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 512-byte stack buffer; vsnprintf cuts longer output to 511 characters plus the
// terminator, so each piece built with Format is at most that long.
std::string Format(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

// A null object prints as "-", so an absent reference reads as "parent=-" or "owner=-" rather than
// as an empty value.
std::string Id(const Object* object)
{
    return object ? Format("%d", object->GetID()) : std::string("-");
}

// Maps a primitive type number to its name. Values outside 0 to PrimitiveTypeCount-1 give "?"
// instead of reading past the table.
const char* PrimitiveName(int32_t type)
{
    static const char* const names[] = {
        "Points",        // PrimitivePoints
        "Lines",         // PrimitiveLines
        "LineStrip",     // PrimitiveLineStrip
        "Triangles",     // PrimitiveTriangles
        "TriangleStrip", // PrimitiveTriangleStrip
    };
    // Fails the build if the primitive type count and this table ever differ in length.
    static_assert(sizeof(names) / sizeof(names[0]) == PrimitiveTypeCount, "one name per primitive type");
    return type >= 0 && type < PrimitiveTypeCount ? names[type] : "?";
}

// Returns a std::string so that a value outside LightWorldDirectional to LightSpot can print as
// its number; for example, 9 gives "9".
std::string LightTypeName(int32_t type)
{
    static const char* const names[] = { "WorldDirectional", "Directional", "Point", "Spot" };
    if (type >= LightWorldDirectional && type <= LightSpot)
        return names[type];
    return Format("%d", type);
}

using Owned = std::vector<std::pair<const char*, Object*>>; // slot label (or null), object
using Records = std::vector<std::string>;

// An unchecked static_cast. It is used only inside a row's functions, and RowsOf hands an object
// only the rows of its own class and its ancestors, so the cast always names a class the object
// really is.
template <class Class>
Class& As(Object& object)
{
    return static_cast<Class&>(object);
}

// Null items are skipped here, so neither the dump nor its shared-object check ever meets a null
// entry.
void Add(Owned& owned, const char* slot, Object* item)
{
    if (item)
        owned.emplace_back(slot, item);
}

// Modes from Once to PingPong take their word from the table; any other mode prints as its number.
std::string FrameModeName(int32_t mode)
{
    static const char* const names[] = { "Once", "Loop", "PingPong" };
    if (mode >= AnimationFrame::Once && mode <= AnimationFrame::PingPong)
        return names[mode];
    return Format("%d", mode);
}

// What the tool says of one class: only what the class adds to its parent class. An
// object is described by the rows of its class and of every ancestor, most general first,
// so its line reads the Object part, then the Node part, and so on down to its own class.
// A class that adds nothing still has a row of nulls, so that the table names every class
// the engine registers (the tool's test checks that it does); the fields of a class
// without a row would silently go unprinted.
struct ClassRow {
    // The class this row describes; RowsOf matches it against the object's type and each of its
    // parents.
    const Rtti* type;
    // Its key fields, appended to the object's line.
    void (*fields)(Object& object, std::string& text);
    // What it owns, in the order its Save writes it; null references are left out. An
    // object owned twice is listed in full once.
    void (*owned)(Object& object, Owned& owned);
    // The value records kept inside its own record, one line each; what they refer to is
    // printed as an ID, as it is listed (or not) in the tree elsewhere.
    void (*records)(Object& object, Records& lines);
};

// Grouped by engine area. Position in the table matters only for DescribedClasses and for which
// row wins if a type appeared twice, because RowsOf orders rows by inheritance, not by table
// position.
const ClassRow classRows[] = {
    // Core.
    { &Object::TYPE,
      [](Object& object, std::string& text) {
          // Every object's line starts with its id; the controller count appears only when it is
          // non-zero.
          text += " id=" + Id(&object);
          if (object.GetControllerCount() > 0)
              text += Format(" controllers=%d", object.GetControllerCount());
      },
      [](Object& object, Owned& owned) {
          // Walks the controllers from the last index down to 0, so they are listed in that
          // reverse order, each without a slot label.
          for (int32_t index = object.GetControllerCount() - 1; index >= 0; --index)
              Add(owned, nullptr, object.GetController(index).Get());
      },
      nullptr },
    { &Font::TYPE, nullptr, nullptr, nullptr },

    // Resources.
    { &Buffer::TYPE, [](Object& object, std::string& text) { text += Format(" count=%d", As<Buffer>(object).GetCount()); },
      nullptr, nullptr },
    { &FloatBuffer::TYPE, nullptr, nullptr, nullptr },
    { &IntBuffer::TYPE, nullptr, nullptr, nullptr },
    { &Vector2Buffer::TYPE, nullptr, nullptr, nullptr },
    { &Vector3Buffer::TYPE, nullptr, nullptr, nullptr },
    { &Vector4Buffer::TYPE, nullptr, nullptr, nullptr },
    { &ColorBuffer::TYPE, nullptr, nullptr, nullptr },
    { &Image::TYPE,
      [](Object& object, std::string& text) {
          // Width and height always print; a volume image adds its depth as a third side, e.g.
          // size=64x64x16.
          Image& image = As<Image>(object);
          text += Format(" size=%dx%d", image.GetWidth(), image.GetHeight());
          // A volume's depth reads as its third side, before the format.
          if (object.IsKindOf(VolumeImage::TYPE))
              text += Format("x%d", As<VolumeImage>(object).GetDepth());
          // The format prints as its raw integer value.
          text += Format(" format=%d", image.GetFormat());
      },
      nullptr, nullptr },
    { &VolumeImage::TYPE, nullptr, nullptr, nullptr }, // its depth is one of the sides Image's row prints

    // Scene.
    { &Node::TYPE,
      [](Object& object, std::string& text) {
          // Only the translation of the local transform is printed; rotation and scale are left
          // out.
          Node& node = As<Node>(object);
          const Vector3& t = node.localTransform.translation;
          text += Format(" t=(%g,%g,%g)", t.x, t.y, t.z);
          // The parent's id is printed only when one is set, so a top node's line has no parent
          // field.
          if (node.GetParent())
              text += " parent=" + Id(node.GetParent());
      },
      nullptr, nullptr },
    { &SceneNode::TYPE,
      [](Object& object, std::string& text) {
          // children= counts only the non-null child slots. slots= appears only when some slots
          // are empty; for example, 3 slots with one null print "children=2 slots=3".
          SceneNode& node = As<SceneNode>(object);
          int32_t present = 0;
          for (int32_t i = 0; i < node.GetChildCount(); ++i)
              present += node.GetChild(i) ? 1 : 0;
          text += Format(" children=%d", present);
          if (present != node.GetChildCount())
              text += Format(" slots=%d", node.GetChildCount());
          text += Format(" effects=%d", node.GetEffectCount());
      },
      [](Object& object, Owned& owned) {
          // Effects are added before children, so a node's effects are indented under it ahead of
          // its subtree.
          SceneNode& node = As<SceneNode>(object);
          for (int32_t i = 0; i < node.GetEffectCount(); ++i)
              Add(owned, nullptr, node.GetEffect(i));
          for (int32_t i = 0; i < node.GetChildCount(); ++i)
              Add(owned, nullptr, node.GetChild(i));
      },
      nullptr },
    { &GeometryNode::TYPE,
      [](Object& object, std::string& text) {
          // A missing vertex or index buffer counts as 0 rather than being dereferenced.
          GeometryNode& node = As<GeometryNode>(object);
          text += Format(" primitive=%s vertices=%d indices=%d", PrimitiveName(node.GetPrimitiveType()),
                         node.vertices ? node.vertices->GetCount() : 0, node.indices ? node.indices->GetCount() : 0);
      },
      [](Object& object, Owned& owned) {
          GeometryNode& node = As<GeometryNode>(object);
          // The effect has no slot label; each buffer carries the name of the member it came from,
          // so two buffers of the same class can be told apart.
          Add(owned, nullptr, node.GetEffect());
          Add(owned, "vertices", node.vertices.Get());
          Add(owned, "pointSizes", node.pointSizes.Get());
          Add(owned, "colors", node.colors.Get());
          Add(owned, "normals", node.normals.Get());
          Add(owned, "tangents", node.tangents.Get());
          // One label per texture coordinate set, indexed by set number.
          static const char* const sets[GeometryNode::TextureCoordinateSetCount] = {
              "uv0", "uv1", "uv2", "uv3", "uv4", "uv5", "uv6", "uv7",
          };
          // Texture coordinate sets with no buffer return null and are dropped by Add.
          for (int32_t set = 0; set < GeometryNode::TextureCoordinateSetCount; ++set)
              Add(owned, sets[set], node.GetTextureCoordinates(set));
          Add(owned, "indices", node.indices.Get());
      },
      nullptr },
    { &Points::TYPE, nullptr, nullptr, nullptr },
    { &Lines::TYPE, nullptr, nullptr, nullptr },
    { &StripLines::TYPE, nullptr, nullptr, nullptr },
    { &Triangles::TYPE, nullptr, nullptr, nullptr },
    { &Flare::TYPE,
      [](Object& object, std::string& text) {
          // Prints the flare's colour as r,g,b,a followed by its size.
          Flare& flare = As<Flare>(object);
          const Color& c = flare.color;
          text += Format(" color=(%g,%g,%g,%g) size=%g", c.r, c.g, c.b, c.a, flare.GetSize());
      },
      nullptr, nullptr },
    { &Camera::TYPE,
      [](Object& object, std::string& text) {
          Camera& camera = As<Camera>(object);
          text += Format(" fov=%g near=%g far=%g", camera.GetFieldOfView(), camera.GetNearDistance(),
                         camera.GetFarDistance());
      },
      nullptr, nullptr },
    { &FPCamera::TYPE,
      [](Object& object, std::string& text) {
          // The flag prints as 1 or 0 after the two float values.
          FPCamera& camera = As<FPCamera>(object);
          text += Format(" fp=(%g,%g,%d)", camera.fpValueA, camera.fpValueB, camera.fpFlag ? 1 : 0);
      },
      nullptr, nullptr },
    { &Light::TYPE,
      [](Object& object, std::string& text) {
          // The type prints by name when it is known and as its number when it is not, followed by
          // the diffuse colour.
          Light& light = As<Light>(object);
          const Color& d = light.diffuse;
          text += " type=" + LightTypeName(light.GetLightType()) +
                  Format(" diffuse=(%g,%g,%g,%g)", d.r, d.g, d.b, d.a);
      },
      nullptr, nullptr },
    { &BoundingVolume::TYPE, nullptr, nullptr, nullptr },
    { &SphereBoundingVolume::TYPE,
      [](Object& object, std::string& text) {
          // Prints the sphere's centre and radius.
          SphereBoundingVolume& sphere = As<SphereBoundingVolume>(object);
          text += Format(" centre=(%g,%g,%g) radius=%g", sphere.GetCenter().x, sphere.GetCenter().y,
                         sphere.GetCenter().z, sphere.GetRadius());
      },
      nullptr, nullptr },

    // Render.
    { &BaseTexture::TYPE,
      [](Object& object, std::string& text) { text += Format(" levels=%d", As<BaseTexture>(object).GetLevelCount()); },
      nullptr, nullptr },
    { &Texture::TYPE, nullptr, [](Object& object, Owned& owned) { Add(owned, nullptr, As<Texture>(object).GetImage()); },
      nullptr },
    { &CubeTexture::TYPE, nullptr,
      [](Object& object, Owned& owned) { Add(owned, nullptr, As<CubeTexture>(object).GetImage()); }, nullptr },
    { &VolumeTexture::TYPE, nullptr,
      [](Object& object, Owned& owned) { Add(owned, nullptr, As<VolumeTexture>(object).GetImage(false)); }, nullptr },
    { &CompositeTexture::TYPE, nullptr, nullptr, nullptr },
    { &Effect::TYPE,
      [](Object& object, std::string& text) { text += Format(" techniques=%d", As<Effect>(object).GetTechniqueCount()); },
      nullptr, nullptr },
    { &SceneNodeEffect::TYPE,
      [](Object& object, std::string& text) { text += " owner=" + Id(As<SceneNodeEffect>(object).GetOwner()); },
      nullptr, nullptr },
    { &GeometryNodeEffect::TYPE,
      [](Object& object, std::string& text) {
          // Prints the owning node's id and the blended flag as 1 or 0.
          GeometryNodeEffect& effect = As<GeometryNodeEffect>(object);
          text += " owner=" + Id(effect.GetOwner()) + Format(" blended=%d", effect.blended ? 1 : 0);
      },
      [](Object& object, Owned& owned) { Add(owned, "skin", As<GeometryNodeEffect>(object).GetSkinController()); },
      nullptr },
    { &ColorEffect::TYPE,
      [](Object& object, std::string& text) {
          // Prints the effect's colour as r,g,b,a.
          const Color& color = As<ColorEffect>(object).color;
          text += Format(" color=(%g,%g,%g,%g)", color.r, color.g, color.b, color.a);
      },
      nullptr, nullptr },
    { &TextureEffect::TYPE,
      [](Object& object, std::string& text) {
          // The texture coordinate set this effect samples with; the texture itself is listed as
          // an owned object under the "texture" label.
          text += Format(" uvSet=%d", As<TextureEffect>(object).GetTextureCoordinateSet());
      },
      [](Object& object, Owned& owned) { Add(owned, "texture", As<TextureEffect>(object).GetTexture()); }, nullptr },
    { &LightmapTextureEffect::TYPE,
      [](Object& object, std::string& text) {
          // Only what the lightmap layer adds; the base texture's set comes from TextureEffect's
          // row, earlier on the same line.
          text += Format(" lightmapUvSet=%d", As<LightmapTextureEffect>(object).GetLightmapCoordinateSet());
      },
      [](Object& object, Owned& owned) { Add(owned, "lightmap", As<LightmapTextureEffect>(object).GetLightmap()); },
      nullptr },
    { &NormalmapTextureEffect::TYPE,
      [](Object& object, std::string& text) {
          // Only what the normal-map layer adds; the base texture's set comes from TextureEffect's
          // row, earlier on the same line.
          text += Format(" normalmapUvSet=%d", As<NormalmapTextureEffect>(object).GetNormalmapCoordinateSet());
      },
      [](Object& object, Owned& owned) { Add(owned, "normalmap", As<NormalmapTextureEffect>(object).GetNormalmap()); }, nullptr },
    // Its type record skips the normal-map carrier, so its row prints that part too.
    { &ReflectiveQuietFlatWaterEffect::TYPE,
      [](Object& object, std::string& text) {
          const ReflectiveQuietFlatWaterEffect& water = As<ReflectiveQuietFlatWaterEffect>(object);
          text += Format(" normalmapUvSet=%d waveScale=(%g,%g) waveShift=%g waveSpeed=%g distortion=%g",
                         water.GetNormalmapCoordinateSet(), water.waveScale.x, water.waveScale.y, water.waveShift,
                         water.waveSpeed, water.distortion);
      },
      [](Object& object, Owned& owned) {
          // Both textures get slot labels, so the dump tells the normal map from the reflection
          // texture.
          const ReflectiveQuietFlatWaterEffect& water = As<ReflectiveQuietFlatWaterEffect>(object);
          Add(owned, "normalmap", water.GetNormalmap());
          Add(owned, "reflection", water.GetReflectionTexture());
      },
      nullptr },
    { &CloudsEffect::TYPE,
      [](Object& object, std::string& text) {
          // Prints both two-component vectors as (x,y), then the frame rate and the texture
          // coordinate set.
          const CloudsEffect& clouds = As<CloudsEffect>(object);
          text += Format(" scrollSpeed=(%g,%g) textureScale=(%g,%g) frameRate=%g uvSet=%d", clouds.scrollSpeed.x,
                         clouds.scrollSpeed.y, clouds.textureScale.x, clouds.textureScale.y, clouds.frameRate,
                         clouds.GetTextureCoordinateSet());
      },
      [](Object& object, Owned& owned) { Add(owned, "composite", As<CloudsEffect>(object).GetCompositeTexture()); },
      nullptr },
    { &GlossmapTextureEffect::TYPE,
      [](Object& object, std::string& text) {
          // Only what the glossmap layer adds; the glossmap texture is listed as an owned object
          // under the "glossmap" label.
          text += Format(" glossmapUvSet=%d", As<GlossmapTextureEffect>(object).GetGlossmapCoordinateSet());
      },
      [](Object& object, Owned& owned) { Add(owned, "glossmap", As<GlossmapTextureEffect>(object).GetGlossmap()); }, nullptr },
    { &ParallaxTextureEffect::TYPE,
      [](Object& object, std::string& text) {
          // Prints the effect's parallax scale and bias.
          const ParallaxTextureEffect& effect = As<ParallaxTextureEffect>(object);
          text += Format(" parallaxScale=%g parallaxBias=%g", effect.parallaxScale, effect.parallaxBias);
      },
      nullptr, nullptr },
    { &NormalmapLightmapTextureEffect::TYPE,
      [](Object& object, std::string& text) {
          // Only what the normal-map layer adds; the normal map is listed as an owned object under
          // the "normalmap" label.
          text += Format(" normalmapUvSet=%d", As<NormalmapLightmapTextureEffect>(object).GetNormalmapCoordinateSet());
      },
      [](Object& object, Owned& owned) { Add(owned, "normalmap", As<NormalmapLightmapTextureEffect>(object).GetNormalmap()); }, nullptr },
    { &ReflectiveCubeTextureEffect::TYPE, nullptr,
      [](Object& object, Owned& owned) { Add(owned, "cube", As<ReflectiveCubeTextureEffect>(object).GetCubeTexture()); },
      nullptr },
    { &GlossReflectiveCubeTextureEffect::TYPE,
      [](Object& object, std::string& text) {
          // Only what the glossmap layer adds; the glossmap texture is listed as an owned object
          // under the "glossmap" label.
          text += Format(" glossmapUvSet=%d", As<GlossReflectiveCubeTextureEffect>(object).GetGlossmapCoordinateSet());
      },
      [](Object& object, Owned& owned) { Add(owned, "glossmap", As<GlossReflectiveCubeTextureEffect>(object).GetGlossmap()); }, nullptr },
    { &Texture1DLEffect::TYPE,
      [](Object& object, std::string& text) { text += " light=" + Id(As<Texture1DLEffect>(object).GetLight()); },
      nullptr, nullptr },
    { &NormalmapTexture1DLEffect::TYPE,
      [](Object& object, std::string& text) { text += " light=" + Id(As<NormalmapTexture1DLEffect>(object).GetLight()); }, nullptr,
      nullptr },
    { &LightmapTexture1DLEffect::TYPE,
      [](Object& object, std::string& text) { text += " light=" + Id(As<LightmapTexture1DLEffect>(object).GetLight()); }, nullptr,
      nullptr },
    { &NormalmapLightmapTexture1DLEffect::TYPE,
      [](Object& object, std::string& text) { text += " light=" + Id(As<NormalmapLightmapTexture1DLEffect>(object).GetLight()); }, nullptr,
      nullptr },
    { &GlossmapTexture1DLEffect::TYPE,
      [](Object& object, std::string& text) { text += " light=" + Id(As<GlossmapTexture1DLEffect>(object).GetLight()); }, nullptr,
      nullptr },
    { &ParallaxTexture1DLEffect::TYPE,
      [](Object& object, std::string& text) { text += " light=" + Id(As<ParallaxTexture1DLEffect>(object).GetLight()); }, nullptr,
      nullptr },
    { &SpriteEffect::TYPE, nullptr,
      [](Object& object, Owned& owned) { Add(owned, "texture", As<SpriteEffect>(object).GetTexture()); }, nullptr },
    { &ShadowmapEffect::TYPE,
      [](Object& object, std::string& text) {
          // casters= gives the length of the casters list; the casters themselves are listed below
          // as owned objects.
          ShadowmapEffect& shadows = As<ShadowmapEffect>(object);
          const Color& c = shadows.shadowColor;
          text += Format(" shadowColor=(%g,%g,%g,%g) warp=%d depthBias=%g slopeBias=%g warpThreshold=%g casters=%d", c.r,
                         c.g, c.b, c.a, shadows.perspectiveWarp ? 1 : 0, shadows.depthBias, shadows.slopeScaledBias,
                         shadows.warpThreshold, shadows.casters.GetCount());
      },
      [](Object& object, Owned& owned) {
          // Light, shadow map, then the casters in list order, each with a label. A light that
          // sits in the scene tree too is printed in full where it is met first and as shared
          // where it is met again.
          ShadowmapEffect& shadows = As<ShadowmapEffect>(object);
          Add(owned, "light", shadows.GetLight());
          Add(owned, "shadowmap", shadows.GetShadowMap());
          for (int32_t i = 0; i < shadows.casters.GetCount(); ++i)
              Add(owned, "caster", shadows.casters.Get(i));
      },
      nullptr },
    { &PostRenderEffect::TYPE,
      [](Object& object, std::string& text) { text += Format(" film=%d", As<PostRenderEffect>(object).film ? 1 : 0); },
      nullptr, nullptr },
    { &SepiaPostRenderEffect::TYPE,
      [](Object& object, std::string& text) {
          // Prints the sepia power as a float.
          text += Format(" sepia=%g", As<SepiaPostRenderEffect>(object).sepiaPower);
      },
      nullptr, nullptr },
    { &SepiaFilmPostRenderEffect::TYPE, nullptr,
      [](Object& object, Owned& owned) {
          // Both textures are labelled, so the line texture and the grain texture can be told
          // apart in the dump.
          SepiaFilmPostRenderEffect& effect = As<SepiaFilmPostRenderEffect>(object);
          Add(owned, "lines", effect.GetLineTexture());
          Add(owned, "grain", effect.GetGrainTexture());
      },
      nullptr },
    { &Pass::TYPE, nullptr, nullptr, nullptr },
    { &GeometryNodeEffectPass::TYPE, nullptr, nullptr, nullptr },
    { &Shader::TYPE, nullptr, nullptr, nullptr },
    { &VertexShader::TYPE, nullptr, nullptr, nullptr },
    { &PixelShader::TYPE, nullptr, nullptr, nullptr },
    { &RenderStateBlock::TYPE, nullptr, nullptr, nullptr },
    { &OcclusionQuery::TYPE, nullptr, nullptr, nullptr },

    // Animation.
    { &Controller::TYPE,
      [](Object& object, std::string& text) {
          // controlled= is the id of the object the controller drives, or "-" when there is none.
          Controller& controller = As<Controller>(object);
          text += Format(" active=%d controlled=", controller.IsActive() ? 1 : 0) + Id(controller.GetControlledObject());
      },
      nullptr, nullptr },
    { &AnimationController::TYPE,
      [](Object& object, std::string& text) {
          // animations= and frames= count the two lists separately; a frame may name an animation
          // that is not in the animation list.
          AnimationController& player = As<AnimationController>(object);
          text += Format(" period=%g phase=%g animations=%d frames=%d", player.GetTrackPeriod(), player.GetPhase(),
                         player.GetAnimationCount(), player.GetFrameCount());
      },
      [](Object& object, Owned& owned) {
          // Listed animations come first, without a label, in list order.
          AnimationController& player = As<AnimationController>(object);
          for (int32_t i = 0; i < player.GetAnimationCount(); ++i)
              Add(owned, nullptr, player.GetAnimation(i));
          // A frame keeps its animation alive too, and a file may name one the list lacks.
          for (int32_t i = 0; i < player.GetFrameCount(); ++i) {
              // Searches the animation list for each frame's animation. A null frame animation
              // ends up skipped either way: it is either found among the list's entries or dropped
              // by Add.
              Animation* animation = player.GetFrame(i).animation.Get();
              bool listed = false;
              for (int32_t j = 0; j < player.GetAnimationCount() && !listed; ++j)
                  listed = player.GetAnimation(j) == animation;
              if (!listed)
                  Add(owned, "frame", animation);
          }
      },
      [](Object& object, Records& lines) {
          // One record line per frame, giving its mode, time range, rate and offset, and the id of
          // its animation.
          AnimationController& player = As<AnimationController>(object);
          for (int32_t i = 0; i < player.GetFrameCount(); ++i) {
              const AnimationFrame& frame = player.GetFrame(i);
              lines.push_back("frame mode=" + FrameModeName(frame.mode) +
                              Format(" start=%g end=%g rate=%g offset=%g animation=", frame.start, frame.end,
                                     frame.rate, frame.offset) +
                              Id(frame.animation.Get()));
          }
      } },
    { &NodeAnimationController::TYPE, nullptr, nullptr, nullptr },
    { &SkeletonAnimationController::TYPE,
      [](Object& object, std::string& text) {
          // Prints the number of bone controllers.
          text += Format(" boneControllers=%d", As<SkeletonAnimationController>(object).GetBoneControllerCount());
      },
      [](Object& object, Owned& owned) {
          // Each bone controller is labelled "bone" and listed in index order.
          SkeletonAnimationController& skeleton = As<SkeletonAnimationController>(object);
          for (int32_t i = 0; i < skeleton.GetBoneControllerCount(); ++i)
              Add(owned, "bone", skeleton.GetBoneController(i));
      },
      nullptr },
    { &SkinController::TYPE,
      [](Object& object, std::string& text) {
          // The count helper returns -1 for an absent buffer, so "weights=-1" (no buffer) reads
          // differently from "weights=0" (an empty one).
          SkinController& skin = As<SkinController>(object);
          const auto count = [](const Buffer* buffer) { return buffer ? buffer->GetCount() : -1; };
          text += Format(" bones=%d vertices=%d weights=%d indices=%d", skin.GetBoneCount(),
                         count(skin.GetBindVertices()), count(skin.GetWeights()), count(skin.GetBoneIndices()));
      },
      [](Object& object, Owned& owned) {
          SkinController& skin = As<SkinController>(object);
          // Bones come first, in index order, then the bind buffers in a fixed order, each with
          // its own label.
          for (int32_t i = 0; i < skin.GetBoneCount(); ++i)
              Add(owned, "bone", skin.GetBone(i));
          Add(owned, "weights", skin.GetWeights());
          Add(owned, "indices", skin.GetBoneIndices());
          Add(owned, "vertices", skin.GetBindVertices());
          Add(owned, "normals", skin.GetBindNormals());
          Add(owned, "tangents", skin.GetBindTangents());
      },
      [](Object& object, Records& lines) {
          // Each bind transform prints with the id of the bone at the same index, so bind line i
          // pairs with bone i.
          SkinController& skin = As<SkinController>(object);
          for (int32_t i = 0; i < skin.GetBoneCount(); ++i) {
              const Transform& bind = skin.GetBindTransform(i);
              lines.push_back(Format("bind bone=%d translation=(%g %g %g) rotation=(%g %g %g %g) scale=(%g %g %g) node=", i,
                                     bind.translation.x, bind.translation.y, bind.translation.z, bind.rotation.x,
                                     bind.rotation.y, bind.rotation.z, bind.rotation.w, bind.scale.x, bind.scale.y,
                                     bind.scale.z) +
                              Id(skin.GetBone(i)));
          }
      } },
    { &TextureAnimationController::TYPE, nullptr, nullptr, nullptr },
    { &RenderCubeTextureController::TYPE,
      [](Object& object, std::string& text) {
          // center= prints the centre node's id or "-". The word regenerate appears only when that
          // flag is set.
          RenderCubeTextureController& cube = As<RenderCubeTextureController>(object);
          text += " center=" + Id(cube.GetCenterNode()) + Format(" nodes=%d%s", cube.nodes.GetCount(),
                                                                 cube.regenerate ? " regenerate" : "");
      },
      [](Object& object, Owned& owned) {
          // Every node in the list is labelled "node" and listed in list order.
          RenderCubeTextureController& cube = As<RenderCubeTextureController>(object);
          for (int32_t i = 0; i < cube.nodes.GetCount(); ++i)
              Add(owned, "node", cube.nodes.Get(i));
      },
      nullptr },
    { &RenderScreenspaceReflectTextureController::TYPE,
      [](Object& object, std::string& text) {
          // plane= prints the plane node's id or "-", followed by the length of the nodes list.
          RenderScreenspaceReflectTextureController& mirror = As<RenderScreenspaceReflectTextureController>(object);
          text += " plane=" + Id(mirror.GetPlaneNode()) + Format(" nodes=%d", mirror.nodes.GetCount());
      },
      [](Object& object, Owned& owned) {
          RenderScreenspaceReflectTextureController& mirror = As<RenderScreenspaceReflectTextureController>(object);
          // Every node in the list is labelled "node" and listed in list order.
          for (int32_t i = 0; i < mirror.nodes.GetCount(); ++i)
              Add(owned, "node", mirror.nodes.Get(i));
      },
      nullptr },
    { &RenderShadowmapEffectController::TYPE, nullptr, nullptr, nullptr },
    { &NoiseTextureController::TYPE,
      [](Object& object, std::string& text) {
          // cover prints as unsigned with %u; the word regenerate is added only when that flag is
          // set.
          NoiseTextureController& noise = As<NoiseTextureController>(object);
          text += Format(" octaves=%d cover=%u sharpness=%g color=(%g %g %g %g)%s", noise.octaves, noise.cover,
                         noise.sharpness, noise.color.r, noise.color.g, noise.color.b, noise.color.a,
                         noise.regenerate ? " regenerate" : "");
      },
      nullptr, nullptr },
    { &NormalmapTextureController::TYPE,
      [](Object& object, std::string& text) {
          // heightInAlpha appears as a bare word, only when the flag is set.
          NormalmapTextureController& bump = As<NormalmapTextureController>(object);
          text += Format(" bumpScale=%g%s", bump.bumpScale, bump.heightInAlpha ? " heightInAlpha" : "");
      },
      nullptr, nullptr },
    { &ColorAnimationController::TYPE, nullptr, nullptr, nullptr },
    { &TargetCameraController::TYPE,
      [](Object& object, std::string& text) { text += " target=" + Id(As<TargetCameraController>(object).GetTarget()); },
      nullptr, nullptr },
    { &TargetLightController::TYPE,
      [](Object& object, std::string& text) { text += " target=" + Id(As<TargetLightController>(object).GetTarget()); },
      nullptr, nullptr },
    { &ScreensaverController::TYPE,
      [](Object& object, std::string& text) { text += Format(" sets=%d", As<ScreensaverController>(object).GetSetCount()); },
      nullptr,
      [](Object& object, Records& lines) {
          // One record line per camera set, giving the camera's id, the set's duration and the
          // start of its fade-in.
          ScreensaverController& tour = As<ScreensaverController>(object);
          for (int32_t i = 0; i < tour.GetSetCount(); ++i) {
              const CameraSet& set = tour.GetSet(i);
              lines.push_back("set camera=" + Id(set.camera.Get()) +
                              Format(" duration=%g fadeIn=%g", set.duration, set.fadeInStart));
          }
      } },
    { &PostUpdateController::TYPE, nullptr, nullptr, nullptr },
    { &ClockHourController::TYPE, nullptr, nullptr, nullptr },
    { &ClockMinuteController::TYPE, nullptr, nullptr, nullptr },
    { &Animation::TYPE,
      [](Object& object, std::string& text) { text += Format(" keys=%d", As<Animation>(object).GetKeyframeCount()); },
      nullptr, nullptr },
    { &NodeAnimation::TYPE, nullptr, nullptr, nullptr },
    { &TextureAnimation::TYPE, nullptr,
      [](Object& object, Owned& owned) {
          // Each keyframe's texture is listed under the "key" label; a keyframe without a texture
          // is dropped by Add.
          TextureAnimation& animation = As<TextureAnimation>(object);
          for (int32_t i = 0; i < animation.GetKeyframeCount(); ++i)
              Add(owned, "key", animation.GetTextureKeyframe(i).texture.Get());
      },
      [](Object& object, Records& lines) {
          // One record line per keyframe, giving its time and the id of its texture, or "-".
          TextureAnimation& animation = As<TextureAnimation>(object);
          for (int32_t i = 0; i < animation.GetKeyframeCount(); ++i) {
              const TextureKeyframe& key = animation.GetTextureKeyframe(i);
              lines.push_back(Format("key time=%g texture=", key.time) + Id(key.texture.Get()));
          }
      } },
    { &ColorAnimation::TYPE, nullptr, nullptr,
      [](Object& object, Records& lines) {
          // One record line per keyframe, giving its time and colour.
          ColorAnimation& animation = As<ColorAnimation>(object);
          for (int32_t i = 0; i < animation.GetKeyframeCount(); ++i) {
              const ColorKeyframe& key = animation.GetColorKeyframe(i);
              lines.push_back(Format("key time=%g color=(%g,%g,%g,%g)", key.time, key.color.r, key.color.g,
                                     key.color.b, key.color.a));
          }
      } },

    // Particles.
    { &Emitter::TYPE, nullptr, nullptr, nullptr },
    { &PointEmitter::TYPE,
      [](Object& object, std::string& text) {
          // Prints the emitter's minimum and maximum angles as one pair.
          PointEmitter& emitter = As<PointEmitter>(object);
          text += Format(" angles=(%g,%g)", emitter.minAngle, emitter.maxAngle);
      },
      nullptr, nullptr },
    { &TrianglesEmitter::TYPE, nullptr,
      [](Object& object, Owned& owned) { Add(owned, "mesh", As<TrianglesEmitter>(object).GetMesh()); }, nullptr },
    { &ParticleSystem::TYPE,
      [](Object& object, std::string& text) {
          // Each random range prints as base~spread; for example, intervalBase 0.5 and
          // intervalSpread 0.1 give "interval=0.5~0.1". live= is GetLiveCount at the moment of the
          // dump.
          ParticleSystem& system = As<ParticleSystem>(object);
          text += Format(" maxParticles=%d interval=%g~%g burst=%d~%d life=%g~%g live=%d", system.GetMaxParticles(),
                         system.intervalBase, system.intervalSpread, system.burstCount, system.burstSpread,
                         system.lifeBase, system.lifeSpread, system.GetLiveCount());
      },
      [](Object& object, Owned& owned) { Add(owned, "emitter", As<ParticleSystem>(object).GetEmitter()); }, nullptr },
    { &SpriteParticleSystem::TYPE, nullptr, nullptr, nullptr },
    { &NodeParticleSystem::TYPE, nullptr,
      [](Object& object, Owned& owned) { Add(owned, "template", As<NodeParticleSystem>(object).GetTemplate()); },
      nullptr },
    { &IntervalParticleSystemController::TYPE,
      [](Object& object, std::string& text) {
          // Prints the controller's period and on-time.
          IntervalParticleSystemController& controller = As<IntervalParticleSystemController>(object);
          text += Format(" period=%g onTime=%g", controller.period, controller.onTime);
      },
      nullptr, nullptr },
    { &GenParticlesAnimation::TYPE, nullptr, nullptr, nullptr },
    { &GenParticlesAnimationController::TYPE, nullptr, nullptr, nullptr },

    // Audio.
    { &SoundNode::TYPE,
      [](Object& object, std::string& text) {
          // The file name is printed inside quotes as a C string. A looping sound prints "looping"
          // in place of its rate.
          SoundNode& sound = As<SoundNode>(object);
          text += Format(" file=\"%s\" volume=%d minDistance=%g", sound.soundFile.GetBuffer(), sound.GetVolume(),
                         sound.GetMinDistance());
          text += sound.IsLooping() ? std::string(" looping") : Format(" rate=%g", sound.GetRate());
          // positional is printed only when set, and stopped only when playing is false, so a
          // playing, non-positional sound adds nothing here.
          text += std::string(sound.positional ? " positional" : "") + (sound.playing ? "" : " stopped");
      },
      nullptr, nullptr },
    { &SoundNode2::TYPE,
      [](Object& object, std::string& text) {
          // Prints both file names inside quotes, then the volume, minimum distance, interval and
          // jitter.
          SoundNode2& sound = As<SoundNode2>(object);
          text += Format(" files=(\"%s\",\"%s\") volume=%d minDistance=%g interval=%g jitter=%g",
                         sound.soundFileA.GetBuffer(), sound.soundFileB.GetBuffer(), sound.GetVolume(),
                         sound.GetMinDistance(), sound.GetInterval(), sound.GetJitter());
          // positional is printed only when the flag is set.
          text += sound.positional ? " positional" : "";
      },
      nullptr, nullptr },
};

// The rows of the object's class and its ancestors, most general first; a class without a
// row adds nothing.
std::vector<const ClassRow*> RowsOf(const Object& object)
{
    // The type-to-row map is built once, on first use. emplace keeps the first row if a type were
    // ever listed twice.
    static const std::map<const Rtti*, const ClassRow*> byType = [] {
        std::map<const Rtti*, const ClassRow*> rows;
        for (const ClassRow& row : classRows)
            rows.emplace(row.type, &row);
        return rows;
    }();
    std::vector<const ClassRow*> rows;
    // Climbs the parent chain and inserts each found row at the front, so the most general class
    // ends first. For a chain C to B to A where each has a row, the result is A, B, C; a class
    // with no row is passed over.
    for (const Rtti* type = &object.GetType(); type; type = type->GetParent()) {
        const auto found = byType.find(type);
        if (found != byType.end())
            rows.insert(rows.begin(), found->second);
    }
    return rows;
}

// The key fields of one object after its type and name.
std::string Fields(Object& object)
{
    // Each row's fields function appends to the same text, so the line reads from the Object part
    // down to the object's own class.
    std::string text;
    for (const ClassRow* row : RowsOf(object))
        if (row->fields)
            row->fields(object, text);
    return text;
}

// The owned lists of the ancestor rows come first, so, for example, an object's controllers
// precede what its own class owns.
Owned OwnedObjects(Object& object)
{
    Owned owned;
    for (const ClassRow* row : RowsOf(object))
        if (row->owned)
            row->owned(object, owned);
    return owned;
}

// Record lines from every row with a records function, in the same general-to-specific order.
Records RecordLines(Object& object)
{
    Records lines;
    for (const ClassRow* row : RowsOf(object))
        if (row->records)
            row->records(object, lines);
    return lines;
}

// Appends one line for the object, then recurses into what it owns and adds its record lines.
// listed is shared across the whole walk, so each object prints in full once per dump.
void DumpObject(Object& object, const char* slot, int depth, std::set<const Object*>& listed, std::string& out)
{
    // Two spaces per level of depth; the root sits at depth 0.
    out.append(size_t(depth) * 2, ' ');
    out += object.GetType().GetName().GetBuffer();
    out += " \"";
    // The name is appended by its length, so it prints whole even if it holds a zero byte.
    out.append(object.GetName().GetBuffer(), size_t(object.GetName().GetLength()));
    out += "\"";
    // The slot label is printed only when the owner gave one.
    if (slot)
        out += Format(" slot=%s", slot);
    // insert reports false when the object is already in the set; such an object gets only its id
    // and the word "shared", with no fields, owned objects or records.
    if (!listed.insert(&object).second) {
        // Listed in full where it was first met; loading keeps the tree a tree, so this is
        // a shared leaf (a buffer, an image) rather than a loop.
        out += " id=" + Id(&object) + " shared\n";
        return;
    }
    out += Fields(object);
    out += '\n';
    // Owned objects print one level deeper, each in full before the next one starts, so a subtree
    // appears contiguously under its owner.
    for (const auto& item : OwnedObjects(object))
        DumpObject(*item.second, item.first, depth + 1, listed, out);
    // Record lines also sit one level deeper, after all of the object's owned subtrees.
    for (const std::string& line : RecordLines(object)) {
        out.append(size_t(depth + 1) * 2, ' ');
        out += line + '\n';
    }
}

// Reads the whole file into bytes, appending any reason for failure to err. An empty file succeeds
// with empty bytes.
bool ReadFile(const char* path, std::vector<uint8_t>& bytes, std::string& err)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        err += Format("vorn-scene: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    bytes.clear();
    // Reads in 64 KiB chunks from a stack buffer.
    uint8_t chunk[65536];
    size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        // Checked before each insert, so bytes never grows past what BytesStream accepts; the file
        // is closed on this path as on the others.
        if (bytes.size() + read > size_t(INT32_MAX)) {
            std::fclose(file);
            err += Format("vorn-scene: %s is too large for a scene file\n", path);
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    // fread returns 0 both at end of file and on error, so ferror tells the two apart before the
    // file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        err += Format("vorn-scene: cannot read %s\n", path);
    return !failed;
}

// "wb" creates the file or truncates an existing one; err receives the reason if either step
// fails.
bool WriteFile(const char* path, const std::vector<uint8_t>& bytes, std::string& err)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        err += Format("vorn-scene: cannot create %s: %s\n", path, std::strerror(errno));
        return false;
    }
    // A short write fails the call, and so does a failed fclose, since buffered data is only
    // written out when the file is closed.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        err += Format("vorn-scene: cannot write %s\n", path);
    return ok;
}

// Each collected log line goes into err on a line of its own.
void AppendLog(const LogLines& log, std::string& err)
{
    for (const std::string& line : log)
        err += line + "\n";
}

// Attaches the real folder's files and subfolders under `into`, as a mounted archive's
// would be, so that the scene finds its pictures and sounds by name. Walks at most a few
// levels and a bounded number of entries: a scene's folder is small.
void AttachFolder(const std::string& path, VirtualDirectory& into, int depth, int& budget)
{
    // A folder that cannot be opened is left unattached, with no error reported.
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return;
    // Entries are taken in whatever order readdir returns them.
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // The budget drops by one for each real entry. Once it is negative, the loop still reads
        // to the end but attaches nothing more, and a recursive call sees the same shared budget.
        if (name == "." || name == ".." || --budget < 0)
            continue;
        const std::string full = path + "/" + name;
        struct stat info {};
        // Entries that stat cannot read are skipped; stat follows symbolic links, so a link is
        // attached as whatever it points to.
        if (stat(full.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            // At depth 0, subfolders are no longer entered. Starting from 3, folders up to three
            // levels below the scene's folder are attached.
            if (depth > 0)
                AttachFolder(full, *new VirtualDirectory(String(name.c_str()), &into), depth - 1, budget);
        } else if (S_ISREG(info.st_mode)) {
            // Only the file's name is attached here; its bytes are not read.
            into.AttachFile(new VirtualFile(String(name.c_str())));
        }
    }
    closedir(folder);
}

// The scene file's folder under the file manager's root for as long as it lives.
class MountedFolder {
public:
    // The folder is everything before the last slash. For example, "scenes/a.str" gives "scenes",
    // "a.str" gives ".", and "/a.str" gives "/", because a slash at position 0 keeps that one
    // character.
    explicit MountedFolder(const char* scenePath)
    {
        std::string folder = scenePath;
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : folder.substr(0, slash == 0 ? 1 : slash);
        top = new VirtualDirectory(String(folder.c_str()));
        // Caps the number of entries attached across the whole walk at 20000.
        int budget = 20000;
        AttachFolder(folder, *top, 3, budget);
        // If the root does not accept the directory, this object deletes the directory itself and
        // keeps a null pointer.
        if (FileManager::GetRoot()->AttachDirectory(top) != 0) {
            delete top;
            top = nullptr;
        }
    }
    // Deleting the null pointer left by a failed attach does nothing.
    ~MountedFolder() { delete top; }
    // Copying is deleted because two copies would both delete the same directory.
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

private:
    // The directory built for the scene's folder, or null when attaching failed.
    VirtualDirectory* top;
};

// Reads and loads a file; on failure the reason and the engine's lines go to err.
bool LoadFile(const char* path, Pointer<Object>& root, std::string& err)
{
    // A file that cannot be read returns false; ReadFile has already written the reason to err.
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes, err))
        return false;
    LogLines log;
    // The engine's log is kept separately and copied to err only for a failed load.
    const int status = LoadScene(bytes, root, log);
    // A file that reads but yields no root object gets its own message and no log lines.
    if (status == StatusMissing) {
        err += Format("vorn-scene: %s holds a null root object\n", path);
        return false;
    }
    if (status != StatusOk) {
        AppendLog(log, err);
        err += Format("vorn-scene: the engine cannot load %s\n", path);
        return false;
    }
    return true;
}

// Saves root through the engine into memory, then writes the bytes to path; err gets the engine's
// log and a message if the engine fails, or the write error otherwise.
bool SaveFile(const char* path, Object* root, std::string& err)
{
    std::vector<uint8_t> bytes;
    LogLines log;
    // The file is written only after the engine has produced all the bytes, so an engine failure
    // leaves any existing file at path as it was.
    if (SaveScene(root, bytes, log) != 0) {
        AppendLog(log, err);
        err += Format("vorn-scene: the engine cannot save the scene to %s\n", path);
        return false;
    }
    return WriteFile(path, bytes, err);
}

// Copies the points into a new array and passes it, with its length, to the buffer's constructor;
// the array is not freed here.
Vector3Buffer* Positions(std::initializer_list<Vector3> points)
{
    Vector3* elements = new Vector3[points.size()];
    std::copy(points.begin(), points.end(), elements);
    return new Vector3Buffer(int32_t(points.size()), elements);
}

// Copies the values into a new array and passes it, with its length, to the buffer's constructor;
// the array is not freed here.
IntBuffer* Indices(std::initializer_list<int32_t> values)
{
    int32_t* elements = new int32_t[values.size()];
    std::copy(values.begin(), values.end(), elements);
    return new IntBuffer(int32_t(values.size()), elements);
}

// Identity rotation and unit scale, so only the position is set.
Transform At(float x, float y, float z)
{
    return Transform(Vector3(x, y, z), Quaternion(), Vector3(1, 1, 1));
}

// Printed to err for an unknown command or a wrong number of operands.
const char* const usage =
    "usage: vorn-scene dump FILE.STR\n"
    "       vorn-scene stats FILE.STR\n"
    "       vorn-scene roundtrip IN.STR OUT.STR\n"
    "       vorn-scene sample OUT.STR\n";

} // namespace

// Returns StatusOk with root set, StatusMissing when the file held no root, or StatusFailed with
// root cleared; engine warnings and errors go to log.
int LoadScene(const std::vector<uint8_t>& bytes, Pointer<Object>& root, LogLines& log)
{
    // Cleared first, so a failed call never leaves the caller holding an earlier scene.
    root = nullptr;
    // Collects only during this call; the collection is unregistered when it goes out of scope at
    // return.
    LogCollection collection(log);
    BytesStream stream(bytes);
    // The engine reads from an in-memory copy of the bytes, not from a file.
    const int status = ReadScene(stream, root);
    // The caller's Pointer keeps the scene; the reset frees what a failed load left.
    stream.Reset();
    // Any non-zero engine status clears root, so the caller never gets half a scene.
    if (status != 0) {
        root = nullptr;
        return StatusFailed;
    }
    return root ? StatusOk : StatusMissing;
}

// Writes root through the engine into bytes and returns StatusOk, or StatusFailed with bytes left
// untouched; engine warnings and errors go to log.
int SaveScene(Object* root, std::vector<uint8_t>& bytes, LogLines& log)
{
    LogCollection collection(log);
    Stream stream(0, 1 << 20);
    if (WriteScene(stream, root) != 0)
        return StatusFailed;
    // GetPosition is the end of what was written, so bytes gets exactly the saved data.
    bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition());
    return StatusOk;
}

// One name for each row, in table order, duplicates included.
std::vector<std::string> DescribedClasses()
{
    std::vector<std::string> names;
    for (const ClassRow& row : classRows)
        names.emplace_back(row.type->GetName().GetBuffer());
    return names;
}

// Starts each dump with a fresh listed set, so "shared" marks only repeats within this one tree.
std::string Dump(Object& root)
{
    std::string out;
    std::set<const Object*> listed;
    DumpObject(root, nullptr, 0, listed, out);
    return out;
}

// Counts the objects the engine's saver writes out, by class, then reports the top node and
// whether a few named objects exist.
std::string Stats(Object& root)
{
    // The scene is written into this stream only to fill its identifier table; the bytes are never
    // used.
    RecordingStream stream;
    std::map<std::string, int> classes;
    int objects = 0;
    int cameraSets = 0; // value records inside the tour controllers, not objects of their own
    bool whole = false;
    {
        // Log lines from this save are collected and then discarded; a failure shows only through
        // whole being false.
        LogLines ignored;
        LogCollection collection(ignored);
        whole = WriteScene(stream, &root) == StatusOk;
    }
    // Each record is one object, so objects counts exactly the entries in the identifier table.
    stream.ForEachRecord([&](Object& object) {
        ++objects;
        // Keyed by class name in a std::map, so the class lines print in name order.
        ++classes[object.GetType().GetName().GetBuffer()];
        // IsKindOf also matches subclasses, so their camera sets are counted as well.
        if (object.IsKindOf(ScreensaverController::TYPE))
            cameraSets += static_cast<ScreensaverController&>(object).GetSetCount();
    });
    std::string out = Format("objects %d\n", objects);
    for (const auto& entry : classes)
        out += Format("  %s %d\n", entry.first.c_str(), entry.second);
    // The number of distinct class names seen.
    out += Format("classes %d\n", int(classes.size()));
    out += Format("camera sets %d\n", cameraSets);
    // The top node and the objects the saver finds by name: the music, the projector's
    // rattle and the poster's picture, which the user's photo replaces.
    out += Format("top node %s \"%s\"\n", root.GetType().GetName().GetBuffer(), root.GetName().GetBuffer());
    out += "names the saver looks for\n";
    // Each name is looked up from the top node; a name with no match prints "missing" instead of a
    // class.
    for (const char* name : { "Sound Music", "Sound Plenka", "Wanted_USER.jpg" }) {
        const Object* named = root.GetObjectByName(String(name));
        out += Format("  \"%s\" %s\n", name, named ? named->GetType().GetName().GetBuffer() : "missing");
    }
    // Added last, after all the counts, so readers know the counts may be incomplete.
    if (!whole)
        out += "the scene did not save whole: the counts stop where its save failed\n";
    return out;
}

// Builds the tree Root, then Town, then Saloon, then SaloonRoof, with two cameras under Root and
// four lights under Town, and returns the root as a raw pointer for the caller to hold.
Object* MakeSampleScene()
{
    SceneNode* root = new SceneNode(String("Root"));
    SceneNode* town = new SceneNode(String("Town"));
    // Children are linked through SceneAuthoring::AttachChild.
    SceneAuthoring::AttachChild(*root, town);
    SceneNode* saloon = new SceneNode(String("Saloon"));
    // The saloon's position is relative to Town, its parent.
    saloon->localTransform = At(12, 0, 40);
    SceneAuthoring::AttachChild(*town, saloon);

    Triangles* roof = new Triangles(String("SaloonRoof"));
    roof->localTransform = At(0, 6, 0);
    // Four corners of a sloped rectangle; the indices 0,1,2 and 0,2,3 split it into two triangles
    // that share the 0 to 2 edge.
    Vector3Buffer* corners = Positions({ { -4, 0, -3 }, { 4, 0, -3 }, { 4, 2, 0 }, { -4, 2, 0 } });
    corners->SetName(String("SaloonRoofPositions"));
    roof->SetVertices(corners);
    roof->SetIndices(Indices({ 0, 1, 2, 0, 2, 3 }));
    roof->UpdateModelState(true, false);
    // The roof is painted with a single flat colour through a ColorEffect, with fog enabled.
    ColorEffect* paint = new ColorEffect(String("SaloonRoofPaint"));
    paint->color = Color(0.55f, 0.32f, 0.2f, 1.0f);
    paint->SetFogEnabled(true);
    roof->SetEffect(paint);
    SceneAuthoring::AttachChild(*saloon, roof);

    // A plain camera with its far distance set to 500, beside a first-person camera, so both
    // camera rows appear in a dump.
    Camera* camera = new Camera(String("Camera01"));
    camera->localTransform = At(0, 2, -10);
    camera->SetFarDistance(500.0f);
    SceneAuthoring::AttachChild(*root, camera);
    FPCamera* walker = new FPCamera(String("WalkCamera"));
    walker->localTransform = At(3, 1.7f, -6);
    SceneAuthoring::AttachChild(*root, walker);

    // One light for each type from LightWorldDirectional to LightSpot, so a dump of the sample
    // shows each type by name.
    static const struct {
        int32_t type;
        const char* name;
        Color diffuse;
    } lights[] = {
        { LightWorldDirectional, "Sky", { 0.4f, 0.4f, 0.5f, 1 } },
        { LightDirectional, "Sun", { 1, 0.9f, 0.7f, 1 } },
        { LightPoint, "Lantern", { 1, 0.6f, 0.2f, 1 } },
        { LightSpot, "Lighthouse", { 1, 1, 1, 1 } },
    };
    // Each light is created with its type and name, given its diffuse colour, and attached under
    // Town.
    for (const auto& entry : lights) {
        Light* light = new Light(entry.type, String(entry.name));
        light->diffuse = entry.diffuse;
        SceneAuthoring::AttachChild(*town, light);
    }
    return root;
}

// Returns 0 on success, 1 when a file fails to load or save, and 2 for bad usage. Results go to
// out and diagnostics to err.
int Run(int argc, const char* const* argv, std::string& out, std::string& err)
{
    // With no arguments, the command is empty and falls through to the usage text.
    const std::string command = argc > 1 ? argv[1] : "";
    // operands counts the arguments after the command. For "vorn-scene roundtrip a.str b.str",
    // argc is 4 and operands is 2. The folder of argv[2] is mounted for every command but sample,
    // as long as there is at least one operand.
    const int operands = argc - 2;
    Pointer<Object> root;
    // Pictures and sounds beside the scene, as they are in its archive.
    const std::unique_ptr<MountedFolder> beside(operands >= 1 && command != "sample" ? new MountedFolder(argv[2]) : nullptr);
    // Each command checks its exact operand count; any other count falls through to the usage
    // text.
    if ((command == "dump" || command == "stats") && operands == 1) {
        if (!LoadFile(argv[2], root, err))
            return 1;
        // The loaded root is non-null here, because LoadFile succeeds only when the engine returns
        // StatusOk.
        out += command == "dump" ? Dump(*root) : Stats(*root);
        return 0;
    }
    if (command == "roundtrip" && operands == 2) {
        if (!LoadFile(argv[2], root, err))
            return 1;
        // The input's folder is mounted, not the output's; the output path is only written to.
        return SaveFile(argv[3], root.Get(), err) ? 0 : 1;
    }
    if (command == "sample" && operands == 1) {
        // The sample tree is built in memory, so nothing is mounted and no file is read.
        root = MakeSampleScene();
        return SaveFile(argv[2], root.Get(), err) ? 0 : 1;
    }
    // Appended to err, so any earlier text in err stays ahead of the usage lines.
    err += usage;
    return 2;
}

// Turns single-byte text into UTF-8, one input byte at a time, so output length depends only on
// each byte's code point.
std::string ToUtf8(const std::string& text)
{
    // Windows-1251 bytes 0x80-0xBF and the code points they stand for (0: unused byte).
    static const uint16_t high[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
        0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
        0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
        0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
        0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    };
    std::string utf8;
    // Only a first estimate of the size; three-byte characters can go past it, and the string then
    // grows.
    utf8.reserve(text.size() * 2);
    for (unsigned char byte : text) {
        uint32_t code = byte;
        // Bytes from 0xC0 up form one contiguous range starting at 0x0410; for example, 0xC1 gives
        // 0x0411. Bytes from 0x80 to 0xBF use the table, and a zero entry becomes U+FFFD.
        if (byte >= 0xC0)
            code = 0x0410 + (byte - 0xC0);
        else if (byte >= 0x80)
            code = high[byte - 0x80] ? high[byte - 0x80] : 0xFFFD;
        // Every code point produced is below 0x10000, so one to three UTF-8 bytes are enough.
        // ASCII passes through unchanged.
        if (code < 0x80) {
            utf8 += char(code);
        } else if (code < 0x800) {
            // Two bytes cover 0x80 to 0x7FF; for example, 0x0411 becomes 0xD0 0x91.
            utf8 += char(0xC0 | (code >> 6));
            utf8 += char(0x80 | (code & 0x3F));
        } else {
            // Three bytes cover the rest; for example, 0xFFFD becomes 0xEF 0xBF 0xBD.
            utf8 += char(0xE0 | (code >> 12));
            utf8 += char(0x80 | ((code >> 6) & 0x3F));
            utf8 += char(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

} // namespace SceneTool
} // namespace Vorn
