/*
 * Implements the shared codec base and the helpers the concrete codecs use. A codec matches a file
 * by comparing its extension with its own list. FileCodec's default Save only creates an empty
 * archive file. ImageCodec, a friend of Image, writes an image's fields directly: loaders decode
 * everything first and then call SetPicture. Savers build a whole block and hand it to
 * WriteWholeFile.
 */
#include "engine/resources/Codec.h"

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

// The module pointer starts empty until the loader calls SetModule; the concrete constructor fills
// the extension list.
Codec::Codec(const String& codecName) : Named(codecName), module(), extensions(1, 1) {}

int Codec::Accepts(const VirtualFile* file) const
{
    if (!file) {
        LogWarning("Указатель на файл равен 0 при проверке кодеком [%s].", name.GetBuffer());
        return StatusMissing;
    }
    const String extension = file->GetExtension();
    // Linear scan with exact string equality, so each spelling of an extension needs its own
    // entry; the first match ends the search.
    for (int32_t i = 0; i < extensions.GetCount(); ++i)
        if (extensions[i] == extension)
            return StatusOk;
    return StatusFailed;
}

int Codec::AddExtension(const String& extension)
{
    // A zero result from Append means the entry was added.
    return extensions.Append(extension) == 0 ? StatusOk : StatusNoMemory;
}

int FileCodec::Save(VirtualFile* archive, VirtualDirectory* directory)
{
    if (!archive || !directory)
        return StatusFailed;
    // Opening in write mode and closing at once leaves the archive empty; the directory's contents
    // are never written.
    if (archive->Open(VirtualFile::WriteMode) != 0)
        return StatusFailed;
    return archive->Close() == 0 ? StatusOk : StatusFailed;
}

void ImageCodec::SetWidth(Image* image, int32_t width)
{
    image->width = width;
}

void ImageCodec::SetHeight(Image* image, int32_t height)
{
    image->height = height;
}

void ImageCodec::SetFormat(Image* image, int32_t format)
{
    image->format = format;
}

void ImageCodec::SetDepth(VolumeImage* image, int32_t depth)
{
    image->depth = depth;
}

void ImageCodec::SetData(Image* image, uint8_t* data)
{
    // The old buffer is freed only when it differs from the new one, so handing the image its own
    // buffer again does not free the memory it keeps.
    if (image->data != data)
        delete[] image->data;
    image->data = data;
}

void ImageCodec::SetPicture(Image* image, int32_t width, int32_t height, int32_t format, uint8_t* data)
{
    SetWidth(image, width);
    SetHeight(image, height);
    SetFormat(image, format);
    SetData(image, data);
    // A volume given one picture gets depth 1 here; callers with more slices must call SetDepth
    // afterwards.
    if (image->IsKindOf(VolumeImage::TYPE))
        SetDepth(static_cast<VolumeImage*>(image), 1);
}

int ImageCodec::WriteWholeFile(VirtualFile* file, const uint8_t* block, int32_t size)
{
    if (file->Open(VirtualFile::WriteMode) != 0)
        return StatusFailed;
    int status = file->Write(block, size) == 0 ? StatusOk : StatusFailed;
    // Close is tried even after a failed write so the file is not left open, and a failing close
    // turns a successful write into StatusFailed.
    if (file->Close() != 0)
        status = StatusFailed;
    return status;
}

} // namespace Vorn
