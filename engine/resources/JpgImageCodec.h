// The image codec "JPGImageCodec" (extensions "JPG", "jpg", "Jpg", "JPEG", "jpeg",
// "Jpeg"), built on libjpeg. Grey pictures load as one-channel images, colour ones as
// RGB. Saving writes an RGB picture at quality 50; a one-channel image is written as grey
// RGB. libjpeg's fatal errors are logged at level warning as "%d %s" (message code, the
// message's unformatted text) and fail the load or save instead of ending the process.
#pragma once

#include "engine/resources/Codec.h"

namespace Vorn {

class JpgImageCodec : public ImageCodec {
public:
    // libjpeg writes through a new file of a unique name with this prefix in the user's
    // temporary folder; the file is removed on every path, once its bytes have been
    // copied to the target or the save has failed.
    static constexpr const char* TemporaryFilePrefix = "jpg";

    JpgImageCodec();

    // StatusOk; StatusFailed for a file that cannot be read, is no JPEG, has other than one
    // or three colour channels or claims more pixels than its length can justify;
    // StatusMissing for a null argument.
    int Load(VirtualFile* file, Image* image) override;
    // StatusOk; StatusFailed for an image without pixels or a file (target or temporary)
    // that cannot be written; StatusNoMemory; StatusMissing for a null argument or a format
    // other than RGB or 8-bit.
    int Save(VirtualFile* file, Image* image) override;
};

} // namespace Vorn
