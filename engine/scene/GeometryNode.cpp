/*
 * Holds the drawable data of a scene node (buffers for vertices, point sizes, colours, normals,
 * tangents, texture coordinates and indices, plus a model-space bound and an effect) and carries
 * it between the scene, the renderer and a stream. Every buffer setter asks the attached effect to
 * refresh its passes. Draw checks the indices against the vertices, copying only whole in-range
 * primitives into a new buffer and caching what was checked, then queues the node as sorted or
 * opaque according to the effect's blending; DrawPasses applies each pass and draws. Save and Load
 * stream the effect, the buffers and the bound's type code in one fixed order.
 */
#include "engine/scene/GeometryNode.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Pass.h"
#include "engine/render/Renderer.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(GeometryNode, Node, "Vorn.GeometryNode")

GeometryNode::GeometryNode(const String& nodeName) : Node(nodeName), modelBound(CreateBoundingVolume(BoundSphere))
{
    // A null bound is only logged; the bound updates below all skip a missing one.
    if (!modelBound)
        LogError("Недостаточно памяти для создания окружающего объёма.");
}

GeometryNode::~GeometryNode()
{
    // The effect outlives this node when something else holds it; it must not point back.
    if (effect && effect->GetOwner() == this)
        effect->SetOwner(nullptr);
}

Vector3Buffer* GeometryNode::GetPositions() const
{
    Buffer* buffer = vertices.Get();
    // Vertices of another buffer type give null, so position-based work such as fitting the model
    // bound skips them.
    return buffer && buffer->IsKindOf(Vector3Buffer::TYPE) ? static_cast<Vector3Buffer*>(buffer) : nullptr;
}

Buffer* GeometryNode::GetTextureCoordinates(int32_t set) const
{
    // Sets outside 0 to TextureCoordinateSetCount - 1 give null rather than reading past the
    // array.
    return set >= 0 && set < TextureCoordinateSetCount ? textureCoordinates[set].Get() : nullptr;
}

// --- setters -----------------------------------------------------------------------------

void GeometryNode::SetVertices(Buffer* buffer)
{
    vertices = buffer;
    // Resetting the cached count makes the next CheckIndices scan the indices against the new
    // vertices.
    checkedIndexCount = -1;
    // Tangents belong to the old vertices, so they are dropped and must be set again.
    tangents = nullptr;
    if (effect)
        effect->RefreshPasses();
}

void GeometryNode::SetPointSizes(FloatBuffer* buffer)
{
    pointSizes = buffer;
    if (effect)
        effect->RefreshPasses();
}

void GeometryNode::SetColors(ColorBuffer* buffer)
{
    colors = buffer;
    if (effect)
        effect->RefreshPasses();
}

void GeometryNode::SetNormals(Vector3Buffer* buffer)
{
    normals = buffer;
    if (effect)
        effect->RefreshPasses();
}

void GeometryNode::SetTangents(Vector3Buffer* buffer)
{
    tangents = buffer;
    if (effect)
        effect->RefreshPasses();
}

void GeometryNode::SetTextureCoordinates(int32_t set, Buffer* buffer)
{
    if (set < 0 || set >= TextureCoordinateSetCount)
        return;
    textureCoordinates[set] = buffer;
    if (effect)
        effect->RefreshPasses();
}

void GeometryNode::SetIndices(IntBuffer* buffer)
{
    indices = buffer;
    checkedIndexCount = -1;
    if (effect)
        effect->RefreshPasses();
}

void GeometryNode::SetEffect(GeometryNodeEffect* newEffect)
{
    // The old effect is detached only if it still names this node as its owner and is not the one
    // being set again.
    if (effect && effect != newEffect && effect->GetOwner() == this)
        effect->SetOwner(nullptr);
    effect = newEffect;
    if (newEffect)
        newEffect->SetOwner(this);
}

// --- update and drawing ----------------------------------------------------------------

void GeometryNode::UpdateWorldData(double elapsedSeconds)
{
    Node::UpdateWorldData(elapsedSeconds);
    // The effect updates after the world transform, so it sees this frame's world data.
    if (effect)
        effect->Update(elapsedSeconds);
}

void GeometryNode::UpdateWorldBound()
{
    // The world bound is the model bound carried by the world transform, recomputed only when
    // worldBoundUpdate is set and both volumes exist.
    if (worldBoundUpdate && modelBound && worldBound)
        modelBound->TransformBy(worldBound.Get(), worldTransform);
}

void GeometryNode::UpdateModelBound()
{
    // Fits the bound to the positions only; a node without a Vector3Buffer of vertices keeps its
    // bound as it was.
    if (Vector3Buffer* positions = GetPositions())
        if (modelBound)
            modelBound->ComputeFromData(positions);
}

void GeometryNode::UpdateModelState(bool updateNormals, bool updateTangents)
{
    // The bound first, then normals, then tangents of texture-coordinate set 0, each of the last
    // two only when asked for.
    UpdateModelBound();
    if (updateNormals)
        UpdateModelNormals();
    if (updateTangents)
        UpdateModelTangents(0);
}

void GeometryNode::Draw(Renderer& renderer)
{
    if (!effect || !effect->IsEnabled())
        return;
    // Runs before queuing, so the queued geometry has had its indices checked against its
    // vertices; the cache makes repeat calls a comparison.
    CheckIndices();
    if (effect->blended) {
        renderer.AddSortedGeometry(this);
        return;
    }
    renderer.AddOpaqueGeometry(this);
}

void GeometryNode::DrawSorted(Renderer& renderer)
{
    DrawPasses(renderer, -1);
}

void GeometryNode::DrawPasses(Renderer& renderer, int32_t primitiveCount)
{
    if (!effect)
        return;
    renderer.SetCurrentGeometry(this);
    Array<Light*>& lights = renderer.GetEnabledLights();
    // The count is asked again before each pass: applying one may change it.
    for (int32_t pass = 0; pass < effect->GetPassCount(); ++pass) {
        // Passes that answer anything but PassDraw are skipped and draw nothing.
        if (effect->ApplyPass(pass, renderer) != PassDraw)
            continue;
        // The -1 from DrawSorted draws the whole current geometry; a count, as Flare passes, draws
        // that many primitives.
        if (primitiveCount < 0)
            renderer.DrawCurrentGeometry();
        else
            renderer.Draw(primitiveCount);
        // Every light in the renderer's enabled list is removed and disabled, last first, after
        // each draw, so the next pass starts with none.
        while (lights.GetCount() > 0) {
            lights.RemoveAt(lights.GetCount() - 1);
            renderer.DisableLight();
        }
    }
}

// Gives how many indices each primitive takes and how many a strip shares: a triangle list takes 3
// each with none shared, a triangle strip 1 each with 2 shared.
IndexGrouping GroupingOf(int32_t primitiveType)
{
    switch (primitiveType) {
    case PrimitiveLines:
        return { 2, 0 };
    case PrimitiveTriangles:
        return { 3, 0 };
    case PrimitiveLineStrip:
        return { 1, 1 };
    case PrimitiveTriangleStrip:
        return { 1, 2 };
    default: // points, and codes no device draws
        return { 1, 0 };
    }
}

int32_t IndexGrouping::PrimitivesOf(int32_t numIndices) const
{
    // Nine triangle-list indices give 9 / 3 - 0 = 3; a five-index triangle strip gives 5 - 2 = 3;
    // one line-strip index gives 0, and anything negative is clamped to 0.
    const int32_t count = numIndices / perPrimitive - shared;
    return count > 0 ? count : 0;
}

namespace {

bool Inside(int32_t index, int32_t numVertices)
{
    return index >= 0 && index < numVertices;
}

// The primitives whose indices all lie inside the vertices, in order: of a strip, those
// before its first bad index. Copies their indices to `target` when one is given and
// answers how many there are; a short last group of a list is never kept.
int32_t KeepInside(const int32_t* values, int32_t numIndices, int32_t numVertices, const IndexGrouping& grouping,
                   int32_t* target)
{
    // A strip is cut at its first bad index, because dropping one from the middle would shift the
    // vertices of every later primitive.
    if (grouping.IsStrip()) {
        int32_t kept = 0;
        for (; kept < numIndices && Inside(values[kept], numVertices); ++kept)
            if (target)
                target[kept] = values[kept];
        return kept;
    }
    const int32_t per = grouping.perPrimitive;
    int32_t kept = 0;
    // Triangles over 4 vertices with indices 0,1,2, 1,5,3, 2,3,0, 7: the first and third groups
    // are kept, the 5 drops the second, and the lone 7 is a short group, so 6 indices remain.
    for (int32_t first = 0; first + per <= numIndices; first += per) {
        bool whole = true;
        for (int32_t i = first; i < first + per; ++i)
            whole = whole && Inside(values[i], numVertices);
        // kept advances only while copying, so it is both the count and the next write position in
        // target.
        for (int32_t i = first; whole && i < first + per; ++i, ++kept)
            if (target)
                target[kept] = values[i];
    }
    return kept;
}

} // namespace

void GeometryNode::CheckIndices()
{
    IntBuffer* buffer = indices.Get();
    if (!buffer || !vertices)
        return;
    const int32_t numVertices = vertices->GetCount();
    const int32_t numIndices = buffer->GetCount();
    // The same buffer with the same index and vertex counts has already been checked, so the scan
    // is skipped.
    if (buffer == checkedIndices && numIndices == checkedIndexCount && numVertices == checkedVertexCount)
        return;
    const int32_t* values = buffer->GetElements();
    bool sound = true;
    // This first pass only looks for a bad index; when every index is inside, the buffer is kept
    // in place with no copy.
    for (int32_t i = 0; i < numIndices && sound; ++i)
        sound = Inside(values[i], numVertices);
    if (!sound) {
        const IndexGrouping grouping = GroupingOf(GetPrimitiveType());
        const int32_t numKept = KeepInside(values, numIndices, numVertices, grouping, nullptr);
        // The warning counts whole primitives: for the triangle example, PrimitivesOf(10) = 3
        // minus PrimitivesOf(6) = 2 gives 1 dropped.
        LogWarning("Индексы вне буфера вершин [%d]: отброшено примитивов [%d]. ID[%d] Имя[%s]", numVertices,
                   grouping.PrimitivesOf(numIndices) - grouping.PrimitivesOf(numKept), GetID(),
                   GetName().GetBuffer());
        IntBuffer* checked = new (std::nothrow) IntBuffer(numKept);
        // With nothing kept, an empty buffer is enough, since KeepInside then writes no element;
        // otherwise its elements must exist.
        if (checked && (numKept == 0 || checked->GetElements())) {
            KeepInside(values, numIndices, numVertices, grouping, checked->GetElements());
            checked->SetName(buffer->GetName());
        } else {
            delete checked;
            checked = nullptr;
            LogError("Недостаточно памяти для проверенных индексов. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        }
        SetIndices(checked); // without indices the node is not drawn
        buffer = checked;
    }
    // The cache is filled only after SetIndices, which resets checkedIndexCount; the reverse order
    // would force a fresh scan on every draw.
    checkedIndices = buffer;
    checkedIndexCount = buffer ? buffer->GetCount() : -1;
    checkedVertexCount = numVertices;
}

// --- search ------------------------------------------------------------------------------

// What the searches visit after Node's part, in their order. The colour buffer is not
// among them.
int32_t GeometryNode::GetSearchedObjects(Object* (&owned)[SearchedObjectCount]) const
{
    int32_t count = 0;
    // Seven slots plus one per texture-coordinate set are filled; SearchedObjectCount must be at
    // least that.
    owned[count++] = effect.Get();
    owned[count++] = vertices.Get();
    owned[count++] = pointSizes.Get();
    owned[count++] = normals.Get();
    owned[count++] = tangents.Get();
    for (const Pointer<Buffer>& set : textureCoordinates)
        owned[count++] = set.Get();
    owned[count++] = indices.Get();
    owned[count++] = modelBound.Get();
    return count;
}

Object* GeometryNode::GetObjectByName(const String& wanted)
{
    // Node's own search goes first and its match wins; then the owned objects are searched in
    // GetSearchedObjects order, skipping null slots.
    if (Object* found = Node::GetObjectByName(wanted))
        return found;
    Object* owned[SearchedObjectCount];
    const int32_t count = GetSearchedObjects(owned);
    for (int32_t i = 0; i < count; ++i)
        if (owned[i])
            if (Object* found = owned[i]->GetObjectByName(wanted))
                return found;
    return nullptr;
}

void GeometryNode::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    Node::CollectObjectsByType(type, found);
    Object* owned[SearchedObjectCount];
    const int32_t count = GetSearchedObjects(owned);
    for (int32_t i = 0; i < count; ++i)
        if (owned[i])
            owned[i]->CollectObjectsByType(type, found);
}

// --- streaming ---------------------------------------------------------------------------

int GeometryNode::Save(Stream& stream)
{
    const char* const name = GetName().GetBuffer();
    if (Node::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    struct Field {
        Object* object;
        const char* failure;
    };
    // Load reads in exactly this order, followed by the texture sets, the indices and the bound's
    // type code; the bound's shape itself is not saved.
    const Field fields[] = {
        { effect.Get(), "Невозможно сохранить эффект. Имя[%s] ID[%d]" },
        { vertices.Get(), "Невозможно сохранить вершины. Имя[%s] ID[%d]" },
        { pointSizes.Get(), "Невозможно сохранить размеры точек. Имя[%s] ID[%d]" },
        { colors.Get(), "Невозможно сохранить цвета вершин. Имя[%s] ID[%d]" },
        { normals.Get(), "Невозможно сохранить нормали. Имя[%s] ID[%d]" },
        { tangents.Get(), "Невозможно сохранить тангенты. Имя[%s] ID[%d]" },
    };
    for (const Field& field : fields) {
        if (stream.WriteObject(field.object) != 0) {
            LogError(field.failure, name, GetID());
            return StatusFailed;
        }
    }
    for (int32_t set = 0; set < TextureCoordinateSetCount; ++set) {
        if (stream.WriteObject(textureCoordinates[set].Get()) != 0) {
            LogError("Невозможно сохранить текстурные координаты. Имя[%s] ID[%d]", name, GetID());
            return StatusFailed;
        }
    }
    if (stream.WriteObject(indices.Get()) != 0) {
        LogError("Невозможно сохранить индексы. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    // Without a model bound the sphere's code is written, so a load still creates one.
    if (stream.WriteInt32(modelBound ? modelBound->GetBoundType() : BoundSphere) != 0) {
        LogError("Невозможно сохранить тип локального окружающего объёма. Имя[%s] ID[%d]", name, GetID());
        return StatusFailed;
    }
    return StatusOk;
}

namespace {

// Reads one owned reference of the expected type and hands it to its setter; false when
// the read failed (the caller names the field).
template <class T, class Setter>
bool ReadField(Stream& stream, Setter set)
{
    T* object = nullptr;
    if (stream.ReadOwnedObject(object) != 0)
        return false;
    set(object);
    return true;
}

} // namespace

int GeometryNode::Load(Stream& stream)
{
    if (Node::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    const char* const name = GetName().GetBuffer();
    // The effect is read first so that each buffer setter below refreshes the loaded effect's
    // passes.
    if (!ReadField<GeometryNodeEffect>(stream, [this](GeometryNodeEffect* e) { SetEffect(e); })) {
        LogError("Невозможно загрузить эффект. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    if (!ReadField<Buffer>(stream, [this](Buffer* b) { SetVertices(b); })) {
        LogError("Невозможно загрузить вершины. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    if (!ReadField<FloatBuffer>(stream, [this](FloatBuffer* b) { SetPointSizes(b); })) {
        LogError("Невозможно загрузить размеры точек. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    if (!ReadField<ColorBuffer>(stream, [this](ColorBuffer* b) { SetColors(b); })) {
        LogError("Невозможно загрузить цвета. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    if (!ReadField<Vector3Buffer>(stream, [this](Vector3Buffer* b) { SetNormals(b); })) {
        LogError("Невозможно загрузить нормали. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    if (!ReadField<Vector3Buffer>(stream, [this](Vector3Buffer* b) { SetTangents(b); })) {
        LogError("Невозможно загрузить тангенты. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    for (int32_t set = 0; set < TextureCoordinateSetCount; ++set) {
        if (!ReadField<Buffer>(stream, [this, set](Buffer* b) { SetTextureCoordinates(set, b); })) {
            LogError("Невозможно загрузить текстурные координаты. ID[%d] Имя[%s]", GetID(), name);
            return StatusFailed;
        }
    }
    if (!ReadField<IntBuffer>(stream, [this](IntBuffer* b) { SetIndices(b); })) {
        LogError("Невозможно загрузить индексы. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    int32_t boundType = 0;
    if (stream.ReadInt32(boundType) != 0) {
        LogError("Невозможно загрузить тип лоакльного окружающего объёма. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    // Any code gives a sphere; it replaces the volume made by the constructor.
    modelBound = CreateBoundingVolume(boundType);
    if (!modelBound) {
        LogError("Недостаточно памяти для создания локального окружающего объёма. ID[%d] Имя[%s]", GetID(), name);
        return StatusFailed;
    }
    // The bound's shape is recomputed from the loaded vertices through the virtual
    // UpdateModelBound, which a subclass such as Flare overrides.
    UpdateModelBound();
    // Checking at load trims bad indices and fills the cache before the first draw.
    CheckIndices();
    return StatusOk;
}

} // namespace Vorn
