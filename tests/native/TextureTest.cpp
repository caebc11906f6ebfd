// Textures and shaders on the engine side: persistence, the rules that make the renderer
// drop a device texture or shader, and the composite texture's slices.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Stream.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/resources/Image.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

// Writes the object into a growable Stream, then reads it back from a ByteStream over those bytes.
// The result is null when the object read is not a T, because of the dynamic_cast. EXPECT is used
// instead of ASSERT because gtest's fatal asserts only work in functions returning void.
template <class T>
Pointer<T> RoundTrip(T& original)
{
    Stream out(0, 64);
    EXPECT_EQ(out.WriteObject(&original), 0);
    ByteStream in(WrittenBytes(out));
    Object* read = nullptr;
    EXPECT_EQ(in.ReadObject(read), 0);
    return Pointer<T>(dynamic_cast<T*>(read));
}

// Builds the line the recording renderer is expected to log for a release: the kind, a space, then
// the owner's ID, for example "texture 7".
std::string Released(const char* kind, const Object& owner)
{
    return std::string(kind) + " " + std::to_string(owner.GetID());
}

class TextureTest : public RecordingRendererTest {
protected:
    // Pretends that the current renderer made a device object for the owner.
    void Bind(RendererResource& owner)
    {
        // The fixture's own address is used as the handle. StoreDeviceObject receives the bytes of
        // this pointer (sizeof a pointer), not what it points to.
        const void* deviceObject = this;
        owner.StoreDeviceObject(&deviceObject, sizeof deviceObject, GetRenderer());
        // Clears the changed flag so that a later IsChanged() true can only come from the call
        // under test.
        owner.SetChanged(false);
    }
};

} // namespace

TEST_F(TextureTest, LoadedTextureAsksForAFullMipChainAndKeepsItsImage)
{
    Pointer<Image> image = new Image(String("sky"), PixelRgb, 4, 2);
    Pointer<Texture> texture = new Texture(String("Sky"), image.Get(), 3);
    LogCapture log;
    // The capture is created before the read, so the load message lands in it.
    Pointer<Texture> read = RoundTrip(*texture);
    ASSERT_NE(read, nullptr);
    // The texture was built with 3 levels, yet the loaded copy reports 0.
    EXPECT_EQ(read->GetLevelCount(), 0);
    ASSERT_NE(read->GetImage(), nullptr);
    EXPECT_EQ(read->GetImage()->GetWidth(), 4);
    EXPECT_EQ(read->GetImage()->GetHeight(), 2);
    EXPECT_TRUE(log.Contains("INFO. Текстура [Sky] загружена."));
    // The image is found through the texture.
    EXPECT_EQ(read->GetObjectByName(String("sky")), read->GetImage());
    Array<Object*> images(1, 1);
    read->CollectObjectsByType(Image::TYPE, images);
    EXPECT_EQ(images.GetCount(), 1);
}

TEST_F(TextureTest, TextureWithAMissingImageFileFailsToLoad)
{
    // An image record that names a file the file system does not hold.
    Pointer<Image> image = new Image();
    Stream imageRecord(0, 64);
    // Offset far from the image's own ID so the record carries an ID distinct from the objects
    // already made.
    imageRecord.WriteInt32(image->GetID() + 1000);
    imageRecord.WriteString(String("Vorn.Image"));
    imageRecord.WriteString(String("ghost")); // name
    imageRecord.WriteInt32(0);                // controllers
    imageRecord.WriteString(String("Textures/Ghost.tga"));

    Pointer<Texture> texture = new Texture(String("Haunted"));
    Stream out(0, 64);
    // Qualified so that only the base part is written; the image record is then appended by hand
    // right after it.
    ASSERT_EQ(texture->BaseTexture::Save(out), 0);
    std::vector<uint8_t> bytes = WrittenBytes(out);
    const std::vector<uint8_t> record = WrittenBytes(imageRecord);
    bytes.insert(bytes.end(), record.begin(), record.end());

    Pointer<Texture> read = new Texture();
    ByteStream in(bytes);
    LogCapture log;
    // Load reports the unreadable image by returning 1, and the texture is left with no image.
    EXPECT_EQ(read->Load(in), 1);
    char line[160];
    std::snprintf(line, sizeof line, "ERROR. Невозможно загрузить изображение текстуры. ID[%d] Имя[Haunted]", read->GetID());
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), line);
    EXPECT_EQ(read->GetImage(), nullptr);
}

TEST_F(TextureTest, NewImageDropsTheDeviceTexture)
{
    Pointer<Texture> texture = new Texture(String("Sign"), new Image(String(), PixelRgba, 2, 2), 1);
    Bind(*texture);
    // Set after Bind so the test can see SetImage put the level count back to 0.
    texture->SetLevelCount(5); // what the renderer records after creating the device texture
    texture->SetImage(new Image(String(), PixelRgba, 8, 8));
    // Exactly one release is expected, naming this texture's ID.
    EXPECT_EQ(renderer->released, std::vector<std::string>{ Released("texture", *texture) });
    EXPECT_EQ(texture->GetLevelCount(), 0);
    EXPECT_EQ(texture->GetResourceRenderer(), nullptr);
    EXPECT_TRUE(texture->IsChanged());

    // Not bound: nothing to release.
    renderer->released.clear();
    // The cube was never bound, so giving it an image must not reach the renderer.
    Pointer<CubeTexture> cube = new CubeTexture();
    cube->SetImage(new VolumeImage(String(), PixelRgb, 2, 2, 6));
    EXPECT_TRUE(renderer->released.empty());
}

TEST_F(TextureTest, CompositeTextureSplitsIntoSliceTextures)
{
    Pointer<VolumeImage> volume = new VolumeImage(String("frames"), PixelAlpha, 3, 2, 4);
    // Byte i holds i, so slice k of a 3×2 alpha volume starts at value 6k. The third slice (k = 2)
    // therefore holds 12 to 17.
    for (int32_t i = 0; i < volume->GetDataSize(); ++i)
        volume->GetData()[i] = uint8_t(i);
    Pointer<CompositeTexture> composite = new CompositeTexture(String("Clouds"), volume.Get());
    // Construction alone does not split; the first GetImage(false) does.
    EXPECT_EQ(composite->GetSliceCount(), 0);

    EXPECT_EQ(composite->GetImage(false), volume.Get());
    ASSERT_EQ(composite->GetSliceCount(), 4);
    EXPECT_TRUE(composite->IsSplit());
    Image* third = composite->GetSlice(2)->GetImage();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetFormat(), PixelAlpha);
    EXPECT_EQ(third->GetDataSize(), 6);
    EXPECT_EQ(third->GetData()[0], 12);
    EXPECT_EQ(third->GetData()[5], 17);
    Texture* firstSplit = composite->GetSlice(0);

    // Marking the image as rewritten makes the next plain read split again.
    composite->SetChanged(false);
    // Reading with true returns the same volume but drops the slices and marks the texture
    // changed.
    EXPECT_EQ(composite->GetImage(true), volume.Get());
    EXPECT_FALSE(composite->IsSplit());
    EXPECT_TRUE(composite->IsChanged());
    // The data is edited between the two reads so the next split must copy it afresh, as slice 0's
    // first byte of 99 shows.
    volume->GetData()[0] = 99;
    composite->GetImage(false);
    ASSERT_EQ(composite->GetSliceCount(), 4);
    // Splitting again builds new slice textures rather than reusing the old ones.
    EXPECT_NE(composite->GetSlice(0), firstSplit);
    EXPECT_EQ(composite->GetSlice(0)->GetImage()->GetData()[0], 99);

    // Without an image there is nothing to split, and that counts as split.
    Pointer<CompositeTexture> empty = new CompositeTexture();
    EXPECT_EQ(empty->GetImage(false), nullptr);
    EXPECT_TRUE(empty->IsSplit());
    EXPECT_EQ(empty->GetSliceCount(), 0);
}

TEST_F(TextureTest, NewShaderSourceDropsTheDeviceShader)
{
    // Each sizeof counts the terminating zero, hence the minus 1 in the length checks.
    static const char first[] = "vs_1_1\nmov oPos, v0\n";
    static const char second[] = "vs_1_1\nmov oPos, v0\nmov oD0, c0\n";
    Pointer<VertexShader> shader = new VertexShader(String("Sway"));
    EXPECT_EQ(shader->GetShaderKind(), Shader::VertexKind);
    EXPECT_EQ(shader->GetSource(), nullptr);
    shader->SetSource(first);
    // An unbound shader has no device shader, so a new source releases nothing.
    EXPECT_TRUE(renderer->released.empty());
    EXPECT_EQ(shader->GetSourceLength(), int32_t(sizeof first - 1));

    Bind(*shader);
    shader->SetSource(second);
    EXPECT_EQ(renderer->released, std::vector<std::string>{ Released("shader", *shader) });
    // EXPECT_EQ on char pointers compares addresses, so the shader must hold the caller's pointer,
    // not a copy.
    EXPECT_EQ(shader->GetSource(), second);
    EXPECT_EQ(shader->GetSourceLength(), int32_t(sizeof second - 1));

    // The text is the effect's, not the file's: a loaded shader has its name only.
    Pointer<VertexShader> read = RoundTrip(*shader);
    ASSERT_NE(read, nullptr);
    // Only the name survives the round trip.
    EXPECT_STREQ(read->GetName().GetBuffer(), "Sway");
    EXPECT_EQ(read->GetSource(), nullptr);
    EXPECT_EQ(read->GetSourceLength(), 0);
    Pointer<PixelShader> pixel = new PixelShader();
    EXPECT_EQ(pixel->GetShaderKind(), Shader::PixelKind);
}
