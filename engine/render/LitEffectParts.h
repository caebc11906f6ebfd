// What the lit effects share: the light as their programs see it, the base of their
// shader passes with the register layouts they write, the fixed-function lit pass and the
// lightmap pass that follows it on the lightmapped surfaces, and a technique that asks the
// device for programs, texture stages and lights.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/render/GeometryShaderPass.h"
#include "engine/render/LightHolder.h"
#include "engine/render/Technique.h"

namespace Vorn {

class Buffer;
class GeometryNode;
class Texture;
class Object;
class Stream;
class LightmapTextureEffect;
class TextureEffect;

// The light as the programs use it: every light counts as directional, shining along its
// node's direction. `towards` is the unit vector towards the light in the geometry's
// model space (w = 0). Without a light the colours are 0 and the vector (0, 0, 1, 1), so
// that the surface shows the emissive colour alone.
struct LightTerms {
    Color ambient{ 0.0f, 0.0f, 0.0f, 0.0f };
    Color diffuse{ 0.0f, 0.0f, 0.0f, 0.0f };
    Color specular{ 0.0f, 0.0f, 0.0f, 0.0f };
    float towards[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
};
LightTerms LightTermsFor(const Light* light, const GeometryNode& geometry);

// A lit effect's record after its first base's part, whose result `firstBaseStatus`
// is: a failure there is logged with the effect's name and ID; then the holder's part, the
// light's link, whose failure the holder logs and then the effect with its own name and
// ID. StatusOk or StatusFailed.
int SaveLightAfterFirstBase(int firstBaseStatus, Stream& stream, const Object& effect, LightHolder& holder);
int LoadLightAfterFirstBase(int firstBaseStatus, Stream& stream, const Object& effect, LightHolder& holder);

// The geometry's tangents, made from the coordinate set first when it has none; null when
// they cannot be made (no indices or no such coordinates).
Buffer* TangentsOf(GeometryNode& geometry, int32_t coordinateSet);

class LitShaderPass : public GeometryShaderPass {
protected:
    LitShaderPass(TextureEffect* owner, LightHolder& holder, const ShaderProgramTables& programTables);

    // Level 1.x lights per vertex; from 2.0 per pixel. The constants follow the vertex
    // level; the programs are chosen per level, so a card whose levels differ in being 1.x
    // gets a vertex and a pixel program of different kinds.
    static bool LightsPerVertex(const Renderer& renderer);
    // The texture on stage 0 from its coordinate set, the indices, positions and normals.
    void BindTexturedSurface(Renderer& renderer, const GeometryNode& geometry) const;

    // Binds the programs and writes the per-vertex layout: c8-c11 the material's ambient,
    // diffuse, specular and emissive colours, c12 (power, ...), c13-c15 the light's
    // colours, c16 l, c17 the eye, c18 the fog factors, c19 the wind while it blows.
    int ApplyPerVertexLight(Renderer& renderer, const LightTerms& terms, bool withWind = true);
    // Binds the programs and writes c8 the eye, c9 the fog factors, c10 the wind.
    int ApplyEyeAndFog(Renderer& renderer, bool withWind = true);
    // Binds the programs and writes c8 the eye, c9 l, c10 the fog factors, c11 the wind.
    int ApplyEyeLightAndFog(Renderer& renderer, const LightTerms& terms);
    // The plain per-pixel layout: c0 the light's specular, c1 the material's, c2 l, c3 zero,
    // c4 (power, ...), c5 and c6 the material's and the light's ambient, c7 and c8 their
    // diffuse colours, c9 the emissive colour.
    void SetPixelLight(Renderer& renderer, const LightTerms& terms) const;
    // The normal-map layout from register `first`: the material's and the light's ambient,
    // the material's and the light's diffuse, (0.5, 2, 0, 0), the light's and the material's
    // specular, (power, ...), the emissive colour.
    void SetBumpPixelLight(Renderer& renderer, const LightTerms& terms, int32_t first) const;

    TextureEffect& textured;
    LightHolder& holder;
};

// The first fixed-function pass of every lit effect: the texture on stage 0, modulated by
// the colour the pipeline lights the vertices with. It pushes the light (a null one too)
// on the renderer's stack and enables it; the geometry's draw loop pops and switches it
// off after the draw. The pipeline uses the light as it is (its own type, colours and
// attenuation). Without a light the surface shows its emissive colour alone, as through
// the programs: the pipeline lights the vertices with that colour, and a white texel
// stands in for the texture.
class LitFixedPass : public GeometryNodeEffectPass {
public:
    LitFixedPass(TextureEffect* owner, LightHolder& holder);
    int Apply() override;

private:
    // One white texel, made the first time a draw has no light.
    Texture* White();

    TextureEffect& textured;
    LightHolder& holder;
    Pointer<Texture> white;
};

// The second fixed-function pass of the lightmapped lit effects: the lightmap alone on
// stage 0, multiplied into the frame buffer (destination colour x source, nothing added)
// where the lit pass drew (depth equal).
class LitLightmapPass : public GeometryNodeEffectPass {
public:
    explicit LitLightmapPass(LightmapTextureEffect* owner);
    void Refresh() override;
    int Apply() override;

private:
    LightmapTextureEffect& lightmapped;
};

// A technique that validates when the device has at least `textures` texture stages and
// `lights` active lights and, for a shader technique, runs programs. Its passes are made
// by the functions given, in order, the first time it validates.
class LitTechnique : public Technique {
public:
    using MakePass = Pass* (*)(Effect& owner);
    struct Needs {
        bool programs;
        int32_t textures;
        int32_t lights;
    };
    LitTechnique(Effect* owner, const Needs& needs, MakePass first, MakePass second = nullptr);
    bool Validate() override;

private:
    Needs needs;
    MakePass makers[2];
};

} // namespace Vorn
