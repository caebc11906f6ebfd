// The main of every Windows test program. One ctest entry runs a whole program, so ctest
// sees neither a case that skipped nor a filter that selected nothing; here both fail the
// program, except a skip that the entry's VORN_PAIRED_SKIPS names: a case that skips in this
// entry because another entry runs it (tests/windows/CMakeLists.txt keeps that list). Each
// paired skip is reported on a line of its own, which scripts/test.sh counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// VORN_PAIRED_SKIPS: full case names ("Suite.Case"), separated by commas.
bool IsPairedSkip(const std::string& name)
{
    const char* list = std::getenv("VORN_PAIRED_SKIPS");
    const std::string names = std::string(",") + (list ? list : "") + ",";
    return names.find("," + name + ",") != std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() == 0 && !GTEST_FLAG_GET(list_tests)) {
        std::printf("[ NO TESTS ] the filter \"%s\" selects no test\n", GTEST_FLAG_GET(filter).c_str());
        result = 1;
    }
    for (int suite = 0; suite < unit.total_test_suite_count(); ++suite) {
        const testing::TestSuite& cases = *unit.GetTestSuite(suite);
        for (int i = 0; i < cases.total_test_count(); ++i) {
            const testing::TestInfo& test = *cases.GetTestInfo(i);
            if (!test.should_run() || !test.result()->Skipped())
                continue;
            const std::string name = std::string(test.test_suite_name()) + "." + test.name();
            if (IsPairedSkip(name)) {
                std::printf("[  PAIRED  ] %s skipped here, runs in another entry\n", name.c_str());
            } else {
                std::printf("[ UNPAIRED ] %s skipped, and no other entry runs it\n", name.c_str());
                result = 1;
            }
        }
    }
    std::fflush(stdout);
    return result;
}
