// Shared body of the image codec fuzz targets: the input is an image file handed to
// Image::LoadFromFile under a name whose extension selects the codec. A load that
// succeeds must leave an image whose every buffer byte can be read (the sanitizers catch
// a buffer shorter than GetDataSize) and whose size is exactly what its sides, format and
// depth give; a load that fails must leave the image as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/VirtualFile.h"

namespace VornFuzz {

// The saver always has its log open, so the codecs' lines are formatted here too, then
// dropped.
class DiscardingSink : public Vorn::LogSink {
public:
    DiscardingSink() : Vorn::LogSink(Vorn::String("discard")) {}
    void Output(Vorn::LogLevel, const Vorn::String&) override {}
};

[[noreturn]] inline void Fail(const char* target, const char* check)
{
    std::fprintf(stderr, "%s: %s\n", target, check);
    std::abort();
}

inline void StartEngineOnce(const char* target, const char* codecName)
{
    static const bool started = [&] {
        if (Vorn::Engine::Initialize() != 0)
            Fail(target, "the engine did not start");
        if (Vorn::CodecManager::LoadCodec(Vorn::String(codecName)) != 0)
            Fail(target, "the codec did not load");
        Vorn::RegisterSink(new DiscardingSink()); // the registry holds it until exit
        return true;
    }();
    (void)started;
}

// Reads every byte, so that a buffer shorter than its stated size is caught; the sum goes
// to a volatile so that the reads cannot be left out.
inline volatile uint32_t touched = 0;

inline uint32_t TouchEveryByte(const uint8_t* bytes, int64_t count)
{
    uint32_t sum = 0;
    for (int64_t i = 0; i < count; ++i)
        sum = sum * 31 + bytes[i];
    return sum;
}

inline void CheckLoadedImage(const char* target, const Vorn::Image& image, int64_t sliceCount)
{
    using Vorn::Image;
    if (!image.GetData() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        Fail(target, "a loaded image has no pixels");
    const int32_t format = image.GetFormat();
    if (format != Vorn::PixelRgb && format != Vorn::PixelRgba && format != Vorn::PixelAlpha)
        Fail(target, "a loaded image has a format without pixels");
    const int64_t expected = int64_t(image.GetWidth()) * image.GetHeight() * image.GetBytesPerPixel() * sliceCount;
    if (image.GetDataSize() != expected || expected > Image::MaxDataSize)
        Fail(target, "a loaded image's size differs from its sides and format");
    touched = TouchEveryByte(image.GetData(), image.GetDataSize());
}

// Runs one input through the codec into a fresh ImageType (Image, or VolumeImage for the
// cube codec), whose loaded pixels must fill expectedDepth slices.
template <class ImageType>
void LoadImageFile(const char* target, const char* codecName, const char* fileName, const uint8_t* data, size_t size,
                   int64_t expectedDepth)
{
    StartEngineOnce(target, codecName);
    if (size > INT32_MAX)
        return;
    Vorn::MemoryFile file{ Vorn::String(fileName) };
    uint8_t* copy = new uint8_t[size];
    if (size > 0)
        std::memcpy(copy, data, size);
    file.SetSourceData(copy, static_cast<uint32_t>(size));
    ImageType image;
    const int status = image.LoadFromFile(&file);
    if (status == 0) {
        CheckLoadedImage(target, image, expectedDepth);
    } else if (status != 1) {
        Fail(target, "a load failed with a status other than 1");
    } else if (image.GetData() || image.GetDataSize() != 0 || image.GetWidth() != 0) {
        Fail(target, "a failed load changed the image");
    }
    if (file.IsOpen())
        Fail(target, "the codec left the file open");
}

} // namespace VornFuzz
