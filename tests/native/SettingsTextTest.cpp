// The settings text format of the two text resources and the command-line switches.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/CommandLine.h"
#include "host/SettingsText.h"
#include "tests/support/LogCapture.h"

using namespace Vorn;

namespace {

std::string Text(const String& text)
{
    return std::string(text.GetBuffer(), size_t(text.GetLength()));
}

// Every entry of the text as (key, value).
std::vector<std::pair<std::string, std::string>> Entries(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> found;
    SettingsScanner scanner(text.data(), int32_t(text.size()));
    String entry, key, value;
    while (scanner.Next(entry)) {
        SplitEntry(entry, key, value);
        found.emplace_back(Text(key), Text(value));
    }
    return found;
}

} // namespace

TEST(SettingsText, EntriesKeepEverythingAfterTheSeparator)
{
    const std::string text = "; comment line\r\n"
                             "Volume = 70 ; loud\r\n"
                             "RegistryPath = Software\\\\Maker\\\\Saver \r\n"
                             "\r\n\n"
                             "no separator here\r\n"
                             "Mes_About_String2 = \r\n"
                             "Key=Value\r\n"
                             "A = b = c\r\n"
                             "Last = end";
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "Volume", "70 " },                           // the blank before the comment stays
        { "RegistryPath", "Software\\\\Maker\\\\Saver " }, // nothing is unescaped or trimmed
        { "", "" },                                    // no " = ": nothing
        { "Mes_About_String2", "" },                   // an empty text
        { "", "" },                                    // "=" without blanks is no separator
        { "A", "b = c" },                              // split at the first separator only
        { "Last", "end" },                             // the text may end without a line end
    };
    EXPECT_EQ(Entries(text), expected);
    EXPECT_TRUE(Entries("").empty());
    EXPECT_TRUE(Entries(";only a comment").empty());
    // Lines may end in LF alone, and a comment may sit right after a value.
    EXPECT_EQ(Entries("A = 1\nB = 2;x\n"), (std::vector<std::pair<std::string, std::string>>{ { "A", "1" }, { "B", "2" } }));
}

TEST(SettingsText, KnownKeysSetTheirSettingsAndUnparsableValuesChangeNothing)
{
    Settings settings;
    const struct {
        const char* key;
        const char* value;
        bool known;
    } cases[] = {
        { "Volume", "70 ", true },      { "ShowFPS", "7", true },     { "Hour24", "0", true },
        { "Width", "1024", true },      { "Height", "garbage", true }, { "Gamma", "", true },
        { "ColorDepth", " 16", true },  { "volume", "5", false },     { "Unknown", "1", false },
        { "AntiAliasing", "99999999999", true },
    };
    for (const auto& test : cases)
        EXPECT_EQ(settings.SetFromText(String(test.key), String(test.value)), test.known) << test.key;
    EXPECT_EQ(settings.Volume, 70);
    EXPECT_TRUE(settings.ShowFPS); // any non-zero number is true
    EXPECT_FALSE(settings.Hour24);
    EXPECT_EQ(settings.Width, 1024);
    EXPECT_EQ(settings.Height, 600); // built-in value kept
    EXPECT_EQ(settings.Gamma, 100);
    EXPECT_EQ(settings.ColorDepth, 16);
    EXPECT_EQ(settings.AntiAliasing, INT32_MAX);

    float power = 0.5f;
    EXPECT_TRUE(ParseFloat(String("0.3 ; film"), power));
    EXPECT_EQ(power, 0.3f);
    EXPECT_FALSE(ParseFloat(String("strong"), power));
    EXPECT_EQ(power, 0.3f);
}

TEST(SettingsText, BuiltInValues)
{
    const Settings settings;
    EXPECT_FALSE(settings.ShowFPS);
    EXPECT_TRUE(settings.ExitOnMouseMove && settings.ShowTime && settings.UseDesktopSettings && settings.Music &&
                settings.SFX && settings.Hour24);
    EXPECT_EQ(settings.Volume, 80);
    EXPECT_EQ(settings.Width, 800);
    EXPECT_EQ(settings.Height, 600);
    EXPECT_EQ(settings.ColorDepth, 32);
    EXPECT_EQ(settings.AntiAliasing, 0);
    EXPECT_EQ(settings.Gamma, 100);
}

// The registry keeps the film strength as a float's bits, which any program may have
// written: what is no strength from 0 to 1 is mended with a warning before anything uses it.
TEST(SettingsText, OldFilmPowerOutsideZeroToOneIsClampedWithAWarning)
{
    const struct {
        uint32_t bits;
        uint32_t expected; // the bits of the strength taken
        const char* used;  // the warning's value, empty when none
    } cases[] = {
        { 0x3E99999A, 0x3E99999A, "" },      // 0.3, the default, bit for bit
        { 0x00000000, 0x00000000, "" },      // 0
        { 0x3F800000, 0x3F800000, "" },      // 1
        { 0x3F800001, 0x3F800000, "1.000" }, // just above 1
        { 0x7F7FFFFF, 0x3F800000, "1.000" }, // the largest float
        { 0x7F800000, 0x3F800000, "1.000" }, // infinity
        { 0xFF800000, 0x00000000, "0.000" }, // minus infinity
        { 0xBF800000, 0x00000000, "0.000" }, // -1
        { 0x80000001, 0x00000000, "0.000" }, // the smallest negative float
        { 0x7FC00000, 0x3F000000, "0.500" }, // NaN: the strength it had stays
        { 0xFFFFFFFF, 0x3F000000, "0.500" }, // NaN with every bit set
    };
    for (const auto& c : cases) {
        float power = 0.5f;
        LogCapture log;
        ReadOldFilmPower(c.bits, power);
        uint32_t taken = 0;
        std::memcpy(&taken, &power, sizeof taken);
        char bits[16];
        std::snprintf(bits, sizeof bits, "0x%08X", c.bits);
        EXPECT_EQ(taken, c.expected) << bits;
        if (*c.used) {
            EXPECT_EQ(log.Lines(), std::vector<std::string>{ "WARNING. Недопустимое значение параметра [OldFilmPower] в "
                                                             "реестре [" + std::string(bits) +
                                                             "]. Используется значение [" + c.used + "]." });
        } else {
            EXPECT_TRUE(log.Lines().empty()) << bits;
        }
    }
}

TEST(SettingsText, DuplicateStringKeysKeepTheirFirstText)
{
    StringsTable strings(32);
    for (const auto& entry : Entries("AppName = First\r\nAppName = Second\r\nTitle = T\r\n")) {
        String key(entry.first.c_str()), value(entry.second.c_str());
        strings.Insert(key, value);
    }
    ASSERT_NE(strings.Find(String("AppName")), nullptr);
    EXPECT_EQ(Text(*strings.Find(String("AppName"))), "First");
    EXPECT_EQ(strings.GetCount(), 2);
}

TEST(CommandLine, SwitchesChooseTheModeAndParentWindow)
{
    const struct {
        const char* line;
        RunMode mode;
        uint32_t parent;
    } cases[] = {
        { "Dustvale.scr", RunMode::Configure, 0 },
        { "Dustvale.scr ", RunMode::Configure, 0 },
        { "Dustvale.scr /", RunMode::Configure, 0 },
        { "Dustvale.scr /c:1234", RunMode::Configure, 1234 },
        { "Dustvale.scr /c 1234", RunMode::Configure, 1234 },
        { "Dustvale.scr /p 5678", RunMode::Preview, 5678 },
        { "Dustvale.scr /P", RunMode::Preview, 0 },
        { "Dustvale.scr /a 77", RunMode::ChangePassword, 77 },
        { "Dustvale.scr /S", RunMode::Saver, 0 },
        { "Dustvale.scr -s", RunMode::Saver, 0 },
        { "Dustvale.scr /x", RunMode::Saver, 0 },
        { "Dustvale.scr /t 99", RunMode::Test, 0 },
        { "\"C:\\Program Files\\my-saver\\Dustvale.scr\" /p 42", RunMode::Preview, 42 },
        { "\"C:\\Program Files\\my-saver\\Dustvale.scr\"", RunMode::Configure, 0 },
        { "\"C:\\unclosed-quote /s", RunMode::Configure, 0 },
        { "C:\\Saver\\Dustvale.scr /p 99999999999999", RunMode::Preview, 0x7FFFFFFF },
    };
    for (const auto& test : cases) {
        const CommandLineChoice choice = ParseCommandLine(test.line);
        EXPECT_EQ(int(choice.mode), int(test.mode)) << test.line;
        EXPECT_EQ(choice.parentWindow, test.parent) << test.line;
    }
    EXPECT_EQ(int(ParseCommandLine(nullptr).mode), int(RunMode::Configure));
}
