// Pieces of vertex program text that the geometry effects share, as string literals to
// splice into their programs. Included only by the files that define program tables.
#pragma once

// Register use of the plain programs: c0-c3 world x view x projection, c4-c7 world x view
// (its third column, c6, gives the view depth), c8 the colour, c9 (fog density, fog
// exponent, sway amplitude, sway speed); c12 and c13 hold the constants below.
//
// Fog factor = 1 / e^((density * depth)^exponent): the first lit raises density * depth
// to the exponent and answers 0 when that product is not positive, so nothing at or
// behind the eye is fogged; the second raises e to the result; rcp inverts it.
#define VORN_FOG_CONSTANTS                                                                                             \
    "def c12, 0.6, 2.71828, 0, 0\n"                                                                                    \
    "def c13, 0, 0.5, 1, 0\n"
#define VORN_FOG_FROM(position) VORN_FOG_USING(position, "c9", "c13.z", "c12.y")
// The same with the registers named: `factors` holds (density, exponent) in x and y,
// `positive` is any component above 0 and `e` the component holding 2.71828.
#define VORN_FOG_USING(position, factors, positive, e)                                                                 \
    "dp4 r8.x, " position ", c6\n"                                                                                     \
    "mul r8.xy, r8.x, " factors ".x\n"                                                                                 \
    "mov r8.w, " factors ".y\n"                                                                                        \
    "lit r9, r8\n"                                                                                                     \
    "mov r10.x, " positive "\n"                                                                                        \
    "mov r10.y, " e "\n"                                                                                               \
    "mov r10.w, r9.z\n"                                                                                                \
    "lit r11, r10\n"                                                                                                   \
    "rcp oFog, r11.z\n"

// Sway: the position becomes (x + a sin(0.5077 x + s t - 0.421 z) y, y,
// z + a cos(1.31415 s t + 0.3 y - 0.6 z) y, 1) with (a, s, t) in c10, so that the bottom of
// a plant (y = 0) stays put. vs_1_1 has no sine: both angles become fractions of a turn,
// the sine as the cosine a quarter turn earlier, each reduced to f in [-0.5, 0.5) around
// the nearest whole turn, and cos(2 pi f) is a polynomial in f squared (within 0.001).
// The result lands in r5; every instruction reads at most one constant register.
#define VORN_SWAY_CONSTANTS                                                                                            \
    "def c11, 0.50770003, 0.421, 1.31415, 0.30000001\n"                                                                \
    "def c14, 0.25, -9, 0.75, 0.15915494\n"                                                                            \
    "def c15, 24.980804, -24.980804, -60.145809, 60.145809\n"                                                          \
    "def c16, 85.453789, -85.453789, -64.939354, 64.939354\n"                                                          \
    "def c17, 19.739208, -19.739208, -1, 1\n"
#define VORN_SWAY VORN_SWAY_USING("c10", "c11", "c12", "c13", "c14", "c15", "c16", "c17")
// The same with the registers named: `wind` (amplitude, speed, time), `factors` the four
// factors of c11 above, `depthFactor` 0.6 in x, `halves` (0, 0.5, 1, 0), then the four
// registers of the expansion's constants, c14 to c17 above.
#define VORN_SWAY_USING(wind, factors, depthFactor, halves, turn, terms1, terms2, terms3)                               \
    "mov r0, " wind "\n"                                                                                               \
    "mul r0.w, r0.y, r0.z\n"                                                                                           \
    "mul r1.x, v0.x, " factors ".x\n"                                                                                  \
    "add r1.x, r1.x, r0.w\n"                                                                                           \
    "mad r1.x, -v0.z, " factors ".y, r1.x\n"                                                                           \
    "mul r1.y, r0.w, " factors ".z\n"                                                                                  \
    "mad r1.y, v0.y, " factors ".w, r1.y\n"                                                                            \
    "mad r1.y, -v0.z, " depthFactor ".x, r1.y\n"                                                                       \
    "mul r1.xy, r1, " turn ".w\n"                                                                                      \
    "add r1.x, r1.x, -" turn ".x\n"                                                                                    \
    "add r1.xy, r1, " halves ".y\n"                                                                                    \
    "frc r2.xy, r1\n"                                                                                                  \
    "add r2.xy, r2, -" halves ".y\n"                                                                                   \
    "mul r3.xy, r2, r2\n"                                                                                              \
    "mul r4.xy, r3, " terms1 ".y\n"                                                                                    \
    "add r4.xy, r4, " terms1 ".w\n"                                                                                    \
    "mad r4.xy, r4, r3, " terms2 ".y\n"                                                                                \
    "mad r4.xy, r4, r3, " terms2 ".w\n"                                                                                \
    "mad r4.xy, r4, r3, " terms3 ".y\n"                                                                                \
    "mad r4.xy, r4, r3, " terms3 ".w\n"                                                                                \
    "mul r4.xy, r4, r0.x\n"                                                                                            \
    "mul r4.xy, r4, v0.y\n"                                                                                            \
    "add r5.x, v0.x, r4.x\n"                                                                                           \
    "mov r5.y, v0.y\n"                                                                                                 \
    "add r5.z, v0.z, r4.y\n"                                                                                           \
    "mov r5.w, " halves ".z\n"
