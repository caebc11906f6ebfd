/*
 * Each logged message is stored as its level word followed by the text, in arrival order. The
 * capture holds one reference to its sink and registers it on construction, then unregisters it
 * before releasing that reference.
 */
#include "tests/support/LogCapture.h"

namespace Vorn {

void CaptureSink::Output(LogLevel level, const String& message)
{
    static const char* const words[] = { "INFO. ", "WARNING. ", "ERROR. ", "CRITICAL ERROR. " };
    const int index = static_cast<int>(level);
    // Levels outside 0 to 3 are stored with "UNKNOWN. " instead.
    std::string line = (index >= 0 && index <= 3) ? words[index] : "UNKNOWN. ";
    line.append(message.GetBuffer(), static_cast<size_t>(message.GetLength()));
    lines.push_back(line);
}

LogCapture::LogCapture() : sink(new CaptureSink())
{
    sink->AddReference();
    RegisterSink(sink);
    sink->lines.clear();
}

LogCapture::~LogCapture()
{
    UnregisterSink(sink);
    sink->ReleaseReference();
}

int CaptureSink::IndexOf(const std::string& line) const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return static_cast<int>(i);
    return -1;
}

} // namespace Vorn
