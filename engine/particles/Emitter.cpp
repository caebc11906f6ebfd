/*
 * Implements the runtime type data of the abstract Emitter, with Object as its parent.
 */
#include "engine/particles/Emitter.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(Emitter, Object, "Vorn.Emitter")

} // namespace Vorn
