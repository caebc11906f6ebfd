// The font manager: a table of fonts by name that lives from the engine's start to its
// shutdown and shows in the engine's log; nothing in the saver registers a font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/FactoryTable.h"
#include "engine/core/FontManager.h"
#include "tests/native/NextAllocationFails.h"
#include "tests/support/LogCapture.h"

using namespace Vorn;

namespace {

// The two lines the manager logs as it starts. ExpectLinesWithin takes element 0 as the line to
// find and element 1 as the line that must come right after it.
const std::vector<std::string> startLines = {
    "INFO. Инициализация менеджера шрифтов.",
    "INFO. Менеджер шрифтов инициализирован.",
};
// The two lines the manager logs as it stops. A test that compares a whole capture to this vector
// also requires that nothing else was logged in that pass.
const std::vector<std::string> stopLines = {
    "INFO. Завершение работы менеджера шрифтов.",
    "INFO. Менеджер шрифтов завершил работу.",
};

// The manager's lines among the engine's, in order, between the two lines that open and
// close the engine's pass.
void ExpectLinesWithin(const LogCapture& log, const std::vector<std::string>& lines, const char* opening,
                       const char* closing)
{
    // The assert needs the first line to be present, at zero or above, before any position is
    // built from it.
    const int first = log.IndexOf(lines[0]);
    ASSERT_GE(first, 0) << lines[0];
    // The pair must be adjacent. With the first line at 4, the second must be at 5, so no other
    // engine line may fall between them.
    EXPECT_EQ(log.IndexOf(lines[1]), first + 1);
    // The opening must come before the manager's first line, and the closing after its second.
    // This puts the manager's pair inside the engine's own pass.
    const int open = log.IndexOf(opening), close = log.IndexOf(closing);
    EXPECT_GE(open, 0) << opening;
    EXPECT_LT(open, first);
    EXPECT_GT(close, first + 1) << closing;
    // Counts exact matches of the first line over the whole capture. A count of 2 would mean the
    // manager ran twice in one engine pass.
    int count = 0;
    for (const std::string& line : log.Lines())
        count += line == lines[0] ? 1 : 0;
    EXPECT_EQ(count, 1) << "the manager is registered once";
}

// A font whose destructor sets a flag owned by the caller, so a test can see the moment a Remove
// or Terminate destroys it.
class CountedFont : public Font {
public:
    CountedFont(const char* name, bool* destroyed) : Font(String(name)), destroyed(destroyed) {}
    ~CountedFont() override { *destroyed = true; }

private:
    // Not owned by the font. The flag is declared before the font is made and is read while still
    // in scope, so it outlives every write to it.
    bool* destroyed;
};

} // namespace

TEST(FontManager, EngineStartAndShutdownRunTheManagerWithItsLines)
{
    // The test program's engine is running, and nothing has registered a font.
    ASSERT_NE(FontManager::GetFonts(), nullptr);
    EXPECT_EQ(FontManager::GetFonts()->GetCount(), 0);

    LogCapture log;
    // The capture is opened before the call so the shutdown's lines land in it. The engine is
    // restarted at the end, so later tests still find an empty, running table.
    ASSERT_EQ(Engine::Shutdown(), 0);
    ExpectLinesWithin(log, stopLines, "INFO. Завершение работы движка:", "INFO. Завершение работы движка завершилось удачно.");
    EXPECT_EQ(FontManager::GetFonts(), nullptr);

    // Cleared so that the opening line, the closing line and the count are taken only from the
    // restart's output.
    log.Clear();
    ASSERT_EQ(Engine::Initialize(), 0);
    ExpectLinesWithin(log, startLines, "INFO. Инициализация движка v.0.1.2:", "INFO. Инициализация движка завершилась удачно.");
    ASSERT_NE(FontManager::GetFonts(), nullptr);
    EXPECT_EQ(FontManager::GetFonts()->GetCount(), 0);
}

TEST(FontManager, SecondInitialiserKeepsTheFirstTableAndLogsBothLinesAgain)
{
    // Kept to check that a second Initialize leaves the same table in place rather than making a
    // new one.
    NamedTable<Font>* first = FontManager::GetFonts();
    ASSERT_NE(first, nullptr);
    bool destroyed = false;
    // After this insert the table's Pointer is the only handle to the font. The test keeps just
    // the flag.
    ASSERT_EQ(first->Insert(String("Serif"), Pointer<Font>(new CountedFont("Serif", &destroyed))), 0);

    LogCapture log;
    EXPECT_EQ(FontManager::Initialize(), 0);
    EXPECT_EQ(log.Lines(), startLines);
    EXPECT_EQ(FontManager::GetFonts(), first);
    EXPECT_NE(first->Find(String("Serif")), nullptr);
    EXPECT_FALSE(destroyed);
    // The flag turns true only here, so the repeated Initialize did not destroy the font, and
    // removing it did.
    EXPECT_EQ(first->Remove(String("Serif")), 0);
    EXPECT_TRUE(destroyed);
}

TEST(FontManager, ShutdownWithAnEmptyTableLogsBothLinesAndLeavesNoTable)
{
    ASSERT_NE(FontManager::GetFonts(), nullptr);
    ASSERT_EQ(FontManager::GetFonts()->GetCount(), 0);

    LogCapture log;
    // Terminate on an empty table still logs exactly the two stop lines and leaves no table
    // behind.
    EXPECT_EQ(FontManager::Terminate(), 0);
    EXPECT_EQ(log.Lines(), stopLines);
    EXPECT_EQ(FontManager::GetFonts(), nullptr);

    // Started again for the other tests: a fresh, empty table.
    EXPECT_EQ(FontManager::Initialize(), 0);
    ASSERT_NE(FontManager::GetFonts(), nullptr);
    EXPECT_EQ(FontManager::GetFonts()->GetCount(), 0);
}

// Terminate destroys every font still in the table, so both flags end true. Initialize then
// restores a table for later tests.
TEST(FontManager, ShutdownLetsGoOfEveryFont)
{
    bool serif = false, sans = false;
    ASSERT_EQ(FontManager::GetFonts()->Insert(String("Serif"), Pointer<Font>(new CountedFont("Serif", &serif))), 0);
    ASSERT_EQ(FontManager::GetFonts()->Insert(String("Sans"), Pointer<Font>(new CountedFont("Sans", &sans))), 0);
    EXPECT_EQ(FontManager::Terminate(), 0);
    EXPECT_TRUE(serif);
    EXPECT_TRUE(sans);
    EXPECT_EQ(FontManager::Initialize(), 0);
}

TEST(FontManager, NoMemoryForTheTableFailsTheInitialiser)
{
    // Stopped first so the next Initialize must allocate a new table, and that allocation is the
    // one made to fail.
    ASSERT_EQ(FontManager::Terminate(), 0);
    LogCapture log;
    FailNextAllocation();
    // The failed allocation makes Initialize return 1 and log an error line in place of the second
    // INFO line.
    EXPECT_EQ(FontManager::Initialize(), 1);
    const std::vector<std::string> expected = {
        "INFO. Инициализация менеджера шрифтов.",
        "ERROR. Недостаточно памяти для инициализации менеджера шрифтов.",
    };
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(FontManager::GetFonts(), nullptr);
    // A retry with memory available returns 0 and makes the table again, so the tests that follow
    // are not left without one.
    EXPECT_EQ(FontManager::Initialize(), 0);
    EXPECT_NE(FontManager::GetFonts(), nullptr);
}

TEST(FontManager, FontIsAnAbstractClassOfTheFactory)
{
    // Font is registered under a factory name, but its create function returns 1 and hands back
    // nothing. Its type's parent is Object's type.
    const CreateFunction create = FactoryTable::Find(String("Vorn.Font"));
    ASSERT_NE(create, nullptr);
    Object* made = nullptr;
    EXPECT_EQ(create(&made), 1);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(Font::TYPE.GetParent(), &Object::TYPE);
}
