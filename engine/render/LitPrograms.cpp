/*
 * Builds the shader assembly texts shared by the lit effects as char arrays, each joined at
 * compile time from adjacent string literals and the macros above, so every instruction line must
 * end in \n. The vs_1_1 programs transform by c0-c3 and light each vertex, leaving ambient plus
 * diffuse in oD0 and highlight plus emissive in oD1 for LitPixelProgram or LitLightmapPixelProgram
 * to combine with the texture. The vs_2_0 per-pixel programs hand the model-space normal and eye
 * vector on for PerPixelProgram to light, and the normal-map programs hand on tangent-space eye
 * and light vectors and a self-shadow factor. Each ...Sway variant transforms and lights the
 * position the sway code leaves in r5 but takes fog from the unswayed v0. Register numbers are
 * fixed in the texts, so the caller must load constants in the layouts the header describes.
 */
#include "engine/render/LitPrograms.h"

#include "engine/render/EffectProgramText.h"

namespace Vorn {

namespace {

// The lit colours of the vs_1_1 programs once r0 holds (N.l, the highlight's cosine, -,
// -): lit gives d clamped at 0 and max(0, cosine)^power where d > 0, else 0. oD0 = ambient
// + diffuse x d, oD1 = specular x the highlight + emissive, so the pixel program gives
// texture x oD0 + oD1. One constant register an instruction, as vs_1_1 wants.
#define VORN_LIT_COLOURS                                                                                               \
    "mov r0.w, c12.x\n"                                                                                                \
    "lit r2, r0\n"                                                                                                     \
    "mov r3, c9\n"                                                                                                     \
    "mul r3, r3, c14\n"                                                                                                \
    "mul r3, r3, r2.y\n"                                                                                               \
    "mov r4, c8\n"                                                                                                     \
    "mad oD0, r4, c13, r3\n"                                                                                           \
    "mov r3, c10\n"                                                                                                    \
    "mul r3, r3, c15\n"                                                                                                \
    "mov r4, c11\n"                                                                                                    \
    "mad oD1, r3, r2.z, r4\n"

// Per-vertex lighting from the model-space position `position` and the normal v3 with the
// half vector h = normalize(normalize(eye - p) + l) for the highlight.
#define VORN_LIGHT_VERTEX(position)                                                                                    \
    "dp3 r0.x, v3, c16\n"                                                                                              \
    "add r1.xyz, c17, -" position "\n"                                                                                 \
    "dp3 r1.w, r1, r1\n"                                                                                               \
    "rsq r1.w, r1.w\n"                                                                                                 \
    "mad r1.xyz, r1, r1.w, c16\n"                                                                                      \
    "dp3 r1.w, r1, r1\n"                                                                                               \
    "rsq r1.w, r1.w\n"                                                                                                 \
    "mul r1.xyz, r1, r1.w\n"                                                                                           \
    "dp3 r0.y, v3, r1\n" VORN_LIT_COLOURS

// The same with the light reflected about the normal, r = 2 (N.l) N - l, against the unit
// vector to the eye for the highlight; `two` is a constant component holding 2.
#define VORN_LIGHT_VERTEX_REFLECTED(position, two)                                                                     \
    "dp3 r0.x, v3, c16\n"                                                                                              \
    "add r1.xyz, c17, -" position "\n"                                                                                 \
    "dp3 r1.w, r1, r1\n"                                                                                               \
    "rsq r1.w, r1.w\n"                                                                                                 \
    "mul r1.xyz, r1, r1.w\n"                                                                                           \
    "mul r2.x, r0.x, " two "\n"                                                                                        \
    "mul r3.xyz, v3, r2.x\n"                                                                                           \
    "add r3.xyz, r3, -c16\n"                                                                                           \
    "dp3 r0.y, r3, r1\n" VORN_LIT_COLOURS

// The sway of the vs_1_1 lit programs: the wind in c19, the factors in c20, (0.6, ...) in
// c21 and the expansion's constants from c22.
#define VORN_LIT_SWAY_CONSTANTS                                                                                        \
    "def c20, 0.50770003, 0.421, 1.31415, 0.30000001\n"                                                                \
    "def c22, 0, 0.5, 1, 0\n"                                                                                          \
    "def c23, 0.25, -9, 0.75, 0.15915494\n"                                                                            \
    "def c24, 24.980804, -24.980804, -60.145809, 60.145809\n"                                                          \
    "def c25, 85.453789, -85.453789, -64.939354, 64.939354\n"                                                          \
    "def c26, 19.739208, -19.739208, -1, 1\n"
// Binds the shared sway expansion to the vs_1_1 lit layout: c19 the wind, c20 and c22 to c26 from
// VORN_LIT_SWAY_CONSTANTS, and c21, which that macro does not define, so every program using
// VORN_LIT_SWAY must def c21 itself with 0.6 in x, as the three lit sway programs below do. Its
// result is read from r5 by the following m4x4 and by the lighting; the lighting macros use only
// r0 to r4 as scratch and never write r5, so the swayed position is still there when the eye
// vector is formed.
#define VORN_LIT_SWAY VORN_SWAY_USING("c19", "c20", "c21", "c22", "c23", "c24", "c25", "c26")

// The tangent frame of the normal-mapped vertex programs (vs_2_0): T the tangent input, N
// = v3, B = T x N; the eye vector E = c8 - position and the light vector c9 go out in
// that frame, and the self-shadow factor min(1, 8 max(0, N.l)), which fades the light out
// as the surface turns from it, in `shadowOut`.x. `zero`, `eighth` and `one` are constant
// components holding 0, 0.125 and 1. Uses r6 and r7.
#define VORN_TANGENT_FRAME(position, tangent, eyeOut, lightOut, shadowOut, zero, eighth, one)                          \
    "crs r6.xyz, " tangent ", v3\n"                                                                                    \
    "add r7.xyz, c8, -" position "\n"                                                                                  \
    "dp3 " eyeOut ".x, " tangent ", r7\n"                                                                              \
    "dp3 " eyeOut ".y, r6, r7\n"                                                                                       \
    "dp3 " eyeOut ".z, v3, r7\n"                                                                                       \
    "dp3 " lightOut ".x, " tangent ", c9\n"                                                                            \
    "dp3 " lightOut ".y, r6, c9\n"                                                                                     \
    "dp3 " lightOut ".z, v3, c9\n"                                                                                     \
    "dp3 r7.x, v3, c9\n"                                                                                               \
    "max r7.x, r7.x, " zero "\n"                                                                                       \
    "rcp r7.y, " eighth "\n"                                                                                           \
    "mul r7.x, r7.x, r7.y\n"                                                                                           \
    "min " shadowOut ".x, r7.x, " one "\n"

} // namespace

const char LitVertexProgram[] = "vs_1_1\n"
                                "def c19, 0, 2.71828, 0, 0\n"
                                "dcl_position v0\n"
                                "dcl_normal v3\n"
                                "dcl_texcoord0 v7\n"
                                "m4x4 oPos, v0, c0\n"
                                "mov oT0.xy, v7\n" VORN_LIGHT_VERTEX("v0") VORN_FOG_USING("v0", "c18", "c19.y", "c19.y");

// The wind in c19 and the sway's constants from c20; the eye vector from the swayed
// position, the fog from the unswayed one.
const char LitSwayProgram[] = "vs_1_1\n"
                              "def c21, 0.6, 2.71828, 0, 0\n" VORN_LIT_SWAY_CONSTANTS "dcl_position v0\n"
                              "dcl_normal v3\n"
                              "dcl_texcoord0 v7\n" VORN_LIT_SWAY "m4x4 oPos, r5, c0\n"
                              "mov oT0.xy, v7\n" VORN_LIGHT_VERTEX("r5") VORN_FOG_USING("v0", "c18", "c22.z", "c21.y");

// The same as LitVertexProgram with the second coordinate set v8 copied to oT1, which is where
// LitLightmapPixelProgram's tex t1 samples; the lighting, fog and defined c19 are the same text as
// in the one-set program.
const char LitTwoSetVertexProgram[] = "vs_1_1\n"
                                      "def c19, 0, 2.71828, 0, 0\n"
                                      "dcl_position v0\n"
                                      "dcl_normal v3\n"
                                      "dcl_texcoord0 v7\n"
                                      "dcl_texcoord1 v8\n"
                                      "m4x4 oPos, v0, c0\n"
                                      "mov oT0.xy, v7\n"
                                      "mov oT1.xy, v8\n" VORN_LIGHT_VERTEX("v0")
                                          VORN_FOG_USING("v0", "c18", "c19.y", "c19.y");

// Two-set sway variant: c21 is defined here as (0.6, 2.71828, 0, 0) because VORN_LIT_SWAY reads
// the 0.6 from its x and the fog reuses c21.y. The swayed r5 drives oPos and the eye vector in the
// lighting, while v3 stays the unswayed normal and fog reads v0 with c22.z, which
// VORN_LIT_SWAY_CONSTANTS defines as 1.
const char LitTwoSetSwayProgram[] = "vs_1_1\n"
                                    "def c21, 0.6, 2.71828, 0, 0\n" VORN_LIT_SWAY_CONSTANTS "dcl_position v0\n"
                                    "dcl_normal v3\n"
                                    "dcl_texcoord0 v7\n"
                                    "dcl_texcoord1 v8\n" VORN_LIT_SWAY "m4x4 oPos, r5, c0\n"
                                    "mov oT0.xy, v7\n"
                                    "mov oT1.xy, v8\n" VORN_LIGHT_VERTEX("r5")
                                        VORN_FOG_USING("v0", "c18", "c22.z", "c21.y");

// Lights with the reflected light vector instead of the half vector, taking `two` from c19.y,
// which this program defines as 2. With N = (0, 0, 1) and l = (0.6, 0, 0.8): N.l = 0.8, r3 = 2 x
// 0.8 x N - l = (-0.6, 0, 0.8), and r0.y = r3 . (unit eye vector); r3 is not renormalised, so it
// is unit only while v3 and c16 are. The scratch r2.x and r3 are overwritten by VORN_LIT_COLOURS
// afterwards, which works because r0.y is stored before lit writes r2.
const char LitReflectedVertexProgram[] = "vs_1_1\n"
                                         "def c19, 0, 2, 2.71828, 0\n"
                                         "dcl_position v0\n"
                                         "dcl_normal v3\n"
                                         "dcl_texcoord0 v7\n"
                                         "dcl_texcoord1 v8\n"
                                         "m4x4 oPos, v0, c0\n"
                                         "mov oT0.xy, v7\n"
                                         "mov oT1.xy, v8\n" VORN_LIGHT_VERTEX_REFLECTED("v0", "c19.y")
                                             VORN_FOG_USING("v0", "c18", "c19.y", "c19.z");

// Reflected sway variant: c21 packs the 0.6 that VORN_LIT_SWAY reads in x, the `two` of the
// reflection in y and the fog's last constant in z, so its components must keep those places. The
// eye vector is formed from the swayed r5, while the normal v3 and the fog's position v0 stay
// unswayed.
const char LitReflectedSwayProgram[] = "vs_1_1\n"
                                       "def c21, 0.6, 2, 2.71828, 0\n" VORN_LIT_SWAY_CONSTANTS "dcl_position v0\n"
                                       "dcl_normal v3\n"
                                       "dcl_texcoord0 v7\n"
                                       "dcl_texcoord1 v8\n" VORN_LIT_SWAY "m4x4 oPos, r5, c0\n"
                                       "mov oT0.xy, v7\n"
                                       "mov oT1.xy, v8\n" VORN_LIGHT_VERTEX_REFLECTED("r5", "c21.y")
                                           VORN_FOG_USING("v0", "c18", "c22.z", "c21.z");

// v0 and v1 are the interpolated oD0 and oD1 of the vs_1_1 programs, so r0 = T x (ambient +
// diffuse x d) + specular x highlight + emissive, leaving highlight and emissive untinted by the
// texture. Alpha follows the same sum, T.a x oD0.a + oD1.a, so the alpha of the colour constants
// c8 to c11 and c13 to c15 reaches the output.
const char LitPixelProgram[] = "ps.1.1\n"
                               "tex t0\n"
                               "mad r0, t0, v0, v1\n";

// Uses t0 as the destination of the lit sum, which ps.1.1 allows once tex has read it, then
// multiplies by the lightmap sample t1 into the output r0, so the lightmap scales the highlight
// and emissive too: texel 0.5, v0 0.8, v1 0.1 and lightmap 0.5 give (0.5 x 0.8 + 0.1) x 0.5 =
// 0.25.
const char LitLightmapPixelProgram[] = "ps.1.1\n"
                                       "tex t0\n"
                                       "tex t1\n"
                                       "mad t0, t0, v0, v1\n"
                                       "mul r0, t0, t1\n";

// c8 the eye, c9 the fog and sway factors, c10 the wind.
const char PerPixelVertexProgram[] = "vs_2_0\n" VORN_FOG_CONSTANTS "dcl_position v0\n"
                                     "dcl_normal v3\n"
                                     "dcl_texcoord0 v7\n"
                                     "m4x4 oPos, v0, c0\n"
                                     "mov oT0.xy, v7\n"
                                     "mov oT1.xyz, v3\n"
                                     "add oT2.xyz, c8, -v0\n" VORN_FOG_FROM("v0");

// Per-pixel sway variant: the sway code leaves the moved position in r5, which drives oPos and the
// eye vector in oT2, while oT1 carries the unswayed normal v3 and fog is taken from v0. Both
// vectors are interpolated unnormalised; PerPixelProgram renormalises them with nrm before use.
const char PerPixelSwayProgram[] = "vs_2_0\n" VORN_FOG_CONSTANTS VORN_SWAY_CONSTANTS "dcl_position v0\n"
                                   "dcl_normal v3\n"
                                   "dcl_texcoord0 v7\n" VORN_SWAY "m4x4 oPos, r5, c0\n"
                                   "mov oT0.xy, v7\n"
                                   "mov oT1.xyz, v3\n"
                                   "add oT2.xyz, c8, -r5\n" VORN_FOG_FROM("v0");

// Passing v8 to oT1 moves the normal to oT2 and the eye vector to oT3, one place later than in
// PerPixelVertexProgram; PerPixelProgram reads them from t1 and t2, so a pixel program paired with
// this one has to read normal and eye from t2 and t3, as VORN_PIXEL_LIGHT_TERMS("t2", "t3") would.
const char PerPixelTwoSetVertexProgram[] = "vs_2_0\n" VORN_FOG_CONSTANTS "dcl_position v0\n"
                                           "dcl_normal v3\n"
                                           "dcl_texcoord0 v7\n"
                                           "dcl_texcoord1 v8\n"
                                           "m4x4 oPos, v0, c0\n"
                                           "mov oT0.xy, v7\n"
                                           "mov oT1.xy, v8\n"
                                           "mov oT2.xyz, v3\n"
                                           "add oT3.xyz, c8, -v0\n" VORN_FOG_FROM("v0");

// Same outputs as PerPixelTwoSetVertexProgram; only oPos and the eye vector in oT3 use the swayed
// r5, so the normal in oT2 and the fog still come from the unswayed v3 and v0.
const char PerPixelTwoSetSwayProgram[] = "vs_2_0\n" VORN_FOG_CONSTANTS VORN_SWAY_CONSTANTS "dcl_position v0\n"
                                         "dcl_normal v3\n"
                                         "dcl_texcoord0 v7\n"
                                         "dcl_texcoord1 v8\n" VORN_SWAY "m4x4 oPos, r5, c0\n"
                                         "mov oT0.xy, v7\n"
                                         "mov oT1.xy, v8\n"
                                         "mov oT2.xyz, v3\n"
                                         "add oT3.xyz, c8, -r5\n" VORN_FOG_FROM("v0");

// Colour = T x (ambient + diffuse x d) + specular x highlight + emissive, channel by channel.
const char PerPixelProgram[] = "ps_2_0\n"
                               "def c3, 0, 0, 0, 0\n"
                               "dcl t0.xy\n"
                               "dcl t1.xyz\n"
                               "dcl t2.xyz\n"
                               "dcl_2d s0\n"
                               "texld r0, t0, s0\n" VORN_PIXEL_LIGHT_TERMS("t1", "t2") "mad r7, r9, r6.x, r7\n"
                               "add r7, r7, c9\n"
                               "mov oC0, r7\n";

// c8 the eye, c9 the light vector, c10 the fog factors; the program defines c11.
const char NormalmapVertexProgram[] = "vs_2_0\n"
                                      "def c11, 0, 0.125, 1, 2.7182817\n"
                                      "dcl_position v0\n"
                                      "dcl_normal v3\n"
                                      "dcl_texcoord0 v7\n"
                                      "dcl_texcoord1 v8\n"
                                      "dcl_texcoord2 v9\n"
                                      "m4x4 oPos, v0, c0\n"
                                      "mov oT0.xy, v7\n"
                                      "mov oT1.xy, v8\n" VORN_TANGENT_FRAME("v0", "v9", "oT2", "oT3", "oT4", "c11.x",
                                                                            "c11.y", "c11.z")
                                          VORN_FOG_USING("v0", "c10", "c11.z", "c11.w");

// The wind in c11, the sway's factors in c12, (0.6, 0.125, e) in c13, its expansion from
// c14; the eye vector from the swayed position, the fog from the unswayed one.
const char NormalmapSwayProgram[] = "vs_2_0\n"
                                    "def c12, 0.50770003, 0.421, 1.31415, 0.30000001\n"
                                    "def c13, 0.6, 0.125, 2.71828, 0\n"
                                    "def c14, 0, 0.5, 1, 0\n"
                                    "def c15, 0.25, -9, 0.75, 0.15915494\n"
                                    "def c16, 24.980804, -24.980804, -60.145809, 60.145809\n"
                                    "def c17, 85.453789, -85.453789, -64.939354, 64.939354\n"
                                    "def c18, 19.739208, -19.739208, -1, 1\n"
                                    "dcl_position v0\n"
                                    "dcl_normal v3\n"
                                    "dcl_texcoord0 v7\n"
                                    "dcl_texcoord1 v8\n"
                                    "dcl_texcoord2 v9\n" VORN_SWAY_USING("c11", "c12", "c13", "c14", "c15", "c16",
                                                                         "c17", "c18") "m4x4 oPos, r5, c0\n"
                                    "mov oT0.xy, v7\n"
                                    "mov oT1.xy, v8\n" VORN_TANGENT_FRAME("r5", "v9", "oT2", "oT3", "oT4", "c14.x",
                                                                          "c13.y", "c14.z")
                                        VORN_FOG_USING("v0", "c10", "c14.z", "c13.z");

// The normal-mapped lightmapped surface: texture coordinates 0, 1 (the lightmap's) and 2
// (the normal map's) passed through, the tangent read as coordinates 3; the eye and light
// vectors in tangent space and the self-shadow factor in t3, t4 and t5.x. The registers
// are those of the programs above.
const char NormalmapLightmapVertexProgram[] = "vs_2_0\n"
                                              "def c11, 0, 0.125, 1, 2.7182817\n"
                                              "dcl_position v0\n"
                                              "dcl_normal v3\n"
                                              "dcl_texcoord0 v7\n"
                                              "dcl_texcoord1 v8\n"
                                              "dcl_texcoord2 v9\n"
                                              "dcl_texcoord3 v10\n"
                                              "m4x4 oPos, v0, c0\n"
                                              "mov oT0.xy, v7\n"
                                              "mov oT1.xy, v8\n"
                                              "mov oT2.xy, v9\n" VORN_TANGENT_FRAME("v0", "v10", "oT3", "oT4", "oT5",
                                                                                    "c11.x", "c11.y", "c11.z")
                                                  VORN_FOG_USING("v0", "c10", "c11.z", "c11.w");

// c12 to c18 are defined in the program, leaving c11 for the wind; VORN_SWAY_USING leaves the
// swayed position in r5, and VORN_TANGENT_FRAME writes only r6, r7 and its outputs, so r5 still
// holds it when the eye vector is formed. Its `eighth` is c13.y = 0.125, whose reciprocal 8 sets
// the self-shadow ramp: N.l = 0.05 gives oT5.x = min(1, 0.4) = 0.4, and any N.l of 0.125 or more
// gives 1. The tangent v10 and normal v3 are not swayed.
const char NormalmapLightmapSwayProgram[] = "vs_2_0\n"
                                            "def c12, 0.50770003, 0.421, 1.31415, 0.30000001\n"
                                            "def c13, 0.6, 0.125, 2.71828, 0\n"
                                            "def c14, 0, 0.5, 1, 0\n"
                                            "def c15, 0.25, -9, 0.75, 0.15915494\n"
                                            "def c16, 24.980804, -24.980804, -60.145809, 60.145809\n"
                                            "def c17, 85.453789, -85.453789, -64.939354, 64.939354\n"
                                            "def c18, 19.739208, -19.739208, -1, 1\n"
                                            "dcl_position v0\n"
                                            "dcl_normal v3\n"
                                            "dcl_texcoord0 v7\n"
                                            "dcl_texcoord1 v8\n"
                                            "dcl_texcoord2 v9\n"
                                            "dcl_texcoord3 v10\n" VORN_SWAY_USING("c11", "c12", "c13", "c14", "c15",
                                                                                  "c16", "c17", "c18") "m4x4 oPos, r5, c0\n"
                                            "mov oT0.xy, v7\n"
                                            "mov oT1.xy, v8\n"
                                            "mov oT2.xy, v9\n" VORN_TANGENT_FRAME("r5", "v10", "oT3", "oT4", "oT5",
                                                                                  "c14.x", "c13.y", "c14.z")
                                                VORN_FOG_USING("v0", "c10", "c14.z", "c13.z");

} // namespace Vorn
