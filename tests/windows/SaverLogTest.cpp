// Starts the real Dustvale.scr with a fresh log folder and checks its log file as it
// lands on disk: Windows-1251 text, the sink's own registration line first (naming the
// file itself), "Конец лога." last, and an orderly exit code.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "tests/windows/support/SaverProcess.h"

namespace {

// Removes a folder with everything in it: a saver that ran before leaves the user's photo
// folder there too.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

} // namespace

TEST(SaverLog, FreshLogFileStartsWithItsRegistrationAndEndsTheLog)
{
    const std::wstring folder = AppDataFolder() + L"\\HALVARD Studio";
    const std::wstring logPath = folder + L"\\VornLog.txt";
    RemoveTree(folder);
    ASSERT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);

    DWORD exitCode = 0;
    ASSERT_TRUE(RunSaver(L"/s", 60000, &exitCode));
    EXPECT_EQ(exitCode, 0u);

    const std::string log = ReadWholeFile(logPath);
    ASSERT_FALSE(log.empty());
    const std::string firstLine = "INFO. Объект вывода сообщений зарегестрирован. [" + Narrow(logPath) + "]\r\n";
    EXPECT_EQ(log.substr(0, firstLine.size()), firstLine);
    const std::string lastLine = "\r\nINFO. Конец лога.\r\n";
    ASSERT_GE(log.size(), lastLine.size());
    EXPECT_EQ(log.substr(log.size() - lastLine.size()), lastLine);
    // The text is Windows-1251: "Конец" is CA EE ED E5 F6 there.
    EXPECT_NE(log.find("\xCA\xEE\xED\xE5\xF6"), std::string::npos);

    // The font manager, which nothing in the saver uses, starts and stops with the engine.
    const struct {
        const char* opening;
        const char* lines;
        const char* closing;
    } passes[] = {
        { "INFO. Инициализация движка v.0.1.2:\r\n",
          "INFO. Инициализация менеджера шрифтов.\r\nINFO. Менеджер шрифтов инициализирован.\r\n",
          "INFO. Инициализация движка завершилась удачно.\r\n" },
        { "INFO. Завершение работы движка:\r\n",
          "INFO. Завершение работы менеджера шрифтов.\r\nINFO. Менеджер шрифтов завершил работу.\r\n",
          "INFO. Завершение работы движка завершилось удачно.\r\n" },
    };
    for (const auto& pass : passes) {
        const size_t opening = log.find(pass.opening);
        const size_t lines = log.find(pass.lines);
        const size_t closing = log.find(pass.closing);
        ASSERT_NE(lines, std::string::npos) << pass.lines;
        EXPECT_LT(opening, lines) << pass.lines;
        EXPECT_LT(lines, closing) << pass.lines;
        EXPECT_NE(closing, std::string::npos) << pass.closing;
    }
}

TEST(SaverLog, EveryModeEndsTheLogAndExitsOrderly)
{
    for (const wchar_t* arguments : { L"/c", L"-S", L"/p 1234", L"/a", L"" }) {
        DWORD exitCode = 1;
        ASSERT_TRUE(RunSaver(arguments, 60000, &exitCode)) << Narrow(arguments);
        EXPECT_EQ(exitCode, 0u) << Narrow(arguments);
        const std::string log = ReadWholeFile(AppDataFolder() + L"\\HALVARD Studio\\VornLog.txt");
        const std::string lastLine = "INFO. Конец лога.\r\n";
        ASSERT_GE(log.size(), lastLine.size());
        EXPECT_EQ(log.substr(log.size() - lastLine.size()), lastLine) << Narrow(arguments);
    }
}
