// Particles drawn as copies of a template node: for each live particle the template is
// placed at the particle's position, scaled by its size and, when its geometry effect is
// a ColorEffect, tinted with its colour; its own world rotation stays. The template is
// drawn at once for every particle, so no renderer queue keeps it for later in the wrong
// place: geometry through its passes (culled per particle), any other node through its
// OnDraw with the renderer's opaque list drawn after each. A system whose template blends
// waits in the sorted list and draws all its copies there. Afterwards the template's
// world transform, bound and colour are as they were. The template keeps its own place
// in the scene, if it has one; particle systems inside a template draw nothing while it
// stands in for particles, so templates cannot multiply each other's copies.
#pragma once

#include "engine/core/Pointer.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Node.h"

namespace Vorn {

class NodeParticleSystem : public ParticleSystem {
    VORN_DECLARE_CLASS(NodeParticleSystem)
public:
    explicit NodeParticleSystem(const String& nodeName = String());

    // Streaming, after ParticleSystem's part: the template reference.
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    // ParticleSystem's search, then the template's.
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // Nothing without a template or live particles; see the header note.
    void Draw(Renderer& renderer) override;
    // The copies of a blended template, from the sorted list.
    void DrawSorted(Renderer& renderer) override;

    void SetTemplate(Node* node) { templateNode = node; }
    Node* GetTemplate() const { return templateNode.Get(); }

protected:
    // The template's reach at this size, from its model bound (geometry) or world bound.
    float ParticleReach(float size) const override;

private:
    void DrawCopies(Renderer& renderer);

    Pointer<Node> templateNode; // null: nothing is drawn
};

VORN_REGISTER_CLASS(NodeParticleSystem)

} // namespace Vorn
