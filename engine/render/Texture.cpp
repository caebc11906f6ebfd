/*
 * Streams, searches and replaces the images behind textures, with anonymous helpers for the steps
 * every image-holding class does the same way. Saving writes the BaseTexture part (the Object
 * part, then the level count) and then the image reference, and loading reads them back in that
 * order. Replacing an image resets the level count to 0 and drops the device texture, so the next
 * bind builds a new one. CompositeTexture keeps a split flag: asking for its image without marking
 * it changed rebuilds one Texture per depth slice while the flag is clear.
 */
#include "engine/render/Texture.h"

#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(BaseTexture, Object, "Vorn.BaseTexture")
VORN_IMPLEMENT_CLASS(Texture, BaseTexture, "Vorn.Texture")
VORN_IMPLEMENT_CLASS(CubeTexture, BaseTexture, "Vorn.CubeTexture")
VORN_IMPLEMENT_CLASS(VolumeTexture, BaseTexture, "Vorn.VolumeTexture")
VORN_IMPLEMENT_CLASS(CompositeTexture, VolumeTexture, "Vorn.CompositeTexture")

namespace {

// The part every image-holding texture saves after the BaseTexture part.
int SaveImageReference(BaseTexture& texture, Stream& stream, Image* image)
{
    // A qualified call is needed here: an unqualified Save would dispatch to the override that
    // called this helper and recurse.
    if (texture.BaseTexture::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", texture.GetName().GetBuffer(),
                 texture.GetID());
        return StatusFailed;
    }
    if (stream.WriteObject(image) != 0) {
        LogError("Невозможно сохранить изображение текстуры. Имя[%s] ID[%d]", texture.GetName().GetBuffer(),
                 texture.GetID());
        return StatusFailed;
    }
    return StatusOk;
}

template <class ImageType>
int LoadImageReference(BaseTexture& texture, Stream& stream, Pointer<ImageType>& image)
{
    if (texture.BaseTexture::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", texture.GetID());
        return StatusFailed;
    }
    ImageType* loaded = nullptr;
    // The image is read into a raw pointer of the exact image type and stored in the Pointer only
    // after the read succeeds, so a failed read leaves the previous image in place.
    if (stream.ReadOwnedObject(loaded) != 0) {
        LogError("Невозможно загрузить изображение текстуры. ID[%d] Имя[%s]", texture.GetID(),
                 texture.GetName().GetBuffer());
        return StatusFailed;
    }
    image = loaded;
    LogInfo("Текстура [%s] загружена.", texture.GetName().GetBuffer());
    return StatusOk;
}

Object* FindByName(Object& texture, Image* image, const String& wanted)
{
    // The qualified call keeps the override, which calls this helper, from being re-entered. The
    // texture's own Object part is searched before the image, and a null image ends the search
    // with null.
    if (Object* found = texture.Object::GetObjectByName(wanted))
        return found;
    return image ? image->GetObjectByName(wanted) : nullptr;
}

void CollectByType(Object& texture, Image* image, const Rtti& type, Array<Object*>& found)
{
    // Qualified for the same reason as in FindByName; the texture's own matches are collected
    // before the image's.
    texture.Object::CollectObjectsByType(type, found);
    if (image)
        image->CollectObjectsByType(type, found);
}

} // namespace

// --- BaseTexture ------------------------------------------------------------------------

BaseTexture::BaseTexture(const String& textureName, int32_t levels) : Object(textureName), levelCount(levels) {}

BaseTexture::~BaseTexture()
{
    ReleaseDeviceTexture();
}

void BaseTexture::ReleaseDeviceTexture()
{
    if (Renderer* renderer = RendererOf(*this))
        renderer->ReleaseTexture(this);
}

int BaseTexture::Save(Stream& stream)
{
    if (Object::Save(stream) != 0) {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    if (stream.WriteInt32(levelCount) != 0) {
        LogError("Невозможно сохранить количество мип-мэпов текстуры. Имя[%s] ID[%d]", name.GetBuffer(), GetID());
        return StatusFailed;
    }
    return StatusOk;
}

int BaseTexture::Load(Stream& stream)
{
    if (Object::Load(stream) != 0) {
        LogError("Невозможно загрузить родительские данные. ID[%d]", GetID());
        return StatusFailed;
    }
    if (stream.ReadInt32(levelCount) != 0) {
        LogError("Невозможно загрузить количество мип-мэпов текстуры. ID[%d] Имя[%s]", GetID(), name.GetBuffer());
        return StatusFailed;
    }
    // The count just read is overwritten, but it must still be read so that the stream stays at
    // the right place for whatever follows.
    levelCount = 0;
    return StatusOk;
}

void BaseTexture::Update(double elapsedSeconds)
{
    UpdateControllers(elapsedSeconds);
}

// --- Texture ----------------------------------------------------------------------------

Texture::Texture(const String& textureName, Image* textureImage, int32_t levels)
    : BaseTexture(textureName, levels), image(textureImage)
{
}

Texture::~Texture() = default;

void Texture::SetImage(Image* newImage)
{
    image = newImage;
    // After a bind, levelCount holds the old device texture's count, so it is reset for the new
    // image.
    levelCount = 0;
    ReleaseDeviceTexture();
}

int Texture::Save(Stream& stream) { return SaveImageReference(*this, stream, image.Get()); }
int Texture::Load(Stream& stream) { return LoadImageReference(*this, stream, image); }
Object* Texture::GetObjectByName(const String& wanted) { return FindByName(*this, image.Get(), wanted); }
void Texture::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    CollectByType(*this, image.Get(), type, found);
}

// --- CubeTexture ------------------------------------------------------------------------

CubeTexture::CubeTexture(const String& textureName, VolumeImage* faces, int32_t levels)
    : BaseTexture(textureName, levels), image(faces)
{
}

CubeTexture::~CubeTexture() = default;

void CubeTexture::SetImage(VolumeImage* newImage)
{
    image = newImage;
    levelCount = 0;
    ReleaseDeviceTexture();
}

int CubeTexture::Save(Stream& stream) { return SaveImageReference(*this, stream, image.Get()); }
int CubeTexture::Load(Stream& stream) { return LoadImageReference(*this, stream, image); }
Object* CubeTexture::GetObjectByName(const String& wanted) { return FindByName(*this, image.Get(), wanted); }
void CubeTexture::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    CollectByType(*this, image.Get(), type, found);
}

// --- VolumeTexture ----------------------------------------------------------------------

VolumeTexture::VolumeTexture(const String& textureName, VolumeImage* volume, int32_t levels)
    : BaseTexture(textureName, levels), image(volume)
{
}

VolumeTexture::~VolumeTexture() = default;

VolumeImage* VolumeTexture::GetImage(bool markChanged)
{
    // Only the flag is set here; unlike SetImage, the device texture is not released.
    if (markChanged)
        SetChanged(true);
    return image.Get();
}

void VolumeTexture::SetImage(VolumeImage* newImage)
{
    image = newImage;
    levelCount = 0;
    ReleaseDeviceTexture();
}

int VolumeTexture::Save(Stream& stream) { return SaveImageReference(*this, stream, image.Get()); }
int VolumeTexture::Load(Stream& stream) { return LoadImageReference(*this, stream, image); }
Object* VolumeTexture::GetObjectByName(const String& wanted) { return FindByName(*this, image.Get(), wanted); }
void VolumeTexture::CollectObjectsByType(const Rtti& type, Array<Object*>& found)
{
    CollectByType(*this, image.Get(), type, found);
}

// --- CompositeTexture -------------------------------------------------------------------

CompositeTexture::CompositeTexture(const String& textureName, VolumeImage* volume, int32_t levels)
    : VolumeTexture(textureName, volume, levels), split(false), slices(1, 1)
{
}

CompositeTexture::~CompositeTexture() = default;

VolumeImage* CompositeTexture::GetImage(bool markChanged)
{
    // Clearing split makes the next GetImage(false) split again once the caller has rewritten the
    // volume; the old slices stay in the array until then.
    if (markChanged) {
        split = false;
        SetChanged(true);
    } else if (!split) {
        Split();
    }
    return image.Get();
}

void CompositeTexture::SetImage(VolumeImage* newImage)
{
    // Cleared before the base replaces the image, so the next GetImage(false) rebuilds the slices
    // from the new image.
    split = false;
    VolumeTexture::SetImage(newImage);
}

void CompositeTexture::Split()
{
    // Each split starts from an empty array, so repeated splits do not pile up slice textures.
    slices.Clear();
    if (VolumeImage* volume = image.Get()) {
        const int32_t width = volume->GetWidth();
        const int32_t height = volume->GetHeight();
        const int32_t format = volume->GetFormat();
        // The product is computed in 64 bits: 65536 x 65536 x 4 bytes would overflow int32. A 256
        // x 256 slice at 4 bytes per pixel is 262144 bytes.
        const int64_t sliceSize = int64_t(width) * height * volume->GetBytesPerPixel();
        for (int32_t i = 0; i < volume->GetDepth(); ++i) {
            // Each depth index gets an image with the volume's format, width and height. A failed
            // allocation here or for the Texture below stops the loop, leaving fewer slices than
            // the depth, and split is still set afterwards.
            Image* slice = new (std::nothrow) Image(String(), format, width, height);
            if (!slice)
                break;
            // The slice is taken into a Pointer before the Texture is made, so it is held by a
            // Pointer on every path out of this iteration, including the break below.
            const Pointer<Image> holdSlice(slice);
            // The copy is skipped when either buffer is missing or the size is zero, leaving that
            // slice's pixels as the Image constructor made them.
            if (slice->GetData() && volume->GetData() && sliceSize > 0)
                std::memcpy(slice->GetData(), volume->GetSlice(i), size_t(sliceSize));
            Texture* texture = new (std::nothrow) Texture(String(), slice, 0);
            if (!texture)
                break;
            slices.Append(Pointer<Texture>(texture));
        }
    }
    split = true;
}

} // namespace Vorn
