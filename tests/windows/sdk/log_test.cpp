// The log in the temporary folder: its place and line format, a folder or a hard link
// planted under its name, and the size limit.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "ostrel.h"
#include "test_log.h"

namespace {

using ostrel::test::clearLog;
using ostrel::test::logFilePath;
using ostrel::test::readLogFile;

// The second call passes 6 for a longer text, and "a long" shows that the length decides where the
// text ends. regex_match must cover the whole file, so any extra line or a bare line feed fails.
TEST(WindowsLog, LinesGoToTheTemporaryFolderInTheOneFormat) {
    clearLog();
    DoLog("hello", 5);
    DoLog("a longer line", 6);
    const std::string file = readLogFile();
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[hello\]\r\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[a long\]\r\n)");
    EXPECT_TRUE(std::regex_match(file, line)) << file;
    char folder[MAX_PATH + 1];
    GetTempPathA(sizeof folder, folder);
    // GetTempPathA returns the folder with its trailing backslash, so the name is added directly.
    EXPECT_EQ(logFilePath(), std::string(folder) + "kvexLog.log");
}

TEST(WindowsLog, PastTheLimit_TheFileIsEmptiedAndTheLineLost) {
    clearLog();
    DoLog("first", 5);
    {
        // Appending a full MAXLOGFILESIZE to the line already there is sure to pass the limit. The
        // block closes the stream, so everything is in the file before DoLog looks at it.
        std::ofstream grow(logFilePath(), std::ios::binary | std::ios::app);
        grow << std::string(MAXLOGFILESIZE, 'x');
    }
    DoLog("lost", 4);
    EXPECT_EQ(readLogFile(), "");
    DoLog("kept", 4);
    EXPECT_NE(readLogFile().find("[kept]\r\n"), std::string::npos);
}

// Runs in a temporary folder of its own, where the log file was never opened.
TEST(WindowsLog, AFolderUnderTheLogsName_IsNotWrittenThrough) {
    char base[MAX_PATH + 1];
    GetTempPathA(sizeof base, base);
    const std::string folder = std::string(base) + "planted";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\kvexLog.log").c_str(), nullptr));
    // GetTempPathA asks TMP first and TEMP after it, so both point to the planted folder.
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", folder.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableA("TEMP", folder.c_str()));
    DoLog("nowhere", 7);
    const DWORD attributes = GetFileAttributesA((folder + "\\kvexLog.log").c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    WIN32_FIND_DATAA found{};
    HANDLE inside = FindFirstFileA((folder + "\\kvexLog.log\\*").c_str(), &found);
    int entries = 0;
    if (inside != INVALID_HANDLE_VALUE) {
        do {
            ++entries;
        } while (FindNextFileA(inside, &found));
        FindClose(inside);
    }
    EXPECT_EQ(entries, 2);  // "." and ".." only
    // The variables belong to the whole process, so later tests would otherwise log under the
    // planted folder.
    SetEnvironmentVariableA("TMP", base);
    SetEnvironmentVariableA("TEMP", base);
}

// A second name for another file, planted where the log would be: that file is neither
// written nor emptied, however large.
TEST(WindowsLog, AHardLinkAtTheLogsName_IsRefusedAndItsFileKept) {
    char base[MAX_PATH + 1];
    GetTempPathA(sizeof base, base);
    const std::string folder = std::string(base) + "linked";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string victim = folder + "\\victim.dat";
    const std::string content(MAXLOGFILESIZE + 100, 'v');
    std::ofstream(victim, std::ios::binary) << content;
    ASSERT_TRUE(CreateHardLinkA((folder + "\\kvexLog.log").c_str(), victim.c_str(), nullptr));
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", folder.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableA("TEMP", folder.c_str()));
    DoLog("into the link", 13);
    DoLog("and again", 9);
    SetEnvironmentVariableA("TMP", base);
    SetEnvironmentVariableA("TEMP", base);
    std::ifstream in(victim, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept.size(), content.size());
    EXPECT_EQ(kept, content);
}

}  // namespace
