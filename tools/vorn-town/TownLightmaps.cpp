#include "tools/vorn-town/TownLightmaps.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "engine/core/Status.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownLayout.h"
#include "tools/vorn-town/TownPalette.h"

namespace Vorn {

namespace Town {

namespace {

// Pages of 1024 texels square, eight texels a metre on the faces (a post is a texel or two
// wide), three texels of padding, enough for the first two mip levels.
constexpr int32_t PageSize = 1024;
constexpr int32_t Padding = 3;
constexpr float TexelsPerMetre = 8.0f;

// The ground's page: the town, the church square and the road's first stretch south,
// about 27 cm a texel. Its sample points lie above the road's strips, which lie on it.
constexpr float GroundWest = -140.0f, GroundEast = 140.0f, GroundSouth = -170.0f, GroundNorth = 110.0f;
constexpr float GroundLift = 0.05f;

Color FromPalette(uint32_t rgb, float strength, float grey)
{
    const float r = float(rgb >> 16) / 255.0f, g = float((rgb >> 8) & 255) / 255.0f, b = float(rgb & 255) / 255.0f;
    // Pulled towards its own grey: the sky's blue tints the shade without turning it blue.
    const float y = 0.3f * r + 0.59f * g + 0.11f * b;
    return Color((r + (y - r) * grey) * strength, (g + (y - g) * grey) * strength, (b + (y - b) * grey) * strength, 1);
}

// The picture's average colour, as a surface's albedo.
Color Average(const BaseTexture* texture, std::map<const BaseTexture*, Color>& known)
{
    if (!texture)
        return Color(0.5f, 0.5f, 0.5f, 1);
    const auto found = known.find(texture);
    if (found != known.end())
        return found->second;
    Color average(0.5f, 0.5f, 0.5f, 1);
    const Image* image = texture->IsKindOf(Texture::TYPE) ? static_cast<const Texture*>(texture)->GetImage() : nullptr;
    if (image && image->GetData() && (image->GetFormat() == PixelRgb || image->GetFormat() == PixelRgba)) {
        const int32_t step = image->GetBytesPerPixel();
        const int64_t count = int64_t(image->GetWidth()) * image->GetHeight();
        double sum[3] = { 0, 0, 0 };
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += image->GetData()[i * step + c];
        if (count > 0)
            average = Color(float(sum[0] / double(count) / 255.0), float(sum[1] / double(count) / 255.0),
                            float(sum[2] / double(count) / 255.0), 1);
    }
    known[texture] = average;
    return average;
}

// Gathers the triangles of every static, opaque mesh under `node` in world space. A node
// with controllers may move, and all under it with it (the root's controllers switch the
// tour's cameras).
void Gather(Node& node, const Transform& parent, LightScene& scene, std::map<const BaseTexture*, Color>& known,
            bool root = false)
{
    if (!root && node.GetControllerCount() > 0)
        return;
    const Transform world = Transform::Compose(node.localTransform, parent);
    if (node.IsKindOf(SceneNode::TYPE)) {
        SceneNode& group = static_cast<SceneNode&>(node);
        for (int32_t i = 0; i < group.GetChildCount(); ++i)
            if (Node* child = group.GetChild(i))
                Gather(*child, world, scene, known);
        return;
    }
    if (!node.IsKindOf(Triangles::TYPE))
        return;
    const Triangles& mesh = static_cast<const Triangles&>(node);
    const GeometryNodeEffect* effect = mesh.GetEffect();
    const Vector3Buffer* positions =
        mesh.vertices && mesh.vertices->IsKindOf(Vector3Buffer::TYPE) ? static_cast<const Vector3Buffer*>(mesh.vertices.Get()) : nullptr;
    if (!effect || effect->blended || effect->alphaTest || effect->IsWindEnabled() || !positions || !mesh.indices)
        return;
    Color albedo(0.5f, 0.5f, 0.5f, 1);
    if (effect->IsKindOf(ColorEffect::TYPE)) {
        const ColorEffect* paint = static_cast<const ColorEffect*>(effect);
        const Color picture = effect->IsKindOf(TextureEffect::TYPE)
                                  ? Average(static_cast<const TextureEffect*>(effect)->GetTexture(), known)
                                  : Color(1, 1, 1, 1);
        albedo = Color(picture.r * paint->color.r, picture.g * paint->color.g, picture.b * paint->color.b, 1);
    }
    const int32_t count = mesh.indices->GetCount(), vertices = positions->GetCount();
    const int32_t* index = mesh.indices->GetElements();
    for (int32_t i = 0; i + 2 < count; i += 3) {
        if (index[i] < 0 || index[i + 1] < 0 || index[i + 2] < 0 || index[i] >= vertices || index[i + 1] >= vertices ||
            index[i + 2] >= vertices)
            continue;
        for (int k = 0; k < 3; ++k)
            scene.corners.push_back(world.ApplyToPoint(positions->GetElements()[index[i + k]]));
        scene.albedo.push_back(albedo);
    }
}

} // namespace

Lightmaps::Lightmaps() : atlas(PageSize, Padding, TexelsPerMetre)
{
    groundChart = atlas.AddGround(GroundWest, GroundSouth, GroundEast, GroundNorth, 0.0f, GroundLift);
}

bool Lightmaps::OnGroundMap(float x, float z) const
{
    return x >= GroundWest && x <= GroundEast && z >= GroundSouth && z <= GroundNorth;
}

Texture* Lightmaps::Page(int32_t page)
{
    while (int32_t(pages.size()) <= page) {
        const std::string name = "lightmap" + std::to_string(pages.size() + 1) + ".jpg";
        pages.push_back(new Texture(String(name.c_str())));
    }
    return pages[size_t(page)].Get();
}

Sunlight Lightmaps::TownLight()
{
    Sunlight light;
    light.sun = sunDirection.Normalized();
    light.sunRadius = 0.03f; // about 1.7 degrees: shadows soften a little with distance
    // Balanced so that open ground reads about 0.93 (the sun at its angle and the whole
    // sky), a wall turned to the sun 1, and one turned away (half the sky and the light
    // thrown up from the street) about 0.6, as the art brief's painted shades had it; the
    // lightmap cannot brighten, so nothing may need more than 1.
    light.sunColour = Color(0.68f, 0.60f, 0.49f, 1);
    light.skyZenith = FromPalette(Palette::SkyZenith, 1.1f, 0.55f);
    light.skyMiddle = FromPalette(Palette::SkyMiddle, 0.92f, 0.55f);
    light.skyHorizon = FromPalette(Palette::SkyHaze, 0.82f, 0.3f);
    light.below = FromPalette(Palette::Dust, 0.75f, 0.2f);
    return light;
}

BakeSettings Lightmaps::TownSettings()
{
    BakeSettings settings;
    settings.sunSamples = 8;
    settings.skySamples = 32;
    settings.bounce = true;
    return settings;
}

int Lightmaps::Bake(SceneNode& root, const char* folder, const Materials& materials, const char** failedName)
{
    (void)materials;
    LightScene scene;
    std::map<const BaseTexture*, Color> known;
    Gather(root, Transform(), scene, known, true);
    atlas.Place();
    BakeStats stats;
    const Sunlight light = TownLight();
    const std::vector<std::vector<uint8_t>> baked = BakeLight(scene, atlas, light, TownSettings(), &stats);
    std::printf("vorn-town: light baked in %.1f s: %d triangles, %lld texels on %d pages, %lld rays, %.2f million "
                "rays a second\n",
                stats.seconds, stats.triangles, (long long)stats.texels, int(baked.size()), (long long)stats.rays,
                stats.seconds > 0 ? double(stats.rays) / stats.seconds / 1e6 : 0.0);
    std::fflush(stdout);

    // Open level ground: the sun at its angle and the whole sky.
    const Color sky = OpenSky(light);
    const float up = std::max(0.0f, light.sun.y);
    const Color open(std::min(1.0f, light.sunColour.r * up + sky.r), std::min(1.0f, light.sunColour.g * up + sky.g),
                     std::min(1.0f, light.sunColour.b * up + sky.b), 1);
    for (const Pointer<ColorEffect>& effect : openGround)
        effect->color = Color(effect->color.r * open.r, effect->color.g * open.g, effect->color.b * open.b, effect->color.a);

    const std::string textures = std::string(folder) + "/Textures";
    VirtualDirectory directory{ String(textures.c_str()) };
    for (size_t p = 0; p < baked.size(); ++p) {
        Texture* texture = Page(int32_t(p));
        const String& name = texture->GetName();
        if (failedName)
            *failedName = name.GetBuffer();
        Pointer<Image> picture = new Image(name, PixelRgb, PageSize, PageSize);
        if (!picture->GetData())
            return StatusFailed;
        // The atlas counts its rows from the top of the picture (v = 0), images store
        // theirs from the bottom.
        const size_t row = size_t(PageSize) * 3;
        for (size_t y = 0; y < size_t(PageSize); ++y)
            std::copy_n(&baked[p][y * row], row, picture->GetData() + (size_t(PageSize) - 1 - y) * row);
        VirtualFile* file = new VirtualFile(name);
        directory.AttachFile(file);
        if (picture->SaveToFile(file) != 0 || !Stamp(file->GetPath().GetBuffer()))
            return StatusFailed;
        // Read back, so that the scene stores the picture by its file's name.
        Image* stored = new Image(file, name);
        if (!stored->GetData()) {
            delete stored;
            return StatusFailed;
        }
        texture->SetImage(stored);
    }
    if (failedName)
        *failedName = nullptr;
    return StatusOk;
}

} // namespace Town

} // namespace Vorn
