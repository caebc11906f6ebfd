#include "tools/vorn-town/Town.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

#include "engine/animation/AnimationFrame.h"
#include "engine/animation/CameraSet.h"
#include "engine/animation/ClockHourController.h"
#include "engine/animation/ClockMinuteController.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/NodeAnimationController.h"
#include "engine/animation/NodeKeyframe.h"
#include "engine/animation/ScreensaverController.h"
#include "engine/animation/TargetCameraController.h"
#include "engine/audio/SoundNode.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/Triangles.h"
#include "tools/vorn-town/TownSounds.h"
#include "tools/vorn-uiart/Raster.h"

namespace Vorn {

namespace Town {

namespace {

using UiArt::Canvas;
using UiArt::FromBytes;
using UiArt::HashUnit;
using UiArt::Mix;
using UiArt::Rgba;

// Every file gets the same time stamp, so the packed archive is the same on every build.
constexpr time_t FileTime = 1262304000; // 2010-01-01 00:00 UTC

bool Stamp(const char* path)
{
    const utimbuf times = { FileTime, FileTime };
    return utime(path, &times) == 0;
}

// --- Pictures ----------------------------------------------------------------------------------

// Smooth noise in [0, 1): hashed values on a grid of `cell` pixels, blended bilinearly with
// a smooth step, wrapping at `period` cells so that tiled textures have no seams.
float ValueNoise(float x, float y, float cell, int period, uint32_t seed)
{
    const float gx = x / cell, gy = y / cell;
    const int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
    const float fx = gx - float(x0), fy = gy - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        return HashUnit(uint32_t((i % period + period) % period), uint32_t((j % period + period) % period), seed);
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Octaves of noise over a square picture of `size` pixels, tiling seamlessly.
float Fractal(int x, int y, int size, int octaves, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    float cell = float(size) / 4;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * ValueNoise(float(x), float(y), cell, int(float(size) / cell), seed + uint32_t(o));
        weight += amplitude;
        amplitude *= 0.5f;
        cell *= 0.5f;
    }
    return sum / weight;
}

Rgba Scale(const Rgba& c, float k) { return Rgba{ c.r * k, c.g * k, c.b * k, c.a }; }

// Packed dirt in warm greys and ochres, with darker wheel ruts running along v.
Canvas DrawGround()
{
    const int size = 256;
    Canvas canvas(size, size);
    const Rgba light = FromBytes(196, 164, 120), dark = FromBytes(140, 108, 74);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = Fractal(x, y, size, 5, 11);
            const float grit = HashUnit(uint32_t(x), uint32_t(y), 12);
            Rgba c = Mix(dark, light, n);
            c = Scale(c, 0.92f + 0.12f * grit);
            canvas.Set(x, y, c);
        }
    return canvas;
}

// Weathered vertical planks: grain along each board, dark gaps between boards.
Canvas DrawPlanks()
{
    const int size = 256, boards = 8, board = size / boards;
    Canvas canvas(size, size);
    const Rgba pale = FromBytes(168, 130, 92), deep = FromBytes(104, 72, 48);
    for (int x = 0; x < size; ++x) {
        const int index = x / board;
        const float tone = 0.8f + 0.35f * HashUnit(uint32_t(index), 21);
        for (int y = 0; y < size; ++y) {
            const float grain = ValueNoise(float(x) * 6, float(y), 24, size / 24 + 1, 22 + uint32_t(index));
            Rgba c = Scale(Mix(deep, pale, 0.35f + 0.5f * grain), tone);
            const int inBoard = x % board;
            if (inBoard == 0 || inBoard == board - 1)
                c = Scale(c, 0.45f);
            if (HashUnit(uint32_t(index), uint32_t(y / 7), 23) > 0.985f) // knots
                c = Scale(c, 0.7f);
            canvas.Set(x, y, c);
        }
    }
    return canvas;
}

// Rows of wooden shingles, each row shading towards its lower edge.
Canvas DrawShingles()
{
    const int size = 128, row = 16, width = 16;
    Canvas canvas(size, size);
    const Rgba base = FromBytes(110, 82, 64);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int r = y / row;
            const int shifted = x + (r % 2) * width / 2;
            const int column = shifted / width;
            const float tone = 0.75f + 0.4f * HashUnit(uint32_t(column), uint32_t(r), 31);
            const float edge = float(y % row) / float(row); // 0 at the row's lower edge
            Rgba c = Scale(base, tone * (0.6f + 0.4f * edge));
            if (shifted % width == 0)
                c = Scale(c, 0.5f);
            canvas.Set(x, y, c);
        }
    return canvas;
}

// Dusk over the plain: deep blue overhead to a warm glow at the horizon (v = 0 at the top
// of the sky band, 1 at the horizon), with a few soft cloud streaks.
Canvas DrawSky()
{
    const int width = 256, height = 128;
    Canvas canvas(width, height);
    const UiArt::GradientStop stops[] = {
        { 0.0f, FromBytes(232, 170, 112) }, // horizon, bottom row of the picture
        { 0.25f, FromBytes(214, 150, 120) },
        { 0.6f, FromBytes(96, 110, 150) },
        { 1.0f, FromBytes(40, 56, 104) },
    };
    canvas.FillVerticalGradient(stops, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float streak = ValueNoise(float(x), float(y) * 4, 32, width / 32, 41);
            const float band = UiArt::SmoothStep(0.15f, 0.45f, float(y) / float(height)) *
                               UiArt::SmoothStep(0.85f, 0.5f, float(y) / float(height));
            const float cloud = UiArt::SmoothStep(0.55f, 0.8f, streak) * band;
            canvas.Set(x, y, Mix(canvas.Get(x, y), FromBytes(236, 200, 176), 0.6f * cloud));
        }
    return canvas;
}

// A yellowed poster: a dark portrait frame and lines of heavy print, a stand-in the user's
// photo replaces.
Canvas DrawPoster()
{
    const int width = 128, height = 160;
    Canvas canvas(width, height);
    const Rgba paper = FromBytes(222, 200, 150), ink = FromBytes(52, 38, 28);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float stain = Fractal(x, y, 128, 4, 51);
            canvas.Set(x, y, Scale(paper, 0.8f + 0.25f * stain));
        }
    canvas.FillRect(14, 132, 114, 150, ink);         // the heading
    canvas.FillRect(30, 52, 98, 124, FromBytes(90, 70, 52)); // the portrait
    canvas.FillRect(34, 56, 94, 120, FromBytes(150, 122, 92));
    canvas.FillDisc(64, 96, 14, FromBytes(96, 74, 56));
    canvas.FillRect(44, 56, 84, 82, FromBytes(96, 74, 56));
    for (int line = 0; line < 3; ++line)                 // the reward
        canvas.FillRect(20, 16 + 11 * float(line), 108 - 14 * float(line), 22 + 11 * float(line), ink);
    return canvas;
}

// A clock dial: a cream disc with a dark rim and twelve hour marks, on transparency.
Canvas DrawDial()
{
    const int size = 128;
    Canvas canvas(size, size);
    const float c = size / 2.0f;
    canvas.FillDisc(c, c, 62, FromBytes(40, 30, 24));
    canvas.FillDisc(c, c, 56, FromBytes(236, 226, 200));
    for (int hour = 0; hour < 12; ++hour) {
        const float a = float(hour) * TwoPi / 12;
        for (float r = 44; r < 53; r += 1.0f)
            canvas.FillDisc(c + r * std::sin(a), c + r * std::cos(a), hour % 3 == 0 ? 3.0f : 1.8f,
                            FromBytes(40, 30, 24));
    }
    return canvas;
}

// The film look's two noise pictures keep their pattern in the alpha of an almost white
// colour, so they are made as bytes: the raster's premultiplied pixels would turn the
// colour under alpha 0 black.
struct AlphaPicture {
    int width, height;
    std::vector<float> alpha; // row by row, 0 to 1

    AlphaPicture(int w, int h) : width(w), height(h), alpha(size_t(w) * size_t(h), 0.0f) {}
    void Raise(int x, int y, float value)
    {
        x = (x % width + width) % width;
        y = (y % height + height) % height;
        float& a = alpha[size_t(y) * size_t(width) + size_t(x)];
        a = std::max(a, std::min(1.0f, value));
    }
    Image* ToImage(const char* name, int r, int g, int b) const
    {
        Image* image = new Image(String(name), PixelRgba, width, height);
        uint8_t* bytes = image->GetData();
        if (!bytes) {
            delete image;
            return nullptr;
        }
        for (size_t i = 0; i < alpha.size(); ++i) {
            bytes[4 * i] = uint8_t(r), bytes[4 * i + 1] = uint8_t(g), bytes[4 * i + 2] = uint8_t(b);
            bytes[4 * i + 3] = uint8_t(std::lround(alpha[i] * 255.0f));
        }
        return image;
    }
};

// The old film's scratches: a dozen thin vertical streaks, broken along their length
// (alpha 0 to 194, mean about 8), on 128 x 512.
Image* MakeLineNoise(const char* name)
{
    AlphaPicture picture(128, 512);
    for (uint32_t streak = 0; streak < 12; ++streak) {
        const int x = 4 + int(120 * HashUnit(streak, 91));
        // The first streak is the strongest, at 194 / 255, along one full dash.
        const float strength = streak == 0 ? 194.0f / 255.0f : 0.35f + 0.4f * HashUnit(streak, 92);
        for (int y = 0; y < picture.height; ++y) {
            const float along = ValueNoise(float(streak * 97), float(y), 24, picture.height / 24 + 1, 93 + streak);
            float presence = UiArt::SmoothStep(0.42f, 0.6f, along);
            if (streak == 0 && y >= 200 && y < 260)
                presence = 1.0f;
            picture.Raise(x, y, strength * presence);
            picture.Raise(x - 1, y, 0.25f * strength * presence);
            picture.Raise(x + 1, y, 0.25f * strength * presence);
        }
    }
    return picture.ToImage(name, 252, 250, 244);
}

// The film's grain: sparse specks of dust, a pixel or three across (alpha 0 to 255, mean
// about 0.3), on 512 x 512.
Image* MakeGrainNoise(const char* name)
{
    AlphaPicture picture(512, 512);
    for (uint32_t speck = 0; speck < 160; ++speck) {
        const int x = int(512 * HashUnit(speck, 101)), y = int(512 * HashUnit(speck, 102));
        const float strength = speck == 0 ? 1.0f : 0.5f + 0.5f * HashUnit(speck, 103);
        const int reach = HashUnit(speck, 104) > 0.7f ? 1 : 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                picture.Raise(x + dx, y + dy, strength * (dx == 0 && dy == 0 ? 1.0f : 0.45f));
    }
    return picture.ToImage(name, 250, 248, 242);
}

struct Picture {
    const char* file; // also the image's file name, looked up in the archive at load
    Canvas (*draw)();
    int32_t format;
};

const Picture pictures[] = {
    { "ground.jpg", DrawGround, PixelRgb },   { "planks.jpg", DrawPlanks, PixelRgb },
    { "shingles.jpg", DrawShingles, PixelRgb }, { "sky.jpg", DrawSky, PixelRgb },
    { "Wanted_USER.jpg", DrawPoster, PixelRgb }, { "dial.tga", DrawDial, PixelRgba },
};

// Pictures made as bytes, written after the drawn ones.
const struct {
    const char* file;
    Image* (*make)(const char* name);
} bytePictures[] = { { "Vorn_linenoisemap.tga", MakeLineNoise }, { "Vorn_grainnoisemap.tga", MakeGrainNoise } };

// --- Geometry ----------------------------------------------------------------------------------

// Late-afternoon sun, low in the west-south-west; faces are tinted by their angle to it.
const Vector3 sunDirection = Vector3(-0.62f, 0.45f, -0.64f);

float SunShade(const Vector3& normal)
{
    const float length = std::sqrt(sunDirection.Dot(sunDirection));
    const float lit = normal.Dot(sunDirection) / length;
    return 0.58f + 0.42f * (lit > 0 ? lit : 0.0f);
}

struct Materials {
    std::vector<Pointer<Texture>> textures; // named after their files
    Texture* Get(const char* file) const
    {
        for (const Pointer<Texture>& texture : textures)
            if (texture->GetName() == String(file))
                return texture.Get();
        return nullptr;
    }
};

TextureEffect* Textured(const char* name, Texture* texture, const Color& tint)
{
    TextureEffect* effect = new TextureEffect(String(name));
    effect->SetTexture(texture);
    effect->color = tint;
    effect->cullBackFaces = false;
    return effect;
}

// A four-cornered face (corners in order around it) with texture coordinates running 0 to
// uScale along the first edge and 0 to vScale along the last.
Triangles* Quad(const char* name, const Vector3 (&corners)[4], float uScale, float vScale, GeometryNodeEffect* effect)
{
    Triangles* mesh = new Triangles(String(name));
    Vector3Buffer* positions = new Vector3Buffer(4);
    Vector2Buffer* uv = new Vector2Buffer(4);
    const Vector2 coordinates[4] = { { 0, vScale }, { uScale, vScale }, { uScale, 0 }, { 0, 0 } };
    for (int i = 0; i < 4; ++i) {
        positions->GetElements()[i] = corners[i];
        uv->GetElements()[i] = coordinates[i];
    }
    IntBuffer* indices = new IntBuffer(6, new int32_t[6]{ 0, 1, 2, 0, 2, 3 });
    mesh->SetVertices(positions);
    mesh->SetTextureCoordinates(0, uv);
    mesh->SetIndices(indices);
    mesh->UpdateModelState(true, false);
    mesh->SetEffect(effect);
    return mesh;
}

Transform At(float x, float y, float z) { return Transform(Vector3(x, y, z), Quaternion(), Vector3(1, 1, 1)); }

SceneNode* Group(SceneNode& parent, const char* name, const Transform& place)
{
    SceneNode* group = new SceneNode(String(name));
    group->localTransform = place;
    SceneAuthoring::AttachChild(parent, group);
    return group;
}

// A timber building of width w (x), depth d (z) and height h standing on the group's
// origin, with a plank skin tinted per building, each wall shaded by the sun, a shingle
// roof and, on the street side (-x or +x, `front`), a false front rising above the roof.
void Building(SceneNode& street, const char* name, const Vector3& at, float w, float d, float h, float front,
              const Color& tint, const Materials& materials)
{
    SceneNode* house = Group(street, name, At(at.x, at.y, at.z));
    const float x0 = -w / 2, x1 = w / 2, z0 = -d / 2, z1 = d / 2;
    struct Wall {
        Vector3 corners[4];
        Vector3 normal;
        float width;
    } walls[] = {
        { { { x0, 0, z0 }, { x1, 0, z0 }, { x1, h, z0 }, { x0, h, z0 } }, Vector3(0, 0, -1), w },
        { { { x1, 0, z1 }, { x0, 0, z1 }, { x0, h, z1 }, { x1, h, z1 } }, Vector3(0, 0, 1), w },
        { { { x0, 0, z1 }, { x0, 0, z0 }, { x0, h, z0 }, { x0, h, z1 } }, Vector3(-1, 0, 0), d },
        { { { x1, 0, z0 }, { x1, 0, z1 }, { x1, h, z1 }, { x1, h, z0 } }, Vector3(1, 0, 0), d },
    };
    Texture* planks = materials.Get("planks.jpg");
    for (const Wall& wall : walls) {
        const float shade = SunShade(wall.normal);
        const std::string wallName = std::string(name) + " Wall";
        SceneAuthoring::AttachChild(*house, Quad(wallName.c_str(), wall.corners, wall.width / 3, h / 3,
                                                 Textured(wallName.c_str(), planks,
                                                          Color(tint.r * shade, tint.g * shade, tint.b * shade, 1))));
    }
    // A roof sloping down towards the back, in shingles.
    const float ridge = h + 1.2f;
    const Vector3 roof[4] = { { x0 - 0.3f, ridge, z0 - 0.3f }, { x1 + 0.3f, ridge, z0 - 0.3f },
                              { x1 + 0.3f, h - 0.2f, z1 + 0.3f }, { x0 - 0.3f, h - 0.2f, z1 + 0.3f } };
    const float roofShade = SunShade(Vector3(0, 0.92f, 0.38f));
    SceneAuthoring::AttachChild(*house, Quad((std::string(name) + " Roof").c_str(), roof, w / 2, d / 2,
                                             Textured("Roof", materials.Get("shingles.jpg"),
                                                      Color(roofShade, roofShade * 0.95f, roofShade * 0.9f, 1))));
    // The false front: a plank board over the street-side wall, taller than the roof.
    const float fx = front < 0 ? x0 - 0.05f : x1 + 0.05f;
    const float top = ridge + 1.6f;
    const Vector3 board[4] = { { fx, h * 0.6f, z1 + 0.2f }, { fx, h * 0.6f, z0 - 0.2f }, { fx, top, z0 - 0.2f },
                               { fx, top, z1 + 0.2f } };
    const float boardShade = SunShade(Vector3(front, 0, 0)) * 0.95f;
    SceneAuthoring::AttachChild(*house, Quad((std::string(name) + " Front").c_str(), board, d / 3, (top - h * 0.6f) / 3,
                                             Textured("Front", planks,
                                                      Color(tint.r * boardShade, tint.g * boardShade,
                                                            tint.b * boardShade, 1))));
}

// A camera's track: keyed positions over one cycle, played once per shot.
NodeAnimationController* Track(const char* name, double seconds, const std::vector<Vector3>& points)
{
    NodeAnimation* path = new NodeAnimation(String(name));
    for (size_t i = 0; i < points.size(); ++i)
        path->AddKeyframe(new NodeKeyframe(double(i) / double(points.size() - 1), points[i], Quaternion(),
                                           Vector3(1, 1, 1)));
    NodeAnimationController* track = new NodeAnimationController(String(name));
    track->SetTrackPeriod(seconds);
    track->AddAnimation(path);
    track->AddFrame(AnimationFrame(path, AnimationFrame::Once, 0.0, 1.0));
    return track;
}

// A camera that flies its track while aimed at a target that flies its own.
Camera* Shot(SceneNode& root, const char* name, double seconds, const std::vector<Vector3>& cameraPath,
             const std::vector<Vector3>& targetPath)
{
    SceneNode* target = new SceneNode(String((std::string(name) + " Target").c_str()));
    target->AttachController(Track((std::string(name) + " Target Track").c_str(), seconds, targetPath));
    SceneAuthoring::AttachChild(root, target);
    Camera* camera = new Camera(String(name));
    camera->SetFieldOfView(0.9f);
    camera->SetNearDistance(0.5f);
    camera->SetFarDistance(900.0f);
    // The controller attached last runs first: the track moves the camera, then the aim
    // turns it from where it now is.
    TargetCameraController* aim = new TargetCameraController(String((std::string(name) + " Aim").c_str()));
    aim->SetTarget(target);
    camera->AttachController(aim);
    camera->AttachController(Track((std::string(name) + " Track").c_str(), seconds, cameraPath));
    SceneAuthoring::AttachChild(root, camera);
    return camera;
}

int WritePictures(const char* folder, Materials& materials, const char** failedName)
{
    const std::string textures = std::string(folder) + "/Textures";
    if (mkdir(textures.c_str(), 0755) != 0 && errno != EEXIST)
        return StatusFailed;
    VirtualDirectory directory{ String(textures.c_str()) };
    auto write = [&](const char* name, Image* made) {
        if (failedName)
            *failedName = name;
        Pointer<Image> drawn = made;
        if (!drawn)
            return StatusNoMemory;
        VirtualFile* file = new VirtualFile(String(name));
        directory.AttachFile(file);
        if (drawn->SaveToFile(file) != 0)
            return StatusFailed;
        if (!Stamp(file->GetPath().GetBuffer()))
            return StatusFailed;
        // Read back, so that the image is stored in the scene by its file's name.
        Image* stored = new Image(file, String(name));
        if (!stored->GetData()) {
            delete stored;
            return StatusFailed;
        }
        materials.textures.push_back(new Texture(String(name), stored));
        return StatusOk;
    };
    for (const Picture& picture : pictures)
        if (const int status = write(picture.file, picture.draw().ToImage(picture.file, picture.format)); status != StatusOk)
            return status;
    for (const auto& picture : bytePictures)
        if (const int status = write(picture.file, picture.make(picture.file)); status != StatusOk)
            return status;
    if (failedName)
        *failedName = nullptr;
    return StatusOk;
}

} // namespace

Object* Build(const char* folder, const char** failedName)
{
    Materials materials;
    if (WritePictures(folder, materials, failedName) != StatusOk)
        return nullptr;
    SceneNode* root = new SceneNode(String("Root"));

    // The sky: a wide band around the town, its picture's horizon at the ground line.
    const float skyRadius = 420, skyHeight = 520;
    SceneNode* sky = Group(*root, "Sky", At(0, 0, 30));
    for (int side = 0; side < 8; ++side) {
        const float a0 = float(side) * TwoPi / 8, a1 = float(side + 1) * TwoPi / 8;
        const Vector3 band[4] = { { skyRadius * std::sin(a0), -20, skyRadius * std::cos(a0) },
                                  { skyRadius * std::sin(a1), -20, skyRadius * std::cos(a1) },
                                  { skyRadius * std::sin(a1), skyHeight, skyRadius * std::cos(a1) },
                                  { skyRadius * std::sin(a0), skyHeight, skyRadius * std::cos(a0) } };
        TextureEffect* paint = Textured("Sky", materials.Get("sky.jpg"), Color(1, 1, 1, 1));
        SceneAuthoring::AttachChild(*sky, Quad("Sky Band", band, 1, 1, paint));
    }

    // Dusty ground, fading into the sky's colour far away.
    const Vector3 ground[4] = { { -400, 0, -370 }, { 400, 0, -370 }, { 400, 0, 430 }, { -400, 0, 430 } };
    TextureEffect* dirt = Textured("Ground", materials.Get("ground.jpg"), Color(1, 1, 1, 1));
    dirt->fogColor = Color(0.85f, 0.66f, 0.5f, 1);
    dirt->fogDensity = 0.0045f;
    dirt->SetFogEnabled(true);
    SceneAuthoring::AttachChild(*root, Quad("Ground", ground, 100, 100, dirt));

    // Main street: houses on both sides, their false fronts facing the street (x = 0).
    SceneNode* street = Group(*root, "Main Street", At(0, 0, 0));
    const struct {
        const char* name;
        float x, z, w, d, h;
        Color tint;
    } houses[] = {
        { "Saloon", -11, 8, 9, 12, 7.5f, Color(1.0f, 0.93f, 0.85f, 1) },
        { "General Store", -11, 24, 8, 10, 6, Color(0.92f, 0.95f, 1.0f, 1) },
        { "Bank", -11, 40, 9, 11, 8, Color(1.0f, 1.0f, 0.95f, 1) },
        { "Sheriff", 11, 10, 8, 10, 6, Color(0.95f, 0.88f, 0.8f, 1) },
        { "Hotel", 11, 28, 10, 14, 9, Color(1.0f, 0.9f, 0.88f, 1) },
        { "Blacksmith", 11, 46, 8, 9, 5.5f, Color(0.8f, 0.78f, 0.76f, 1) },
    };
    for (const auto& house : houses)
        Building(*street, house.name, Vector3(house.x, 0, house.z), house.w, house.d, house.h, house.x < 0 ? 1.0f : -1.0f,
                 house.tint, materials);

    // The poster on the sheriff's street wall (x = 7 is that wall; the poster stands just off it).
    const Vector3 poster[4] = { { 6.9f, 1.6f, 11.0f }, { 6.9f, 1.6f, 9.4f }, { 6.9f, 3.6f, 9.4f }, { 6.9f, 3.6f, 11.0f } };
    SceneAuthoring::AttachChild(*street, Quad("Poster", poster, 1, 1,
                                              Textured("Poster", materials.Get("Wanted_USER.jpg"),
                                                       Color(0.95f, 0.92f, 0.88f, 1))));

    // The clock tower closing the street; the dial faces down the street (-z). The clock's
    // own x axis points out into the street, so that the hands, which turn the negative way
    // about it, go clockwise for someone looking at the dial; they stand just in front.
    SceneNode* tower = Group(*root, "Clock Tower", At(0, 0, 66));
    Building(*tower, "Tower", Vector3(0, 0, 0), 7, 7, 16, -1, Color(0.96f, 0.94f, 0.9f, 1), materials);
    SceneNode* clock = Group(*tower, "Clock", Transform(Vector3(0, 12.5f, -3.6f),
                                                        Quaternion::FromAxisAngle(Vector3(0, 1, 0), -HalfPi),
                                                        Vector3(1, 1, 1)));
    const Vector3 dial[4] = { { 0, -2, -2 }, { 0, -2, 2 }, { 0, 2, 2 }, { 0, 2, -2 } };
    TextureEffect* face = Textured("Dial", materials.Get("dial.tga"), Color(1, 1, 1, 1));
    face->alphaTest = true;
    face->alphaReference = 128;
    SceneAuthoring::AttachChild(*clock, Quad("Dial", dial, 1, 1, face));
    const struct {
        const char* name;
        float length, width, offset;
        bool hour;
    } hands[] = { { "Hour Hand", 1.0f, 0.22f, 0.06f, true }, { "Minute Hand", 1.55f, 0.14f, 0.1f, false } };
    for (const auto& hand : hands) {
        SceneNode* pivot = Group(*clock, hand.name, At(hand.offset, 0, 0));
        if (hand.hour)
            pivot->AttachController(new ClockHourController(String(hand.name)));
        else
            pivot->AttachController(new ClockMinuteController(String(hand.name)));
        const Vector3 blade[4] = { { 0, -0.2f, -hand.width / 2 }, { 0, -0.2f, hand.width / 2 },
                                   { 0, hand.length, hand.width / 2 }, { 0, hand.length, -hand.width / 2 } };
        ColorEffect* iron = new ColorEffect(String(hand.name));
        iron->color = Color(0.12f, 0.1f, 0.09f, 1);
        iron->cullBackFaces = false;
        SceneAuthoring::AttachChild(*pivot, Quad(hand.name, blade, 1, 1, iron));
    }

    // Sound: the tune and the projector everywhere, the creak of the hotel's sign where it
    // hangs. (Levels 0-100; the saver sets the projector's from the film strength.)
    SceneNode* sounds = Group(*root, "Sounds", At(0, 0, 0));
    const struct {
        const char* name;
        const char* file;
        bool positional;
        Vector3 at;
        float minDistance;
        int32_t volume;
    } sources[] = {
        { "Sound Music", "Sounds\\music.ogg", false, Vector3(0, 0, 0), 3.4028235e38f, 60 },
        { "Sound Plenka", "Sounds\\projector.ogg", false, Vector3(0, 0, 0), 3.4028235e38f, 7 },
        { "Sound Sign", "Sounds\\windmill.ogg", true, Vector3(6.5f, 5.5f, 24.0f), 8.0f, 35 },
    };
    for (const auto& source : sources) {
        SoundNode* sound = new SoundNode(String(source.name));
        sound->localTransform = At(source.at.x, source.at.y, source.at.z);
        sound->soundFile = String(source.file);
        sound->positional = source.positional;
        sound->SetLooping(true);
        sound->SetMinDistance(source.minDistance);
        sound->SetVolume(source.volume);
        SceneAuthoring::AttachChild(*sounds, sound);
    }

    // The tour: down the street towards the tower, then around the tower's dial.
    Camera* street1 = Shot(*root, "Camera Street", 14.0,
                           { { 0, 2.2f, -24 }, { -1.5f, 2.6f, -6 }, { 0.5f, 3.2f, 12 }, { 2, 4, 30 } },
                           { { 0, 3, 10 }, { 0, 4, 30 }, { 0, 8, 50 }, { 0, 12, 62 } });
    Camera* street2 = Shot(*root, "Camera Tower", 12.0,
                           { { -22, 6, 40 }, { -12, 9, 46 }, { 0, 11, 48 }, { 12, 9, 46 }, { 22, 6, 40 } },
                           { { 0, 12.5f, 62 }, { 0, 12.5f, 62 }, { 0, 12.5f, 62 } });
    ScreensaverController* tour = new ScreensaverController(String("Tour"));
    tour->AddSet(CameraSet(street1, 0.0, 14.0));
    tour->AddSet(CameraSet(street2, 0.0, 12.0));
    root->AttachController(tour);
    // The old film over everything: the saver sets its band and strength from the user's
    // settings; the scene's own values are the shipped defaults.
    SepiaFilmPostRenderEffect* film = new SepiaFilmPostRenderEffect(String("Old Film"));
    film->film = true;
    film->sepiaPower = 0.3f;
    film->SetLineTexture(materials.Get("Vorn_linenoisemap.tga"));
    film->SetGrainTexture(materials.Get("Vorn_grainnoisemap.tga"));
    root->AttachEffect(film);

    return root;
}

namespace {

// The sounds go to folder/Sounds, stamped like the pictures.
int WriteSounds(const char* folder, const char** failedName)
{
    const std::string sounds = std::string(folder) + "/Sounds";
    if (mkdir(sounds.c_str(), 0755) != 0 && errno != EEXIST)
        return StatusFailed;
    if (failedName)
        *failedName = "Sounds";
    const std::vector<Sound> made = MakeSounds();
    if (made.empty())
        return StatusFailed;
    for (const Sound& sound : made) {
        if (failedName)
            *failedName = sound.file;
        const std::string path = sounds + "/" + sound.file;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return StatusFailed;
        const bool written = std::fwrite(sound.ogg.data(), 1, sound.ogg.size(), file) == sound.ogg.size();
        if (std::fclose(file) != 0 || !written)
            return StatusFailed;
        if (!Stamp(path.c_str()))
            return StatusFailed;
    }
    return StatusOk;
}

} // namespace

int Write(const char* folder, const char** failedName)
{
    Pointer<Object> root = Build(folder, failedName);
    if (!root || WriteSounds(folder, failedName) != StatusOk)
        return StatusFailed;
    if (failedName)
        *failedName = "Main.STR";
    VirtualDirectory directory{ String(folder) };
    VirtualFile* file = new VirtualFile(String("Main.STR"));
    directory.AttachFile(file);
    if (file->Open(VirtualFile::WriteMode) != 0 || WriteScene(*file, root.Get()) != 0 || file->Close() != 0)
        return StatusFailed;
    if (!Stamp(file->GetPath().GetBuffer()))
        return StatusFailed;
    if (failedName)
        *failedName = nullptr;
    return StatusOk;
}

} // namespace Town

} // namespace Vorn
