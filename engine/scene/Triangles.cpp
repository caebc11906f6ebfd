/*
 * Builds per-vertex normals and tangents for a triangle list. Each triangle's contribution is
 * added into a zero-filled buffer, and the sums are normalised at the end. ValidTriangle rejects
 * corners outside the vertex or texture-coordinate range, MakeZeroBuffer makes the output, and
 * NormalizeAll finishes it. The new buffer replaces the node's old one before the sums begin.
 */
#include "engine/scene/Triangles.h"

#include <cstring>

#include "engine/core/Log.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(Triangles, GeometryNode, "Vorn.Triangles")

namespace {

// A triangle referring to a vertex that does not exist is skipped: index data comes from
// files and must not make the loops read or write outside the buffers.
bool ValidTriangle(const int32_t* corner, int32_t numVertices)
{
    for (int32_t k = 0; k < 3; ++k)
        if (corner[k] < 0 || corner[k] >= numVertices)
            return false;
    return true;
}

// Components per element of a texture coordinate buffer that has u and v, else 0.
int32_t UvStride(const Buffer& buffer)
{
    // The tests run in this order and the first match wins. Only the first two floats of each
    // element, u and v, are read.
    if (buffer.IsKindOf(Vector2Buffer::TYPE))
        return 2;
    if (buffer.IsKindOf(Vector3Buffer::TYPE))
        return 3;
    if (buffer.IsKindOf(Vector4Buffer::TYPE))
        return 4;
    return 0;
}

void NormalizeAll(Vector3Buffer& buffer)
{
    Vector3* elements = buffer.GetElements();
    for (int32_t i = 0; i < buffer.GetCount(); ++i)
        elements[i].Normalize();
}

// A zero-filled buffer with one element per vertex, marked changed; null when memory ran out.
Vector3Buffer* MakeZeroBuffer(int32_t numVertices)
{
    Vector3Buffer* buffer = new (std::nothrow) Vector3Buffer(numVertices);
    if (!buffer)
        return nullptr;
    // A failed element allocation shows as null elements in a non-empty buffer. The buffer object
    // is then deleted rather than returned half made.
    if (numVertices > 0 && !buffer->GetElements()) {
        delete buffer;
        return nullptr;
    }
    // The zero fill is needed because the loops below only add into these elements.
    for (int32_t i = 0; i < numVertices; ++i)
        buffer->GetElements()[i] = Vector3();
    buffer->SetChanged(true);
    return buffer;
}

} // namespace

void Triangles::UpdateModelNormals()
{
    Vector3Buffer* positions = GetPositions();
    if (!indices || !positions)
        return;
    const int32_t numVertices = positions->GetCount();
    Vector3Buffer* made = MakeZeroBuffer(numVertices);
    if (!made) {
        LogError("Недостаточно памяти для создания буффера нормалей. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return;
    }
    normals = made;
    const Vector3* v = positions->GetElements();
    Vector3* n = made->GetElements();
    const int32_t* index = indices->GetElements();
    const int32_t numIndices = indices->GetCount();
    // One or two trailing indices that do not form a whole triangle are ignored. Example: seven
    // indices give triangles at 0 and 3.
    for (int32_t i = 0; i + 2 < numIndices; i += 3) {
        const int32_t* corner = index + i;
        if (!ValidTriangle(corner, numVertices))
            continue;
        // The cross product's length is twice the triangle's area, which gives the area weighting.
        // Its direction follows the winding order of corners 0, 1, 2.
        const Vector3 face = (v[corner[1]] - v[corner[0]]).Cross(v[corner[2]] - v[corner[0]]);
        for (int32_t k = 0; k < 3; ++k)
            n[corner[k]] += face;
    }
    NormalizeAll(*made);
}

void Triangles::UpdateModelTangents(int32_t textureCoordinateSet)
{
    Vector3Buffer* positions = GetPositions();
    Buffer* uvs = GetTextureCoordinates(textureCoordinateSet);
    if (!indices || !positions || !uvs)
        return;
    const int32_t stride = UvStride(*uvs);
    if (stride == 0)
        return;
    const int32_t numVertices = positions->GetCount();
    Vector3Buffer* made = MakeZeroBuffer(numVertices);
    if (!made) {
        LogError("Недостаточно памяти для создания буффера тангенсов. ID[%d] Имя[%s]", GetID(), GetName().GetBuffer());
        return;
    }
    tangents = made;
    const Vector3* p = positions->GetElements();
    const float* uv = static_cast<const float*>(uvs->GetData());
    const int32_t numUvs = uvs->GetCount();
    Vector3* t = made->GetElements();
    const int32_t* index = indices->GetElements();
    // Integer division drops trailing indices, just as the normal loop does.
    const int32_t numTriangles = indices->GetCount() / 3;
    for (int32_t triangle = 0; triangle < numTriangles; ++triangle) {
        const int32_t* corner = index + 3 * triangle;
        // Both counts are checked, so every corner indexes the positions and the texture
        // coordinates within range.
        if (!ValidTriangle(corner, numVertices) || !ValidTriangle(corner, numUvs))
            continue;
        // Element k starts at float stride·k. Example: with a Vector3 buffer, corner 5 reads
        // floats 15 and 16.
        const float* uv0 = uv + stride * corner[0];
        const float* uv1 = uv + stride * corner[1];
        const float* uv2 = uv + stride * corner[2];
        const float du1 = uv1[0] - uv0[0], dv1 = uv1[1] - uv0[1];
        const float du2 = uv2[0] - uv0[0], dv2 = uv2[1] - uv0[1];
        const float determinant = du1 * dv2 - du2 * dv1;
        // No direction of growing u exists on a degenerate mapping.
        if (determinant == 0.0f)
            continue;
        const Vector3 e1 = p[corner[1]] - p[corner[0]];
        const Vector3 e2 = p[corner[2]] - p[corner[0]];
        // This solves e1 = du1·T + dv1·B and e2 = du2·T + dv2·B for T. Example: uv (0,0), (1,0),
        // (0,1) give a determinant of 1 and a tangent equal to e1.
        const Vector3 tangent = (e1 * dv2 - e2 * dv1) * (1.0f / determinant);
        for (int32_t k = 0; k < 3; ++k)
            t[corner[k]] += tangent;
    }
    // Normalising only after every triangle is summed lets larger triangles pull the result
    // further.
    NormalizeAll(*made);
}

} // namespace Vorn
