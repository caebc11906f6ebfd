// The program texts that more than one of the lit effects draws with, defined once in
// LitPrograms.cpp; each effect's table refers to them by address.
//
// Level 1.x (vs_1_1) per-vertex layout: c0-c3 world x view x projection, c4-c7 world x
// view, c8-c11 the material's ambient, diffuse, specular and emissive colours, c12.x the
// specular power, c13-c15 the light's ambient, diffuse and specular colours, c16 the unit
// vector towards the light and c17 the eye, both in model space, c18 (fog density, fog
// exponent, sway amplitude, sway speed), c19 the wind while it blows.
//
// From 2.0, plain per-pixel layout: c8 the eye in model space, c9 the fog factors, c10 the
// wind; normal-map layout: c8 the eye, c9 the light vector, c10 the fog factors, c11 the
// wind.
#pragma once

namespace Vorn {

// Per vertex, half-vector highlight: texture coordinates 0 only, and with the second set
// passed through as texture coordinates 1.
extern const char LitVertexProgram[];
extern const char LitSwayProgram[];
extern const char LitTwoSetVertexProgram[];
extern const char LitTwoSetSwayProgram[];
// Per vertex with the highlight of the light reflected about the normal, both coordinate
// sets passed through (the lightmapped surface at level 1.x).
extern const char LitReflectedVertexProgram[];
extern const char LitReflectedSwayProgram[];
// texture x lit colour + highlight; the same times the lightmap.
extern const char LitPixelProgram[];
extern const char LitLightmapPixelProgram[];

// Per pixel: the model-space normal and the vector to the eye handed on, after texture
// coordinates 0 (PerPixel...) or 0 and 1 (PerPixelTwoSet...).
extern const char PerPixelVertexProgram[];
extern const char PerPixelSwayProgram[];
extern const char PerPixelTwoSetVertexProgram[];
extern const char PerPixelTwoSetSwayProgram[];
// The Blinn-Phong colour of the texture at t0 with the normal in t1 and the eye vector in t2.
extern const char PerPixelProgram[];

// Tangent space: texture coordinates 0 and 1 passed through, the tangent read as
// coordinates 2; the eye and light vectors in tangent space and the self-shadow factor
// handed on in t2, t3 and t4.x.
extern const char NormalmapVertexProgram[];
extern const char NormalmapSwayProgram[];
// The same beside a lightmap: coordinates 0, 1 and 2 passed through, the tangent read as
// coordinates 3, the vectors and the factor in t3, t4 and t5.x.
extern const char NormalmapLightmapVertexProgram[];
extern const char NormalmapLightmapSwayProgram[];

} // namespace Vorn

// The tangent-space lighting of the normal-mapped pixel programs (ps_2_0), leaving the
// colour in r8. `texel` holds the texture's sample, `bump` the normal map's (each
// component stored as (n + 1) / 2, read back as 2 (c - 0.5), not renormalised), `eye` and
// `light` the tangent-space vectors, `shadow` the self-shadow factor. The constants come
// in the normal-map layout from register `first`: the material's and the light's ambient,
// the material's and the light's diffuse, (0.5, 2, 0, 0), the light's and the material's
// specular, the specular power in x, the emissive colour. Uses r2 to r9.
#define VORN_BUMP_LIGHT(texel, bump, eye, light, shadow, materialAmbient, lightAmbient, materialDiffuse, lightDiffuse, \
                        halfTwo, lightSpecular, materialSpecular, power, emissive)                                     \
    "add r2.xyz, " bump ", -" halfTwo ".x\n"                                                                           \
    "mul r2.xyz, r2, " halfTwo ".y\n"                                                                                  \
    "nrm r3.xyz, " light "\n"                                                                                          \
    "nrm r4.xyz, " eye "\n"                                                                                            \
    "add r4.xyz, r4, r3\n"                                                                                             \
    "nrm r5.xyz, r4\n"                                                                                                 \
    "dp3 r6.x, r2, r3\n"                                                                                               \
    "dp3 r6.y, r2, r5\n"                                                                                               \
    "max r6.xy, r6, " halfTwo ".z\n"                                                                                   \
    "pow r7.x, r6.y, " power ".x\n"                                                                                    \
    "cmp r7.x, -r6.x, " halfTwo ".z, r7.x\n"                                                                           \
    "mov r8, " materialDiffuse "\n"                                                                                    \
    "mul r8, r8, " lightDiffuse "\n"                                                                                   \
    "mul r8, r8, " texel "\n"                                                                                          \
    "mul r8, r8, r6.x\n"                                                                                               \
    "mov r9, " materialSpecular "\n"                                                                                   \
    "mul r9, r9, " lightSpecular "\n"                                                                                  \
    "mad r8, r9, r7.x, r8\n"                                                                                           \
    "mul r8, r8, " shadow "\n"                                                                                         \
    "mov r9, " materialAmbient "\n"                                                                                    \
    "mul r9, r9, " lightAmbient "\n"                                                                                   \
    "mad r8, r9, " texel ", r8\n"                                                                                      \
    "add r8, r8, " emissive "\n"
// The layout from c0, as the normal-mapped members but parallax write it.
#define VORN_BUMP_LIGHT_FROM_C0(texel, bump, eye, light, shadow)                                                        \
    VORN_BUMP_LIGHT(texel, bump, eye, light, shadow, "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8")
#define VORN_BUMP_CONSTANTS_C4 "def c4, 0.5, 2, 0, 0\n"

// The per-pixel Blinn-Phong terms of the plain lit pixel programs (ps_2_0): with the
// texture's sample in r0, the normal in `normal` and the eye vector in `eye`, r5.x = d =
// max(0, n.l), r6.x the highlight max(0, n.h)^power where d > 0, else 0, r7 = T x
// (ambient + diffuse x d) and r9 the material's times the light's specular colour. c0 the
// light's specular, c1 the material's, c2 l, c3 zero (defined), c4.x the power, c5 and c6
// the ambient colours, c7 and c8 the diffuse ones, c9 the emissive one.
#define VORN_PIXEL_LIGHT_TERMS(normal, eye)                                                                            \
    "nrm r1.xyz, " normal "\n"                                                                                         \
    "nrm r2.xyz, " eye "\n"                                                                                            \
    "add r3.xyz, r2, c2\n"                                                                                             \
    "nrm r4.xyz, r3\n"                                                                                                 \
    "dp3 r5.x, r1, c2\n"                                                                                               \
    "dp3 r5.y, r1, r4\n"                                                                                               \
    "max r5.xy, r5, c3\n"                                                                                              \
    "pow r6.x, r5.y, c4.x\n"                                                                                           \
    "cmp r6.x, -r5.x, c3.x, r6.x\n"                                                                                    \
    "mov r7, c5\n"                                                                                                     \
    "mul r7, r7, c6\n"                                                                                                 \
    "mov r8, c7\n"                                                                                                     \
    "mul r8, r8, c8\n"                                                                                                 \
    "mad r7, r8, r5.x, r7\n"                                                                                           \
    "mul r7, r7, r0\n"                                                                                                 \
    "mov r9, c1\n"                                                                                                     \
    "mul r9, r9, c0\n"
