// A typeface that text could be drawn with, kept by name in the font manager. The class
// holds the place of its family only: the saver draws its clock and frame counter from
// digit pictures, so no font is made.
#pragma once

#include "engine/core/Object.h"

namespace Vorn {

class Font : public Object {
    VORN_DECLARE_CLASS(Font)
protected:
    explicit Font(const String& fontName = String());
};

VORN_REGISTER_CLASS(Font)

} // namespace Vorn
