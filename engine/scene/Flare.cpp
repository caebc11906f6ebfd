/*
 * Keeps a flare's buffers in a shape the renderer can draw and fills them at each update.
 * Construction builds buffers for the current point-sprite answer before attaching a SpriteEffect.
 * Each update rebuilds any buffers that no longer fit that answer, then writes either the single
 * point or six camera-facing corners. DrawSorted draws only as many primitives as the buffers
 * hold, and streaming adds the colour and size after the geometry node's part.
 */
#include "engine/scene/Flare.h"

#include <cmath>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteEffect.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SphereBoundingVolume.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(Flare, GeometryNode, "Vorn.Flare")

namespace {

// A size a flare can take: nothing below 0, and no NaN or infinity.
float SoundSize(float value)
{
    // NaN fails both tests and infinity fails isfinite, so either gives 0; 2.5 passes unchanged.
    return value >= 0.0f && std::isfinite(value) ? value : 0.0f;
}

template <class T>
bool Holds(const Buffer* buffer, int32_t count)
{
    // False for a null buffer, a buffer of another type, or one of another length; a quad's
    // colours of length 5 fail.
    return buffer && buffer->IsKindOf(T::TYPE) && buffer->GetCount() == count;
}

} // namespace

Flare::Flare(const String& nodeName) : GeometryNode(nodeName)
{
    // Built before the effect is attached, so these setters find no effect to refresh; SetEffect
    // follows.
    BuildBuffers(UsesPointSprites());
    SetEffect(new (std::nothrow) SpriteEffect());
    if (!effect)
        LogError("Недостаточно памяти для создания эффекта флара. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
    // The base constructor has already made the model bound; with the default size 0.01 the
    // sphere's radius is 50.
    UpdateModelBound();
}

bool Flare::UsesPointSprites()
{
    const Renderer* renderer = GetRenderer();
    return renderer && renderer->HasPointSprites();
}

int32_t Flare::GetPrimitiveType() const
{
    return UsesPointSprites() ? PrimitivePoints : PrimitiveTriangles;
}

void Flare::SetSize(float newSize)
{
    size = SoundSize(newSize);
    UpdateModelBound();
}

void Flare::UpdateModelBound()
{
    if (!modelBound)
        return;
    // Centred at the node's origin rather than on the vertices, which are world positions; a size
    // of 0.2 gives radius 1000.
    const SphereBoundingVolume sphere(Vector3(0, 0, 0), BoundRadiusPerSize * size);
    modelBound->CopyFrom(&sphere);
}

// --- buffers -----------------------------------------------------------------------------

bool Flare::BuffersFit(bool points) const
{
    const int32_t count = points ? 1 : QuadVertexCount;
    if (!Holds<Vector3Buffer>(vertices.Get(), count) || !Holds<ColorBuffer>(colors.Get(), count) ||
        !Holds<Vector2Buffer>(textureCoordinates[0].Get(), count))
        return false;
    // The sprite pass binds the point sizes whenever there are some.
    if (points)
        return Holds<FloatBuffer>(pointSizes.Get(), count);
    // A quad needs no point sizes; leftover sizes are accepted only when they cover every corner,
    // that is a length of 6 or more.
    return !pointSizes || pointSizes->GetCount() >= count;
}

bool Flare::BuildBuffers(bool points)
{
    const int32_t count = points ? 1 : QuadVertexCount;
    const Pointer<Vector3Buffer> newVertices = new (std::nothrow) Vector3Buffer(count);
    const Pointer<ColorBuffer> newColors = new (std::nothrow) ColorBuffer(count);
    const Pointer<Vector2Buffer> newCoordinates = new (std::nothrow) Vector2Buffer(count);
    const Pointer<FloatBuffer> newSizes = points ? new (std::nothrow) FloatBuffer(count) : nullptr;
    // Every new buffer is checked before any setter runs, so a failure leaves the node's existing
    // buffers untouched.
    if (!Holds<Vector3Buffer>(newVertices.Get(), count) || !Holds<ColorBuffer>(newColors.Get(), count) ||
        !Holds<Vector2Buffer>(newCoordinates.Get(), count) || (points && !Holds<FloatBuffer>(newSizes.Get(), count))) {
        LogError("Недостаточно памяти для создания буферов флара. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return false;
    }
    // All vertices start at the world position; the quad stays collapsed there until WriteQuad
    // runs with a camera.
    const Vector3 place = GetWorldPosition();
    for (int32_t i = 0; i < count; ++i) {
        newVertices->GetElements()[i] = place;
        newColors->GetElements()[i] = color;
        newCoordinates->GetElements()[i] = points ? Vector2(0, 0) : CameraCard::Coordinates[i];
    }
    if (points)
        newSizes->GetElements()[0] = size;
    SetVertices(newVertices.Get());
    SetColors(newColors.Get());
    SetTextureCoordinates(0, newCoordinates.Get());
    SetPointSizes(newSizes.Get());
    return true;
}

// --- update ------------------------------------------------------------------------------

void Flare::UpdateWorldData(double elapsedSeconds)
{
    GeometryNode::UpdateWorldData(elapsedSeconds);
    const bool points = UsesPointSprites();
    // When rebuilding fails, the old buffers that do not fit stay, and GetDrawnPrimitiveCount then
    // returns 0, so nothing is drawn.
    if (!BuffersFit(points) && !BuildBuffers(points))
        return;
    if (points) {
        WritePoint();
        return;
    }
    const Renderer* renderer = GetRenderer();
    if (const Camera* camera = renderer ? renderer->GetCamera() : nullptr)
        WriteQuad(*camera);
}

void Flare::WritePoint()
{
    // BuffersFit has just confirmed a one-element Vector3Buffer and FloatBuffer, so the cast and
    // index 0 hold.
    static_cast<Vector3Buffer*>(vertices.Get())->GetElements()[0] = GetWorldPosition();
    colors->GetElements()[0] = color;
    pointSizes->GetElements()[0] = size;
    vertices->SetChanged(true);
    colors->SetChanged(true);
    pointSizes->SetChanged(true);
}

void Flare::WriteQuad(const Node& camera)
{
    // The corners are world positions: with size 2 each half-diagonal has length 1, so opposite
    // corners lie 2 apart.
    CameraCard(camera.GetWorldRight(), camera.GetWorldUp())
        .WriteCorners(GetWorldPosition(), size, static_cast<Vector3Buffer*>(vertices.Get())->GetElements());
    for (int32_t i = 0; i < QuadVertexCount; ++i)
        colors->GetElements()[i] = color;
    vertices->SetChanged(true);
    colors->SetChanged(true);
}

// --- drawing -----------------------------------------------------------------------------

void Flare::Draw(Renderer& renderer)
{
    // Whether the buffers fit is left to DrawSorted, which draws nothing when they do not.
    if (!effect || !effect->IsEnabled() || !vertices)
        return;
    if (effect->blended) {
        renderer.AddSortedGeometry(this);
        return;
    }
    renderer.AddOpaqueGeometry(this);
}

int32_t Flare::GetDrawnPrimitiveCount() const
{
    const bool points = UsesPointSprites();
    if (!BuffersFit(points))
        return 0;
    return points ? 1 : QuadVertexCount / 3;
}

void Flare::DrawSorted(Renderer& renderer)
{
    // A count of 0 or more makes DrawPasses call renderer.Draw with it instead of drawing the
    // whole current geometry.
    if (const int32_t numPrimitives = GetDrawnPrimitiveCount(); numPrimitives > 0)
        DrawPasses(renderer, numPrimitives);
}

// --- streaming ---------------------------------------------------------------------------

int Flare::Save(Stream& stream)
{
    if (GeometryNode::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    stream.WriteColor(color);
    if (stream.WriteFloat(size) != 0) {
        LogError("Невозможно сохранить данные флара. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int Flare::Load(Stream& stream)
{
    if (GeometryNode::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    stream.ReadColor(color);
    float loadedSize = 0.0f;
    if (stream.ReadFloat(loadedSize) != 0) {
        LogError("Невозможно загрузить данные флара. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    // The geometry node's load has already refitted the bound with the old size; SetSize sanitizes
    // the stored value and refits the bound with it.
    SetSize(loadedSize);
    return StatusOk;
}

} // namespace Vorn
