// Pieces the effect tests share: a square to draw with, and which technique and shader pass
// an effect chose on the current renderer.
#pragma once

#include <cstdint>

#include "engine/core/Pointer.h"
#include "engine/render/Effect.h"
#include "engine/render/GeometryShaderPass.h"
#include "engine/render/Technique.h"
#include "engine/scene/Triangles.h"

namespace Vorn {

// A unit square in the xy plane from the origin, two triangles, with empty coordinates in
// sets 0 to coordinateSets - 1, drawn with the effect.
inline Pointer<Triangles> SquareWith(GeometryNodeEffect* effect, int32_t coordinateSets = 4)
{
    Pointer<Triangles> mesh = new Triangles(String("square"));
    Vector3Buffer* positions = new Vector3Buffer(4);
    const Vector3 corners[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
    for (int32_t i = 0; i < 4; ++i)
        positions->GetElements()[i] = corners[i];
    IntBuffer* indices = new IntBuffer(6);
    const int32_t order[] = { 0, 1, 2, 0, 2, 3 };
    for (int32_t i = 0; i < 6; ++i)
        indices->GetElements()[i] = order[i];
    mesh->SetVertices(positions);
    mesh->SetIndices(indices);
    for (int32_t set = 0; set < coordinateSets; ++set)
        mesh->SetTextureCoordinates(set, new Vector2Buffer(4));
    mesh->UpdateModelState(true, false);
    mesh->SetEffect(effect);
    return mesh;
}

// The index of the chosen technique in the effect's list, or -1 when none runs.
inline int32_t ChosenTechnique(Effect& effect)
{
    if (effect.GetPassCount() == 0)
        return -1;
    for (int32_t i = 0; i < effect.GetTechniqueCount(); ++i)
        if (effect.GetTechnique(i) == effect.GetCurrentTechnique())
            return i;
    return -1;
}

// The chosen technique's first pass when it is a shader pass, else null.
inline GeometryShaderPass* ShaderPassOf(Effect& effect)
{
    effect.GetPassCount();
    Technique* technique = effect.GetCurrentTechnique();
    return technique ? dynamic_cast<GeometryShaderPass*>(technique->GetPass(0)) : nullptr;
}

} // namespace Vorn
