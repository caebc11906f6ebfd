// Buffers: element sizes, construction, and persistence of the count and the elements
// exactly as they lie in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Stream.h"
#include "engine/resources/Buffer.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"

using namespace Vorn;

namespace {

// The Object part of an unnamed object with no controllers: an empty name and a zero count.
constexpr int32_t UnnamedObjectPartSize = 8;

// RoundTrip writes the object through Stream::WriteObject and reads the written bytes back with
// ReadObject. Both calls must return 0. A read that yields nothing or an object of another class
// ends as a null pointer through the dynamic_cast, and the callers assert against that.
template <class BufferType>
Pointer<BufferType> RoundTrip(BufferType& original)
{
    Stream out(0, 64);
    EXPECT_EQ(out.WriteObject(&original), 0);
    ByteStream in(WrittenBytes(out));
    Object* read = nullptr;
    EXPECT_EQ(in.ReadObject(read), 0);
    return Pointer<BufferType>(dynamic_cast<BufferType*>(read));
}

} // namespace

TEST(Buffer, ClassesDifferOnlyInTheirElements)
{
    struct Case {
        Pointer<Buffer> buffer;
        const char* typeName;
        int32_t elementSize;
    } cases[] = {
        { new FloatBuffer(300), "Vorn.FloatBuffer", 4 },
        { new IntBuffer(300), "Vorn.IntBuffer", 4 },
        { new Vector2Buffer(300), "Vorn.Vector2Buffer", 8 },
        { new Vector3Buffer(300), "Vorn.Vector3Buffer", 12 },
        { new Vector4Buffer(300), "Vorn.Vector4Buffer", 16 },
        { new ColorBuffer(300), "Vorn.ColorBuffer", 16 },
    };
    for (const Case& test : cases) {
        EXPECT_STREQ(test.buffer->GetType().GetName().GetBuffer(), test.typeName);
        EXPECT_TRUE(test.buffer->IsKindOf(Buffer::TYPE));
        EXPECT_EQ(test.buffer->GetCount(), 300);
        // The data size is the count times the element size. For example, 300 Vector3 elements of
        // 12 bytes give 3600 bytes.
        EXPECT_EQ(test.buffer->GetDataSize(), 300 * test.elementSize) << test.typeName;
        EXPECT_NE(test.buffer->GetData(), nullptr);
        EXPECT_TRUE(test.buffer->IsChanged());
    }
    // New elements start at zero, checked here on the last float of the last element.
    Pointer<Vector3Buffer> zeroed = new Vector3Buffer(2);
    EXPECT_EQ(zeroed->GetElements()[1].z, 0.0f);
    // Built without a count, a buffer has no storage at all.
    Pointer<FloatBuffer> empty = new FloatBuffer();
    EXPECT_EQ(empty->GetData(), nullptr);
    EXPECT_EQ(empty->GetDataSize(), 0);
    // The factory builds an empty buffer; the abstract base cannot be made.
    Object* made = nullptr;
    // The factory returns 0 when it makes an object and 1 for the abstract Buffer.
    EXPECT_EQ(FactoryTable::Find(String("Vorn.ColorBuffer"))(&made), 0);
    // hold takes the made object so that it is released at the end of the test.
    Pointer<Object> hold(made);
    EXPECT_EQ(dynamic_cast<ColorBuffer*>(made)->GetCount(), 0);
    EXPECT_EQ(FactoryTable::Find(String("Vorn.Buffer"))(&made), 1);
}

TEST(Buffer, SavesCountThenElementsAfterTheObjectPart)
{
    Pointer<Vector3Buffer> buffer = new Vector3Buffer(2, new Vector3[2]{ { 1, 2, 3 }, { -4, 5.5f, 6 } });
    Stream out(0, 64);
    ASSERT_EQ(buffer->Save(out), 0);
    std::vector<uint8_t> bytes = WrittenBytes(out);
    // 8 bytes of object part, 4 of count and two 12-byte elements make 36 bytes.
    ASSERT_EQ(bytes.size(), size_t(UnnamedObjectPartSize + 4 + 24));
    // The count is written as it lies in memory, so its first byte holds the 2.
    EXPECT_EQ(bytes[UnnamedObjectPartSize], 2);
    float second[3];
    // The second element starts 12 bytes after the count, and its y float is the 5.5.
    std::memcpy(second, &bytes[UnnamedObjectPartSize + 4 + 12], sizeof second);
    EXPECT_EQ(second[1], 5.5f);

    Pointer<Vector3Buffer> read = RoundTrip(*buffer);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetCount(), 2);
    EXPECT_EQ(std::memcmp(read->GetData(), buffer->GetData(), 24), 0);
    // A loaded buffer is marked changed, as a newly built one is.
    EXPECT_TRUE(read->IsChanged());
}

TEST(Buffer, EmptyBufferSavesOnlyItsCount)
{
    Pointer<IntBuffer> buffer = new IntBuffer();
    Stream out(0, 64);
    ASSERT_EQ(buffer->Save(out), 0);
    // An empty buffer adds only the 4 count bytes, 12 bytes in all.
    EXPECT_EQ(WrittenBytes(out).size(), size_t(UnnamedObjectPartSize + 4));
    Pointer<IntBuffer> read = RoundTrip(*buffer);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetCount(), 0);
    EXPECT_EQ(read->GetData(), nullptr);
    EXPECT_TRUE(read->IsChanged());
}

// Damaged counts and data: refused with the buffer's own message, the stream left in its
// error state, and nothing allocated for elements the data does not hold.
TEST(Buffer, DamagedDataIsRefused)
{
    // Four 16-byte colors give 64 bytes of elements, so the whole record is 8 + 4 + 64 = 76 bytes.
    Pointer<ColorBuffer> colors = new ColorBuffer(4);
    Stream out(0, 64);
    ASSERT_EQ(colors->Save(out), 0);
    const std::vector<uint8_t> whole = WrittenBytes(out);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        { "data cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 5), "ERROR. Невозможно загрузить данные буффера. ID[%d] Имя[]" },
        { "count missing", std::vector<uint8_t>(whole.begin(), whole.begin() + UnnamedObjectPartSize + 2), "ERROR. Невозможно загрузить количество данных буффера. ID[%d] Имя[]" },
        { "huge count", whole, "ERROR. Невозможно загрузить данные буффера. ID[%d] Имя[]" },
        { "negative count", whole, "ERROR. Невозможно загрузить количество данных буффера. ID[%d] Имя[]" },
    };
    // 0x7FFFFFF0 elements of 16 bytes are far more than the 64 bytes present. The expected message
    // is the one about the data, not the count, so this count gets past the count check.
    const int32_t huge = 0x7FFFFFF0;
    std::memcpy(&cases[2].bytes[UnnamedObjectPartSize], &huge, 4);
    // A negative count is refused as a bad count before any element is read.
    const int32_t negative = -3;
    std::memcpy(&cases[3].bytes[UnnamedObjectPartSize], &negative, 4);

    for (const Case& test : cases) {
        Pointer<ColorBuffer> read = new ColorBuffer();
        ByteStream in(test.bytes);
        LogCapture log;
        // Load returns 1 on each damaged case. The stream status then shows the error as well.
        EXPECT_EQ(read->Load(in), 1) << test.what;
        EXPECT_NE(in.GetStatus(), 0) << test.what;
        char line[160];
        // The expected message carries the buffer's own ID, so the line is formatted for each
        // newly built buffer.
        std::snprintf(line, sizeof line, test.line, read->GetID());
        EXPECT_TRUE(log.Contains(line)) << test.what;
    }
}
