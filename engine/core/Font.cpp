/*
 * Registers Font as an abstract class of Object; the constructor only passes the name on.
 */
#include "engine/core/Font.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(Font, Object, "Vorn.Font")

Font::Font(const String& fontName) : Object(fontName) {}

} // namespace Vorn
