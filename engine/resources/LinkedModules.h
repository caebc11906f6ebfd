// Registration of the modules a program links in. The program that links the back ends
// owns the table of its modules (the saver's names "DirectX9", tools and tests name
// "Null"); the engine only turns each row into a static module with the entry points
// "Initialize", "Shutdown" and "CreateCodec" or "CreateRenderer". Each row registers in a
// post-initialiser of its own, since the module manager exists only once the engine's
// initialisers have run; a row that fails to register fails Engine::Initialize.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/resources/BmpImageCodec.h"
#include "engine/resources/Codec.h"
#include "engine/resources/CubeImageCodec.h"
#include "engine/resources/JpgImageCodec.h"
#include "engine/resources/Rar2FileCodec.h"
#include "engine/resources/StrSceneCodec.h"
#include "engine/resources/TgaImageCodec.h"

namespace Vorn {

class Renderer;

// The same type as the renderer interface's CreateRendererFunction, named here so that
// the resources layer need not include the renderer.
using CreateRendererFunction = int (*)(Renderer** renderer);

struct LinkedModule {
    const char* name;
    CreateCodecFunction createCodec;       // null for a renderer module
    CreateRendererFunction createRenderer; // null for a codec module
};

// The codec modules of the resources layer, for the tables of programs that read files.
inline constexpr LinkedModule linkedCodecModules[] = {
    { "BMPImageCodec", &CreateCodecOf<BmpImageCodec>, nullptr },
    { "JPGImageCodec", &CreateCodecOf<JpgImageCodec>, nullptr },
    { "TGAImageCodec", &CreateCodecOf<TgaImageCodec>, nullptr },
    { "CUBEImageCodec", &CreateCodecOf<CubeImageCodec>, nullptr },
    { "STRSceneCodec", &CreateCodecOf<StrSceneCodec>, nullptr },
    { "RAR2FileCodec", &CreateCodecOf<Rar2FileCodec>, nullptr },
};

// Builds the row's static module and registers it: StatusOk, or StatusFailed when memory
// runs out or the manager refuses it.
int RegisterLinkedModule(const LinkedModule& linked);

namespace LinkedModuleRegistration {

template <const auto& table, size_t index>
int RegisterRow()
{
    return RegisterLinkedModule(table[index]);
}

template <const auto& table, size_t... indices>
void AddRows(std::index_sequence<indices...>)
{
    (Engine::AddPostInitializer(&RegisterRow<table, indices>), ...);
}

} // namespace LinkedModuleRegistration

// Adds one post-initialiser per row of the given tables, in order. Call it once per
// program from a static initialiser, for example
//     const bool registered = RegisterLinkedModules<rendererModules, linkedCodecModules>();
// The tables must be arrays of LinkedModule with static storage. Returns true.
template <const auto&... tables>
bool RegisterLinkedModules()
{
    (LinkedModuleRegistration::AddRows<tables>(std::make_index_sequence<std::size(tables)>()), ...);
    return true;
}

} // namespace Vorn
