/*
 * Draws the particles as sprites facing the viewer. After each simulation step, UpdateWorldData
 * copies the live particles, newest first, into the vertex buffers. When the renderer has point
 * sprites, each particle becomes one point with a size; otherwise it becomes a camera-facing card
 * of CardVertices vertices built from the camera's right and up vectors. ResizeBuffers sizes these
 * buffers for maxParticles and runs again when point-sprite support changes. HeldParticles bounds
 * every fill and draw by what the buffers hold, and primitiveCount carries the filled amount from
 * the update to DrawSorted.
 */
#include "engine/particles/SpriteParticleSystem.h"

#include <algorithm>
#include <new>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteEffect.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CameraCard.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(SpriteParticleSystem, ParticleSystem, "Vorn.SpriteParticleSystem")

namespace {

constexpr int32_t CardVertices = CameraCard::VertexCount; // two triangles a particle without point sprites
constexpr int32_t CardTriangles = 2;

bool SupportsPointSprites()
{
    const Renderer* renderer = GetRenderer();
    return renderer && renderer->HasPointSprites();
}

int32_t CountOf(const Buffer* buffer)
{
    return buffer ? buffer->GetCount() : 0;
}

} // namespace

SpriteParticleSystem::SpriteParticleSystem(const String& nodeName) : ParticleSystem(nodeName)
{
    // A failed allocation leaves no effect, and Draw then returns at once.
    SpriteEffect* sprites = new (std::nothrow) SpriteEffect();
    if (!sprites)
        LogError("Недостаточно памяти для создания эффекта системы частиц. ID[%d]", GetID());
    SetEffect(sprites);
}

int SpriteParticleSystem::Save(Stream& stream)
{
    // Set aside without the setters: the same buffers come back at once, so the passes
    // and the index check have nothing to learn.
    Pointer<Buffer> savedVertices = vertices;
    Pointer<ColorBuffer> savedColors = colors;
    Pointer<FloatBuffer> savedSizes = pointSizes;
    Pointer<Buffer> savedCoordinates = textureCoordinates[0];
    // Cleared so the geometry part is saved without them; a load rebuilds them through
    // ResizeBuffers, which ParticleSystem::Load reaches through SetMaxParticles.
    vertices = nullptr;
    colors = nullptr;
    pointSizes = nullptr;
    textureCoordinates[0] = nullptr;
    const int status = ParticleSystem::Save(stream);
    vertices = savedVertices;
    colors = savedColors;
    pointSizes = savedSizes;
    textureCoordinates[0] = savedCoordinates;
    return status;
}

int32_t SpriteParticleSystem::GetPrimitiveType() const
{
    return pointSpriteBuffers ? PrimitivePoints : PrimitiveTriangles;
}

void SpriteParticleSystem::ResizeBuffers()
{
    // All buffers are dropped first, so an early return for an empty pool or a failed allocation
    // leaves HeldParticles at 0 and nothing is drawn.
    SetVertices(nullptr);
    SetColors(nullptr);
    SetPointSizes(nullptr);
    SetTextureCoordinates(0, nullptr);
    primitiveCount = 0;
    pointSpriteBuffers = SupportsPointSprites();
    const int32_t count = GetMaxParticles();
    if (count <= 0)
        return;
    // Point sprites need one vertex per particle and cards need CardVertices, so maxParticles 100
    // gives 100 or CardVertices * 100 vertices.
    const int32_t numVertices = pointSpriteBuffers ? count : CardVertices * count;
    Pointer<Vector3Buffer> positions(new (std::nothrow) Vector3Buffer(numVertices));
    Pointer<ColorBuffer> tints(new (std::nothrow) ColorBuffer(numVertices));
    Pointer<Vector2Buffer> coordinates(new (std::nothrow) Vector2Buffer(numVertices));
    Pointer<FloatBuffer> sizes(pointSpriteBuffers ? new (std::nothrow) FloatBuffer(count) : nullptr);
    // A null buffer counts as 0, so a failed new also fails this check.
    if (CountOf(positions.Get()) != numVertices || CountOf(tints.Get()) != numVertices ||
        CountOf(coordinates.Get()) != numVertices || (pointSpriteBuffers && CountOf(sizes.Get()) != count)) {
        LogError("Недостаточно памяти для создания буферов системы частиц. ID[%d] Имя[%s]", GetID(),
                 GetName().GetBuffer());
        return;
    }
    // Card corner coordinates are written once here and repeat every CardVertices vertices; the
    // fills never touch them.
    if (!pointSpriteBuffers) {
        Vector2* uv = coordinates->GetElements();
        for (int32_t i = 0; i < numVertices; ++i)
            uv[i] = CameraCard::Coordinates[i % CardVertices];
    }
    SetVertices(positions.Get());
    SetColors(tints.Get());
    SetPointSizes(sizes.Get());
    SetTextureCoordinates(0, coordinates.Get());
}

int32_t SpriteParticleSystem::HeldParticles() const
{
    Buffer* positions = vertices.Get();
    // Positions that are not a Vector3Buffer, or missing colours, hold no particles; the fills
    // cast the vertices on that basis.
    if (!positions || !positions->IsKindOf(Vector3Buffer::TYPE) || !colors)
        return 0;
    int32_t numVertices = std::min(positions->GetCount(), colors->GetCount());
    if (const Buffer* uv = GetTextureCoordinates(0))
        numVertices = std::min(numVertices, uv->GetCount());
    if (pointSpriteBuffers)
        return pointSizes ? std::min(numVertices, pointSizes->GetCount()) : 0;
    // Integer division drops a partial card at the end.
    return numVertices / CardVertices;
}

void SpriteParticleSystem::UpdateWorldData(double elapsedSeconds)
{
    ParticleSystem::UpdateWorldData(elapsedSeconds);
    // Reset before any early return, so Draw skips a frame in which nothing was filled.
    primitiveCount = 0;
    // Rebuilds the buffers when the renderer's point-sprite support no longer matches them;
    // HeldParticles below then reads the new buffers.
    if (GetMaxParticles() > 0 && SupportsPointSprites() != pointSpriteBuffers)
        ResizeBuffers();
    const int32_t held = HeldParticles();
    if (held == 0)
        return;
    if (pointSpriteBuffers) {
        FillPoints(held);
        return;
    }
    const Renderer* renderer = GetRenderer();
    const Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    // Without a camera the cards are not filled, and primitiveCount stays 0.
    if (camera)
        FillCards(held, camera->GetWorldRight(), camera->GetWorldUp());
}

void SpriteParticleSystem::FillPoints(int32_t held)
{
    Vector3* position = static_cast<Vector3Buffer*>(vertices.Get())->GetElements();
    Color* color = colors->GetElements();
    float* size = pointSizes->GetElements();
    int32_t filled = 0;
    // Writes at most held particles, newest first; here primitiveCount counts points.
    for (const Particle* p = GetLiveParticles(); p && filled < held; p = p->next, ++filled) {
        position[filled] = p->position;
        color[filled] = p->color;
        size[filled] = p->size;
    }
    primitiveCount = filled;
    vertices->SetChanged(true);
    colors->SetChanged(true);
    pointSizes->SetChanged(true);
}

void SpriteParticleSystem::FillCards(int32_t held, const Vector3& right, const Vector3& up)
{
    const CameraCard card(right, up);
    Vector3* position = static_cast<Vector3Buffer*>(vertices.Get())->GetElements();
    Color* color = colors->GetElements();
    int32_t filled = 0;
    for (const Particle* p = GetLiveParticles(); p && filled < held; p = p->next, ++filled) {
        // Each particle fills CardVertices consecutive corners and colours, then both pointers
        // step past them.
        card.WriteCorners(p->position, p->size, position);
        for (int32_t corner = 0; corner < CardVertices; ++corner)
            color[corner] = p->color;
        position += CardVertices;
        color += CardVertices;
    }
    // Two triangles per card, so 30 particles give 60 primitives.
    primitiveCount = CardTriangles * filled;
    vertices->SetChanged(true);
    colors->SetChanged(true);
}

void SpriteParticleSystem::Draw(Renderer& renderer)
{
    if (!effect || !effect->IsEnabled() || !vertices || primitiveCount <= 0)
        return;
    if (effect->blended)
        renderer.AddSortedGeometry(this);
    else
        renderer.AddOpaqueGeometry(this);
}

void SpriteParticleSystem::DrawSorted(Renderer& renderer)
{
    const int32_t perParticle = pointSpriteBuffers ? 1 : CardTriangles;
    // primitiveCount is capped again by what the buffers hold now, in case they changed since the
    // update: 50 held cards allow at most 100 triangles.
    const int32_t count = std::min(primitiveCount, HeldParticles() * perParticle);
    if (count > 0)
        DrawPasses(renderer, count);
}

} // namespace Vorn
