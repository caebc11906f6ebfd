// Particles drawn as camera-facing textured squares through its own SpriteEffect, one a
// particle. On a renderer with point sprites each particle is one point (position, colour,
// size); otherwise a card of two triangles, six vertices turned to the current camera
// whose corners lie half the particle's size from its centre, with fixed texture
// coordinates. The buffers are sized for the
// pool and refilled from the live particles (newest first) every update; the layout
// follows the renderer's capability, and a draw never asks for more primitives than the
// buffers hold.
#pragma once

#include "engine/particles/ParticleSystem.h"

namespace Vorn {

class SpriteParticleSystem : public ParticleSystem {
    VORN_DECLARE_CLASS(SpriteParticleSystem)
public:
    explicit SpriteParticleSystem(const String& nodeName = String());

    // ParticleSystem's form, with the buffers that ResizeBuffers makes written as null
    // references: a load makes them again for the pool, so a full pool's megabytes of
    // vertices never go into the file. Buffers a file holds in those slots are read and
    // replaced.
    int Save(Stream& stream) override;

    // ParticleSystem's update, then the buffers refilled: with point sprites every live
    // particle, with cards only while the renderer has a camera (otherwise nothing is
    // drawn this frame). Buffers made for the other layout are made again first.
    void UpdateWorldData(double elapsedSeconds) override;
    // Nothing without an enabled effect, buffers or primitives; a blended effect queues
    // the system in the renderer's sorted list, otherwise it joins the opaque list.
    void Draw(Renderer& renderer) override;
    // Every pass that applies draws the filled primitives, not indexed.
    void DrawSorted(Renderer& renderer) override;
    // Points when the buffers hold points, else triangles.
    int32_t GetPrimitiveType() const override;
    // Drops the vertex, colour, point-size and first texture-coordinate buffers and,
    // for a pool above 0, makes them for the renderer's capability: maxParticles points,
    // or six vertices a particle with the card's texture coordinates filled in.
    void ResizeBuffers() override;

    // Primitives the last update filled.
    int32_t GetPrimitiveCount() const { return primitiveCount; }
    bool HasPointSpriteBuffers() const { return pointSpriteBuffers; }

private:
    // Particles the current buffers can hold in the layout they were made for.
    int32_t HeldParticles() const;
    void FillPoints(int32_t held);
    void FillCards(int32_t held, const Vector3& right, const Vector3& up);

    int32_t primitiveCount = 0;
    bool pointSpriteBuffers = false; // the buffers hold one point a particle
};

VORN_REGISTER_CLASS(SpriteParticleSystem)

} // namespace Vorn
