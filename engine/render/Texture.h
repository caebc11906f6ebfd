// Texture objects join images to the renderer. A Texture wraps an Image and becomes a 2D
// device texture; a CubeTexture wraps a six-slice VolumeImage (faces +X, -X, +Y, -Y, +Z,
// -Z) and becomes a cube texture; a VolumeTexture wraps a VolumeImage for the generators
// that write into it; a CompositeTexture splits its VolumeImage into one Texture per
// slice. The renderer creates the device texture when the texture is first bound and
// rebuilds or refills it when the image is replaced or marked changed. The same Texture
// objects serve as render and depth targets.
#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Object.h"
#include "engine/core/Pointer.h"
#include "engine/resources/RendererResource.h"
#include "engine/resources/Image.h"

namespace Vorn {

class BaseTexture : public Object, public RendererResource {
    VORN_DECLARE_CLASS(BaseTexture)
public:
    explicit BaseTexture(const String& textureName = String(), int32_t levels = 0);
    // Asks the renderer holding the device texture, if any, to release it.
    ~BaseTexture() override;

    int Save(Stream& stream) override;
    // Every loaded texture asks for a full mip chain, whatever the file says.
    int Load(Stream& stream) override;

    // Advances the controllers attached to the texture.
    virtual void Update(double elapsedSeconds);

    int32_t GetLevelCount() const { return levelCount; }
    void SetLevelCount(int32_t levels) { levelCount = levels; }

protected:
    // Drops the device texture so that the next bind makes a new one.
    void ReleaseDeviceTexture();

    int32_t levelCount; // 0 asks for a full mip chain; the created texture's count after a bind
};

VORN_REGISTER_CLASS(BaseTexture)

class Texture : public BaseTexture {
    VORN_DECLARE_CLASS(Texture)
public:
    explicit Texture(const String& textureName = String(), Image* textureImage = nullptr, int32_t levels = 0);
    ~Texture() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    Image* GetImage() const { return image.Get(); }
    // Holds the new image, asks for a full mip chain and drops the device texture.
    void SetImage(Image* newImage);

private:
    Pointer<Image> image;
};

VORN_REGISTER_CLASS(Texture)

class CubeTexture : public BaseTexture {
    VORN_DECLARE_CLASS(CubeTexture)
public:
    explicit CubeTexture(const String& textureName = String(), VolumeImage* faces = nullptr, int32_t levels = 0);
    ~CubeTexture() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    VolumeImage* GetImage() const { return image.Get(); }
    void SetImage(VolumeImage* newImage);

private:
    Pointer<VolumeImage> image; // depth 6
};

VORN_REGISTER_CLASS(CubeTexture)

class VolumeTexture : public BaseTexture {
    VORN_DECLARE_CLASS(VolumeTexture)
public:
    explicit VolumeTexture(const String& textureName = String(), VolumeImage* volume = nullptr, int32_t levels = 0);
    ~VolumeTexture() override;

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    Object* GetObjectByName(const String& wanted) override;
    void CollectObjectsByType(const Rtti& type, Array<Object*>& found) override;

    // With markChanged, also sets the changed flag: the caller rewrites the pixels.
    virtual VolumeImage* GetImage(bool markChanged);
    virtual void SetImage(VolumeImage* newImage);

protected:
    Pointer<VolumeImage> image;
};

VORN_REGISTER_CLASS(VolumeTexture)

class CompositeTexture : public VolumeTexture {
    VORN_DECLARE_CLASS(CompositeTexture)
public:
    explicit CompositeTexture(const String& textureName = String(), VolumeImage* volume = nullptr,
                              int32_t levels = 0);
    ~CompositeTexture() override;

    // With markChanged: the slices no longer match the image (it is being rewritten).
    // Without: splits the image into slice textures first if they do not match it.
    VolumeImage* GetImage(bool markChanged) override;
    void SetImage(VolumeImage* newImage) override;

    int32_t GetSliceCount() const { return slices.GetCount(); }
    Texture* GetSlice(int32_t index) const { return slices[index].Get(); }
    bool IsSplit() const { return split; }

private:
    void Split();

    bool split; // the slice textures match the image
    Array<Pointer<Texture>> slices;
};

VORN_REGISTER_CLASS(CompositeTexture)

} // namespace Vorn
