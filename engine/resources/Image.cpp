/*
 * Implements Image and VolumeImage. It sizes and allocates pixel buffers within the IsSaneSize
 * limits and loads and saves pixels through the image codec that a file's extension selects. It
 * also serialises images into scene streams. SaveFields and LoadFields write and read the fields
 * in one order, with the volume's depth passed in by pointer so both classes share the code. A
 * file-backed image stores only its file name and on loading reloads its pixels through
 * FileManager and the codec. An image made in memory stores size and format and gets an unfilled
 * buffer back. VolumeImage multiplies the plane size by its depth for its buffer and its slice
 * offsets.
 */
#include "engine/resources/Image.h"

#include <initializer_list>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/resources/Codec.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(Image, Object, "Vorn.Image")
VORN_IMPLEMENT_CLASS(VolumeImage, Image, "Vorn.VolumeImage")

namespace {

// A format read from a scene file selects the device texture format; any other value
// would leave the renderer without one.
bool IsKnownFormat(int32_t format)
{
    // The range depends on the enum order: values 0 to 4 pass, PixelNone and PixelDepth included,
    // while 5 or -1 fails.
    return format >= PixelRgb && format <= PixelDepth;
}

} // namespace

int32_t Image::BytesPerPixel(int32_t pixelFormat)
{
    switch (pixelFormat) {
    case PixelRgb:
        return 3;
    case PixelRgba:
        return 4;
    case PixelAlpha:
        return 1;
    default:
        // PixelNone, PixelDepth and any other value give 0, which makes the plane size 0, so no
        // buffer is allocated.
        return 0;
    }
}

bool Image::IsSaneSize(int64_t imageWidth, int64_t imageHeight, int64_t sliceCount, int32_t pixelFormat)
{
    // Negative or oversized slice counts are refused too. 4096×4096 RGBA is 64 MiB and passes;
    // 8192×8192 RGBA is exactly 256 MiB and still passes; 65536×65536 RGBA is refused.
    for (int64_t side : { imageWidth, imageHeight, sliceCount })
        if (side < 0 || side > MaxDimension)
            return false;
    // Each factor is at most 2^16 and bytes per pixel at most 4: the product fits in 64 bits.
    return imageWidth * imageHeight * sliceCount * BytesPerPixel(pixelFormat) <= MaxDataSize;
}

Image::Image() : Object(String()), fileName(), width(0), height(0), format(PixelNone), data(nullptr) {}

Image::Image(const String& imageName, int32_t pixelFormat, int32_t imageWidth, int32_t imageHeight)
    : Object(imageName), fileName(), width(imageWidth), height(imageHeight), format(pixelFormat), data(nullptr)
{
    // On failure AllocateData has already left the image empty; the constructor only logs, so
    // callers must check the sides or GetData.
    if (AllocateData(1) != 0)
        LogError("Недостаточно памяти для создания изображения. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
}

Image::Image(VirtualFile* file, const String& imageName)
    : Object(imageName), fileName(), width(0), height(0), format(PixelNone), data(nullptr)
{
    if (file) {
        fileName = file->GetName();
        if (imageName.IsEmpty())
            SetName(file->GetName());
    }
    // A null file reaches LoadFromFile, which logs and returns StatusMissing; the status is
    // dropped and the image stays 0×0 with PixelNone.
    LoadFromFile(file);
}

Image::~Image()
{
    FreeData();
}

void Image::FreeData()
{
    delete[] data;
    data = nullptr;
}

int64_t Image::GetPlaneSize() const
{
    // A non-positive side gives 0 rather than a negative size.
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<int64_t>(width) * height * BytesPerPixel(format);
}

int32_t Image::GetDataSize() const
{
    const int64_t size = GetPlaneSize();
    // An oversized plane reports 0 instead of a truncated 32-bit count.
    return size <= MaxDataSize ? static_cast<int32_t>(size) : 0;
}

int Image::AllocateData(int32_t sliceCount)
{
    // The old buffer goes first, so even a failed call leaves no stale pixels.
    FreeData();
    if (!IsSaneSize(width, height, sliceCount, format)) {
        width = 0;
        height = 0;
        return StatusNoMemory;
    }
    const int64_t size = GetPlaneSize() * sliceCount;
    // A zero size, as for PixelNone or PixelDepth, succeeds with a null buffer and keeps the
    // sides, so a depth texture keeps its size.
    if (size == 0)
        return StatusOk;
    data = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!data) {
        width = 0;
        height = 0;
        return StatusNoMemory;
    }
    return StatusOk;
}

int Image::LoadFromFile(VirtualFile* file)
{
    if (!file) {
        LogWarning("Указатель на файл равен 0 при загрузке изображения [%s].", name.GetBuffer());
        return StatusMissing;
    }
    // An extension that belongs to a scene or archive codec counts as no codec at all.
    ImageCodec* codec = dynamic_cast<ImageCodec*>(CodecManager::FindCodecForFile(file));
    if (!codec) {
        LogWarning("Не найден кодек для файла при загрузке изображения [%s].", name.GetBuffer());
        return StatusMissing;
    }
    // The codec's own status is collapsed to StatusFailed.
    if (codec->Load(file, this) != 0) {
        LogError("Неудачна загрузка изображения [%s].", name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

int Image::SaveToFile(VirtualFile* file)
{
    if (!file) {
        LogWarning("Указатель на файл равен 0 при сохранении изображения [%s].", name.GetBuffer());
        return StatusMissing;
    }
    ImageCodec* codec = dynamic_cast<ImageCodec*>(CodecManager::FindCodecForFile(file));
    if (!codec) {
        LogWarning("Не найден кодек для файла при сохранении изображения [%s].", name.GetBuffer());
        return StatusMissing;
    }
    if (codec->Save(file, this) != 0) {
        LogError("Неудачно сохранение изображения [%s].", name.GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

// An image from a file is stored as the file's name alone: its pixels come back from
// the file when the scene loads. An image made in memory stores its size and format.
int Image::SaveFields(Stream& stream, const int32_t* depthField)
{
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteString(fileName) != 0) {
        LogError("Невозможно сохранить имя файла изображения. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    // A file-backed image writes nothing after the name; LoadFields makes the same decision from
    // the name it reads.
    if (!fileName.IsEmpty())
        return StatusOk;
    if (stream.WriteInt32(width) != 0) {
        LogError("Невозможно сохранить ширину изображения. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    // The depth sits between height and format, the same position LoadFields reads it from.
    if (stream.WriteInt32(height) != 0 || (depthField && stream.WriteInt32(*depthField) != 0)) {
        LogError("Невозможно сохранить высоту изображения. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteInt32(format) != 0) {
        LogError("Невозможно сохранить формат изображения. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

// An image made in memory gets a buffer of its size, not filled: its owner (a render
// target, a texture generator) writes the pixels.
int Image::LoadFields(Stream& stream, int32_t* depthField)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    String loadedFileName;
    if (stream.ReadString(loadedFileName) != 0) {
        LogError("Невозможно загрузить имя файла изображения. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // The name is kept even when the file below cannot be found or decoded.
    fileName = loadedFileName;
    if (!fileName.IsEmpty()) {
        // FindFile returns null when no mounted archive holds the path, which LoadFromFile reports
        // as StatusMissing, so archives must be mounted before the scene is loaded.
        if (LoadFromFile(FileManager::FindFile(fileName)) != 0) {
            LogError("Невозможно загрузить изображение из файла. ID[%d] Имя[%s] Файл[%s]", GetID(), name.GetBuffer(),
                     fileName.GetBuffer());
            return StatusFailed;
        }
        return StatusOk;
    }
    int32_t loadedWidth = 0;
    int32_t loadedHeight = 0;
    // A plain Image reads no depth, so the default of 1 gives AllocateData a single slice.
    int32_t loadedDepth = 1;
    int32_t loadedFormat = PixelNone;
    if (stream.ReadInt32(loadedWidth) != 0) {
        LogError("Невозможно загрузить ширину изображения. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    if (stream.ReadInt32(loadedHeight) != 0 || (depthField && stream.ReadInt32(loadedDepth) != 0)) {
        LogError("Невозможно загрузить высоту изображения. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // Width and height are not checked here; AllocateData's IsSaneSize refuses bad values and
    // zeroes the sides.
    if (stream.ReadInt32(loadedFormat) != 0 || !IsKnownFormat(loadedFormat)) {
        LogError("Невозможно загрузить формат изображения. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // The fields change only after every read has succeeded, so a truncated stream leaves the old
    // size and format.
    width = loadedWidth;
    height = loadedHeight;
    format = loadedFormat;
    if (depthField)
        *depthField = loadedDepth;
    if (AllocateData(loadedDepth) != 0) {
        // AllocateData has zeroed the sides; a zero depth keeps the volume consistently empty.
        if (depthField)
            *depthField = 0;
        LogError("Недостаточно памяти для создания изображения. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusNoMemory;
    }
    return StatusOk;
}

int Image::Save(Stream& stream)
{
    return SaveFields(stream, nullptr);
}

int Image::Load(Stream& stream)
{
    const int status = LoadFields(stream, nullptr);
    if (status == StatusOk)
        LogInfo("Изображение [%s] загружено.", name.GetBuffer());
    return status;
}

// --- VolumeImage ---------------------------------------------------------------------

VolumeImage::VolumeImage() : Image(), depth(0) {}

VolumeImage::VolumeImage(const String& imageName, int32_t pixelFormat, int32_t imageWidth, int32_t imageHeight,
                         int32_t sliceCount)
    : Image(), depth(sliceCount)
{
    SetName(imageName);
    width = imageWidth;
    height = imageHeight;
    format = pixelFormat;
    if (AllocateData(depth) != 0) {
        // The sides were zeroed by AllocateData, so a zero depth leaves a volume with no size and
        // no buffer.
        depth = 0;
        LogError("Недостаточно памяти для создания изображения. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
    }
}

int32_t VolumeImage::GetDataSize() const
{
    // A 256×256 RGBA volume of depth 6 gives 262,144 × 6 = 1,572,864 bytes; a non-positive depth
    // gives 0.
    const int64_t size = depth > 0 ? GetPlaneSize() * depth : 0;
    return size <= MaxDataSize ? static_cast<int32_t>(size) : 0;
}

uint8_t* VolumeImage::GetSlice(int32_t index) const
{
    if (!data || index < 0 || index >= depth)
        return nullptr;
    // With 256×256 RGBA slices of 262,144 bytes, slice 2 starts at byte 524,288.
    return data + GetPlaneSize() * index;
}

int VolumeImage::Save(Stream& stream)
{
    return SaveFields(stream, &depth);
}

// Unlike an Image, a volume logs no line of its own when it has loaded.
int VolumeImage::Load(Stream& stream)
{
    return LoadFields(stream, &depth);
}

} // namespace Vorn
