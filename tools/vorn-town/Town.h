// The scene the saver plays, built with the engine's own classes and written through the
// engine's own stream, with the pictures it needs drawn by code. Everything comes from
// fixed numbers and hashes, so every build writes the same bytes.
//
// For now the town is a small one: a street of timber houses on dusty ground under a dusk
// sky, a poster on the sheriff's wall, a clock tower whose hands show the local time, and
// two camera shots, one down the street and one around the tower.
#pragma once

namespace Vorn {

class Object;

namespace Town {

// Draws every picture of the scene into folder/Textures (created when missing) and
// returns the scene's root, whose textures refer to those files by name; null when a
// picture cannot be written.
Object* Build(const char* folder, const char** failedName);

// Builds the town and writes it to folder/Main.STR with its pictures. Status 0 or 1.
int Write(const char* folder, const char** failedName);

} // namespace Town

} // namespace Vorn
