// The work of vorn-scene: loads scene files through the engine's own stream, prints their
// object tree and class counts, and saves them again. Every file goes through ReadScene and
// WriteScene exactly as the saver's scene codec does, so what the tool accepts the saver
// accepts. Text comes back in Windows-1251, the engine's code page (names and log lines);
// the program turns it into UTF-8 for the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Pointer.h"

namespace Vorn {

class Object;

namespace SceneTool {

// The engine's log lines of level warning and above, "LEVEL. text" as the log file has
// them; the per-object info trace of the stream is left out.
using LogLines = std::vector<std::string>;

// StatusOk; StatusFailed when the engine refuses the bytes (log says why); StatusMissing
// when they load as a null root object.
int LoadScene(const std::vector<uint8_t>& bytes, Pointer<Object>& root, LogLines& log);
// StatusOk, or StatusFailed when WriteScene fails (log says why).
int SaveScene(Object* root, std::vector<uint8_t>& bytes, LogLines& log);

// One object a line, two spaces of indent per depth: the type name, the name in double
// quotes, then key fields. Owned objects (controllers, effects, children, buffers, a
// texture's image, a track's animations and any its frames alone name, slot=frame) follow their owner one level deeper, and after
// them the value records kept inside the owner's record: a track's frames ("frame ...")
// and a tour's camera sets ("set ..."). Raw back references (parent, owner, controlled
// object, a controller's target) and what frames and sets refer to are printed as IDs
// only. An object owned twice (one buffer as positions and normals) is listed in full
// once and marked "shared" after that.
std::string Dump(Object& root);
// The type names of the classes Dump describes, one row each in its table: a row holds
// only what its class adds to its parent class, whose own row prints the rest. Every class
// the engine registers needs a row, even an empty one (its test checks that it has).
std::vector<std::string> DescribedClasses();
// "objects N", one "  TYPE N" line per class sorted by type name, "camera sets N". The
// objects are those a save of the scene writes as records, so classes this tool knows
// nothing about are counted too; camera sets are records inside the screensaver
// controllers, counted over all of them.
std::string Stats(Object& root);

// A small scene of every kind of node: nested scene nodes, a mesh with its buffers, a
// camera, an FPCamera and a light of each type; reference count 0, like a loaded object.
Object* MakeSampleScene();

// The command line: "dump FILE", "stats FILE", "roundtrip IN OUT", "sample OUT". Returns
// the exit status; what goes to standard output and to standard error is appended to out
// and err (Windows-1251).
int Run(int argc, const char* const* argv, std::string& out, std::string& err);

// Windows-1251 bytes to UTF-8.
std::string ToUtf8(const std::string& text);

} // namespace SceneTool
} // namespace Vorn
