/*
 * Draws a particle system by drawing one copy of a template node for each live particle. The
 * template is moved to the particle's position, scaled by its size and tinted with its colour for
 * that copy, then restored afterwards. A template whose geometry effect is blended is handed to
 * the renderer's sorted list, and DrawSorted draws it later. A shared counter stops any node
 * particle system from drawing while copies are being drawn, which prevents recursion through
 * templates. Search and streaming cover the template as well as the base system.
 */
#include "engine/particles/NodeParticleSystem.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GeometryNode.h"
#include "engine/scene/SphereBoundingVolume.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(NodeParticleSystem, ParticleSystem, "Vorn.NodeParticleSystem")

namespace {

// Node particle systems drawing copies right now, nested through their templates.
int32_t drawingCopies = 0;

GeometryNode* AsGeometry(Node* node)
{
    return node && node->IsKindOf(GeometryNode::TYPE) ? static_cast<GeometryNode*>(node) : nullptr;
}

// How far a sphere reaches from the point it is placed by: its radius plus its centre's
// distance from that point.
float SphereReach(const BoundingVolume* bound, const Vector3& origin)
{
    // A bound that is not a sphere counts as reach 1, so the particle's size alone sets the reach.
    if (!bound || !bound->IsKindOf(SphereBoundingVolume::TYPE))
        return 1.0f;
    const auto* sphere = static_cast<const SphereBoundingVolume*>(bound);
    // The radius's absolute value is used. For example, radius 2 with its centre 5 from the origin
    // gives a reach of 7.
    return std::fabs(sphere->GetRadius()) + (sphere->GetCenter() - origin).Length();
}

// One copy of a geometry template, drawn now unless the camera culls it.
void DrawGeometryCopy(GeometryNode& geometry, Renderer& renderer)
{
    const GeometryNodeEffect* look = geometry.GetEffect();
    if (!look || !look->IsEnabled())
        return;
    if (Camera* camera = renderer.GetCamera()) {
        // Cull can leave planeState changed; putting it back stops a copy's test from affecting
        // how later objects are culled.
        const int32_t savedPlanes = camera->planeState;
        const bool culled = geometry.GetWorldBound() && camera->Cull(*geometry.GetWorldBound());
        camera->planeState = savedPlanes;
        if (culled)
            return;
    }
    geometry.CheckIndices();
    geometry.DrawSorted(renderer);
}

} // namespace

NodeParticleSystem::NodeParticleSystem(const String& nodeName) : ParticleSystem(nodeName) {}

float NodeParticleSystem::ParticleReach(float size) const
{
    Node* shape = templateNode.Get();
    if (!shape)
        return std::fabs(size);
    // Copies are placed by scaling model space, so the model bound is measured from the local
    // origin. For example, size 2 with a unit sphere at the origin gives a reach of 2.
    if (GeometryNode* geometry = AsGeometry(shape))
        return std::fabs(size) * SphereReach(geometry->GetModelBound(), Vector3());
    // Other nodes use the world bound measured from the node's own translation.
    return std::fabs(size) * SphereReach(shape->GetWorldBound(), shape->worldTransform.translation);
}

void NodeParticleSystem::Draw(Renderer& renderer)
{
    // A nonzero count means some system is already drawing copies, so a system reached through a
    // template draws nothing.
    if (!templateNode || !GetLiveParticles() || drawingCopies > 0)
        return;
    const GeometryNode* geometry = AsGeometry(templateNode.Get());
    const GeometryNodeEffect* look = geometry ? geometry->GetEffect() : nullptr;
    // Blended copies must be drawn in the sorted pass, so the whole system is queued once as
    // sorted geometry.
    if (look && look->IsEnabled() && look->blended) {
        renderer.AddSortedGeometry(this);
        return;
    }
    DrawCopies(renderer);
}

void NodeParticleSystem::DrawSorted(Renderer& renderer)
{
    // The same recursion guard applies when the renderer calls back from the sorted list.
    if (templateNode && drawingCopies == 0)
        DrawCopies(renderer);
}

void NodeParticleSystem::DrawCopies(Renderer& renderer)
{
    Node& shape = *templateNode;
    GeometryNode* geometry = AsGeometry(&shape);
    GeometryNodeEffect* look = geometry ? geometry->GetEffect() : nullptr;
    ColorEffect* tint = look && look->IsKindOf(ColorEffect::TYPE) ? static_cast<ColorEffect*>(look) : nullptr;
    const Color savedColor = tint ? tint->color : Color();
    // Each copy overwrites the template's colour and transform, so both are saved here and
    // restored after the loop.
    const Transform savedTransform = shape.worldTransform;
    ++drawingCopies;
    for (const Particle* p = GetLiveParticles(); p; p = p->next) {
        shape.worldTransform.translation = p->position;
        // The scale is uniform, set from the particle's size. Clearing isIdentity makes the
        // changed transform take effect.
        shape.worldTransform.scale = Vector3(p->size, p->size, p->size);
        shape.worldTransform.isIdentity = false;
        if (tint)
            tint->color = p->color;
        // The world bound is refreshed so that culling tests this copy's place.
        shape.UpdateWorldBound();
        if (geometry) {
            DrawGeometryCopy(*geometry, renderer);
        } else {
            shape.OnDraw(renderer);
            // Flushes what this copy queued while the template still stands at this particle,
            // before the next particle moves it.
            renderer.FlushOpaqueGeometry();
        }
    }
    --drawingCopies;
    if (tint)
        tint->color = savedColor;
    shape.worldTransform = savedTransform;
    // The bound is rebuilt after restoring, so the template's bound matches its own transform
    // again.
    shape.UpdateWorldBound();
}

// --- search and streaming ----------------------------------------------------------------

Object* NodeParticleSystem::GetObjectByName(const String& wanted)
{
    if (Object* found = ParticleSystem::GetObjectByName(wanted))
        return found;
    // The base system is searched first, and the template only when the base system does not find
    // the name.
    return templateNode ? templateNode->GetObjectByName(wanted) : nullptr;
}

void NodeParticleSystem::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    ParticleSystem::CollectObjectsByType(type, found);
    if (templateNode)
        templateNode->CollectObjectsByType(type, found);
}

int NodeParticleSystem::Save(Stream& stream)
{
    if (ParticleSystem::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", GetName().GetBuffer(), GetID());
        return StatusFailed;
    }
    // The template goes after the base data, matching the order Load reads.
    return stream.WriteObject(templateNode.Get()) != 0 ? StatusFailed : StatusOk;
}

int NodeParticleSystem::Load(Stream& stream)
{
    if (ParticleSystem::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    Node* loaded = nullptr;
    // A failed read leaves the current template in place.
    if (stream.ReadOwnedObject(loaded) != 0)
        return StatusFailed;
    templateNode = loaded;
    return StatusOk;
}

} // namespace Vorn
