// What the fuzz targets that read object streams share: the input as the stream of an
// opened file, a log sink that formats every message and drops it, the report of a failed
// check, and starting the engine once per process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Stream.h"
#include "engine/render/Renderer.h"

namespace StreamFuzz {

// A stream over a copy of the input, as a file is after opening.
class InputStream : public Vorn::Stream {
public:
    InputStream(const uint8_t* bytes, size_t byteCount) : Stream(0, 1024)
    {
        if (byteCount == 0)
            return;
        uint8_t* copy = new uint8_t[byteCount];
        std::memcpy(copy, bytes, byteCount);
        AdoptBuffer(copy, static_cast<int32_t>(byteCount));
    }
};

// The saver always has its log file open, so every message is formatted; this sink makes
// the loader's messages (with names taken from the input) go through formatting too, and
// drops them.
class DiscardingSink : public Vorn::LogSink {
public:
    DiscardingSink() : LogSink(Vorn::String("discard")) {}
    void Output(Vorn::LogLevel, const Vorn::String&) override {}
};

[[noreturn]] inline void Fail(const char* target, const char* check)
{
    std::fprintf(stderr, "%s: %s\n", target, check);
    std::abort();
}

// Starts the engine with the discarding sink and, when asked, the null renderer.
inline void StartEngineOnce(const char* target, bool withNullRenderer)
{
    static const bool started = [&] {
        if (Vorn::Engine::Initialize() != 0)
            Fail(target, "the engine did not start");
        Vorn::RegisterSink(new DiscardingSink()); // the registry holds it until exit
        if (withNullRenderer &&
            (Vorn::CreateRendererFromModule(Vorn::String("Null")) != 0 || !Vorn::GetRenderer()))
            Fail(target, "no null renderer");
        return true;
    }();
    (void)started;
}

} // namespace StreamFuzz
