#include "host/ScreensaverApp.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Platform.h"
#include "engine/core/Status.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureEffect.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Image.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "engine/scene/Triangles.h"
#include "host/OverlayText.h"

namespace Vorn {

namespace {

// The quad's two triangles over the unit square. The images' top row is at y = 1.
constexpr int32_t QuadVertexCount = 6;
const Vector3 quadPositions[QuadVertexCount] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f },
                                                 { 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
const Vector2 quadCoordinates[QuadVertexCount] = { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f },
                                                   { 0.0f, 1.0f }, { 0.0f, 0.0f }, { 1.0f, 0.0f } };

const char* const loaderFile = "loader.jpg";

// Each ornament sits in its corner: the share of the screen it leaves free on the left
// (x) and below (y), as a multiple of the free width and height.
struct Corner {
    const char* file;
    float x, y;
};
const Corner corners[] = {
    { "4loader_ld.tga", 0.0f, 0.0f }, // left bottom
    { "4loader_rd.tga", 1.0f, 0.0f }, // right bottom
    { "4loader_lu.tga", 0.0f, 1.0f }, // left top
    { "4loader_ru.tga", 1.0f, 1.0f }, // right top
};

// The glyph table, in the order the images are loaded.
struct Glyph {
    char character;
    const char* file;
};
const Glyph glyphs[] = {
    { '0', "digit_0.tga" }, { '1', "digit_1.tga" }, { '2', "digit_2.tga" },   { '3', "digit_3.tga" },
    { '4', "digit_4.tga" }, { '5', "digit_5.tga" }, { '6', "digit_6.tga" },   { '7', "digit_7.tga" },
    { '8', "digit_8.tga" }, { '9', "digit_9.tga" }, { 'a', "digit_a.tga" },   { 'p', "digit_p.tga" },
    { 'm', "digit_m.tga" }, { '.', "digit_dot.tga" }, { ':', "digit_ddot.tga" },
};

// The picture of the user-interface archive in a texture. A missing or damaged file
// leaves the image empty (the image loader says why), and the texture then draws as no
// texture at all. Null only when memory ran out.
Texture* LoadOverlayTexture(const char* file)
{
    Image* image = new (std::nothrow) Image(FileManager::FindFile(String(file)), String(file));
    if (!image)
        return nullptr;
    Texture* texture = new (std::nothrow) Texture(String(file), image);
    if (!texture) {
        // Nothing holds the image yet.
        Pointer<Image> discard(image);
    }
    return texture;
}

bool HasPixels(const Texture* texture)
{
    const Image* image = texture ? texture->GetImage() : nullptr;
    return image && image->GetData() && image->GetWidth() > 0 && image->GetHeight() > 0;
}

// Scaling by (sx, sy, 1), then moving by (tx, ty, 0).
Matrix4 ScaleThenMove(float sx, float sy, float tx, float ty)
{
    Matrix4 matrix;
    matrix(0, 0) = sx;
    matrix(1, 1) = sy;
    matrix(3, 0) = tx;
    matrix(3, 1) = ty;
    return matrix;
}

} // namespace

Matrix4 ScreensaverApp::UnitSquareProjection()
{
    return ScaleThenMove(2.0f, 2.0f, -1.0f, -1.0f);
}

void ScreensaverApp::SetOverlayCameraMatrices()
{
    if (overlayCamera)
        overlayCamera->SetMatrices(Matrix4::Identity(), UnitSquareProjection());
}

void ScreensaverApp::PlaceOverlayQuad(float x, float y, float width, float height)
{
    if (!overlayQuad)
        return;
    overlayQuad->localTransform = Transform(Vector3(x, y, 0.0f), Quaternion(), Vector3(width, height, 1.0f));
    overlayQuad->UpdateWorldTransform();
}

int ScreensaverApp::CreateLoaderVisuals()
{
    Pointer<Triangles> quad = new (std::nothrow) Triangles(String());
    Pointer<Vector3Buffer> positions = new (std::nothrow) Vector3Buffer(QuadVertexCount);
    Pointer<Vector2Buffer> coordinates = new (std::nothrow) Vector2Buffer(QuadVertexCount);
    Pointer<IntBuffer> indices = new (std::nothrow) IntBuffer(QuadVertexCount);
    if (!quad || !positions || !coordinates || !indices || !positions->GetElements() ||
        !coordinates->GetElements() || !indices->GetElements())
        return StatusNoMemory;
    for (int32_t i = 0; i < QuadVertexCount; ++i) {
        positions->GetElements()[i] = quadPositions[i];
        coordinates->GetElements()[i] = quadCoordinates[i];
        indices->GetElements()[i] = i;
    }
    positions->SetChanged(true);
    coordinates->SetChanged(true);
    indices->SetChanged(true);
    quad->SetVertices(positions.Get());
    quad->SetTextureCoordinates(0, coordinates.Get());
    quad->SetIndices(indices.Get());
    // Drawn wherever the camera looks: the bound holds everything.
    if (auto* sphere = dynamic_cast<SphereBoundingVolume*>(quad->GetModelBound()))
        sphere->Set(Vector3(), MaxFloat);
    quad->UpdateGeometricState(0.0, true);
    overlayQuad = quad;

    overlayEffect = new (std::nothrow) TextureEffect(String());
    overlayCamera = new (std::nothrow) Camera(String());
    if (!overlayEffect || !overlayCamera)
        return StatusNoMemory;
    // The pictures have transparent parts, and 2D drawing has no back faces to skip.
    overlayEffect->blended = true;
    overlayEffect->cullBackFaces = false;
    overlayQuad->SetEffect(overlayEffect.Get());

    loaderTexture = LoadOverlayTexture(loaderFile);
    // Only a picture that arrived is reported loaded; the image loader has logged a failure.
    if (HasPixels(loaderTexture.Get()))
        LogInfo("LoadingTexture Loaded");
    for (int32_t i = 0; i < CornerCount; ++i)
        cornerTextures[i] = LoadOverlayTexture(corners[i].file);
    for (int32_t i = 0; i < GlyphCount; ++i)
        glyphTextures[i] = LoadOverlayTexture(glyphs[i].file);
    return CreateVisuals();
}

int ScreensaverApp::ShowLoadingScreen()
{
    Renderer* renderer = GetRenderer();
    if (!renderer || !overlayQuad || !overlayEffect || !overlayCamera)
        return StatusFailed;
    renderer->SetCamera(overlayCamera.Get());
    renderer->Clear(ClearColor | ClearDepth, Color(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    if (renderer->BeginFrame() != 0) {
        LogError("Неудачно начало рендеринга.");
        renderer->SetCamera(nullptr);
        return StatusFailed;
    }
    DrawLoadingFrame();
    renderer->EndFrame();

    loaderTexture = nullptr;
    for (Pointer<Texture>& corner : cornerTextures)
        corner = nullptr;
    overlayEffect->SetTexture(nullptr);
    renderer->SetCamera(nullptr);
    return StatusOk;
}

void ScreensaverApp::DrawLoadingFrame()
{
    Renderer* renderer = GetRenderer();
    if (!renderer || !overlayQuad || !overlayEffect || !overlayCamera)
        return;
    SetOverlayCameraMatrices();
    overlayEffect->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    overlayEffect->blended = true;
    overlayEffect->RefreshPasses();
    PlaceOverlayQuad(0.0f, 0.0f, 1.0f, 1.0f);
    overlayEffect->SetTexture(loaderTexture.Get());
    overlayQuad->Draw(*renderer);
    renderer->FlushSortedGeometry();

    // The ornaments keep their pixel size: the camera shrinks the unit square to the
    // picture's share of the screen and moves it into the corner.
    const int32_t screenWidth = renderer->GetViewportWidth();
    const int32_t screenHeight = renderer->GetViewportHeight();
    for (int32_t i = 0; i < CornerCount && screenWidth > 0 && screenHeight > 0; ++i) {
        const Image* image = cornerTextures[i] ? cornerTextures[i]->GetImage() : nullptr;
        if (!image)
            continue;
        const float width = static_cast<float>(image->GetWidth()) / static_cast<float>(screenWidth);
        const float height = static_cast<float>(image->GetHeight()) / static_cast<float>(screenHeight);
        const Matrix4 place = ScaleThenMove(width, height, corners[i].x * (1.0f - width), corners[i].y * (1.0f - height));
        overlayCamera->SetMatrices(Matrix4::Identity(), place * UnitSquareProjection());
        overlayEffect->SetTexture(cornerTextures[i].Get());
        overlayQuad->Draw(*renderer);
        renderer->FlushSortedGeometry();
    }
}

int ScreensaverApp::DestroyLoaderVisuals()
{
    if (DestroyVisuals() != 0) {
        LogError("Невозможно удалить данные визуализации дочернего сейвера.");
        return StatusFailed;
    }
    overlayQuad = nullptr;
    overlayEffect = nullptr;
    overlayCamera = nullptr;
    loaderTexture = nullptr;
    for (Pointer<Texture>& corner : cornerTextures)
        corner = nullptr;
    for (Pointer<Texture>& glyph : glyphTextures)
        glyph = nullptr;
    return StatusOk;
}

int ScreensaverApp::DrawOverlay()
{
    Renderer* renderer = GetRenderer();
    if (!renderer || !overlayQuad || !overlayEffect || !overlayCamera)
        return StatusOk;
    renderer->FlushSortedGeometry();
    const Pointer<Camera> previous = renderer->GetCamera();
    renderer->SetCamera(overlayCamera.Get());
    SetOverlayCameraMatrices();
    overlayEffect->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    using namespace OverlayLayout;
    if (current.ShowFPS)
        DrawText(MakeFpsText(fps.GetValue()), FpsX, FpsY, GlyphWidth, GlyphHeight);
    if (current.ShowTime) {
        const ClockText clock = MakeClockText(GetLocalClockTime(), current.Hour24);
        DrawText(clock.text, clock.x, ClockY, GlyphWidth, GlyphHeight);
    }
    renderer->SetCamera(previous.Get());
    return StatusOk;
}

void ScreensaverApp::DrawText(const String& text, float x, float y, float width, float height)
{
    Renderer* renderer = GetRenderer();
    if (!renderer || !overlayQuad || !overlayEffect)
        return;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char character = text.GetBuffer()[i];
        if (character == ' ') {
            x += width / 2.0f;
            continue;
        }
        // Only glyph-table characters are ever asked for; anything else keeps its place.
        if (Texture* glyph = FindGlyph(character)) {
            PlaceOverlayQuad(x, y, width, height);
            overlayEffect->SetTexture(glyph);
            overlayQuad->Draw(*renderer);
            renderer->FlushSortedGeometry();
        }
        x += width;
    }
}

Texture* ScreensaverApp::FindGlyph(char character) const
{
    static_assert(sizeof glyphs / sizeof *glyphs == GlyphCount, "one texture per glyph");
    static_assert(sizeof corners / sizeof *corners == CornerCount, "one texture per corner");
    for (int32_t i = 0; i < GlyphCount; ++i)
        if (glyphs[i].character == character)
            return glyphTextures[i].Get();
    return nullptr;
}

} // namespace Vorn
