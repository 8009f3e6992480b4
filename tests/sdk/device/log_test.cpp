#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ostrel.h"
#include "test_log.h"

namespace {

using ostrel::test::clearLog;
using ostrel::test::kLogPath;
using ostrel::test::logTexts;
using ostrel::test::readLogFile;

void writeFileOfSize(const char *path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(size, 'x');
}

off_t sizeOf(const char *path) {
    struct stat st{};
    return stat(path, &st) == 0 ? st.st_size : -1;
}

// "YYYY-MM-DD hh:mm:ss " with a month of 01-12.
bool isTimeStamp(const std::string &stamp) {
    const std::string shape = "dddd-dd-dd dd:dd:dd ";
    if (stamp.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (shape[i] == 'd' ? !digit : stamp[i] != shape[i]) return false;
    }
    int month = std::stoi(stamp.substr(5, 2));
    return month >= 1 && month <= 12;
}

void log(const std::string &text) { DoLog(text.c_str(), static_cast<int>(text.size())); }

TEST(DoLog, WritesStampBracketsAndCrLf) {
    clearLog();
    log("KVEXHWPrinter POS_Control_CutPaper() begin...");
    std::string file = readLogFile();
    ASSERT_GE(file.size(), 20u);
    EXPECT_TRUE(isTimeStamp(file.substr(0, 20))) << file;
    EXPECT_EQ(file.substr(20), "[KVEXHWPrinter POS_Control_CutPaper() begin...]\r\n");
}

TEST(DoLog, KeepsEmbeddedLineFeedBeforeTheClosingBracket) {
    clearLog();
    log("Kvex_serial_open() ok ret=0\n");
    std::string file = readLogFile();
    ASSERT_GE(file.size(), 20u);
    EXPECT_EQ(file.substr(20), "[Kvex_serial_open() ok ret=0\n]\r\n");
}

TEST(DoLog, AppendsOneLinePerCallInOrder) {
    clearLog();
    log("first");
    log("second");
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"first", "second"}));
}

TEST(DoLog, CutsLongTextsToThousandBytes) {
    clearLog();
    log(std::string(1500, 'a'));
    auto texts = logTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], std::string(1000, 'a'));
    EXPECT_EQ(readLogFile().size(), 20u + 1000u + 4u);
}

TEST(DoLog, WritesOnlyTheFirstLenBytes) {
    clearLog();
    DoLog("abcdef", 3);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"abc"}));
}

TEST(DoLog, NullTextOrNoLengthWritesNothingAndCreatesNoFile) {
    clearLog();
    DoLog(nullptr, 5);
    DoLog("text", 0);
    DoLog("text", -1);
    EXPECT_EQ(access(kLogPath, F_OK), -1);
}

TEST(DoLog, AppendsAtExactlyTheSizeLimit) {
    writeFileOfSize(kLogPath, MAXLOGFILESIZE);
    log("still here");
    EXPECT_GT(sizeOf(kLogPath), MAXLOGFILESIZE);
}

TEST(DoLog, EmptiesTheFileOncePastTheLimitAndLosesThatLine) {
    writeFileOfSize(kLogPath, MAXLOGFILESIZE + 1);
    testing::internal::CaptureStdout();
    log("lost");
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "DoLog() fileSize>MAXLOGFILESIZE ! fileSize=1048577\r\n");
    EXPECT_EQ(sizeOf(kLogPath), 0);

    log("first of the new file");
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"first of the new file"}));
}

// /tmp is world-writable: a link planted under the log's name must not redirect it.
TEST(DoLog, RefusesToFollowALinkPlantedAtTheLogPath) {
    clearLog();
    const char *target = "/tmp/victim";
    writeFileOfSize(target, 10);
    ASSERT_EQ(symlink(target, kLogPath), 0);

    testing::internal::CaptureStdout();
    log("redirected?");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoLog() ab fp==NULL!\n");
    EXPECT_EQ(sizeOf(target), 10);
    unlink(kLogPath);
}

TEST(DoLog, DoesNotEmptyALinkTargetAtTheSizeLimit) {
    clearLog();
    const char *target = "/tmp/big-victim";
    writeFileOfSize(target, MAXLOGFILESIZE + 10);
    ASSERT_EQ(symlink(target, kLogPath), 0);
    testing::internal::CaptureStdout();
    log("text");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sizeOf(target), MAXLOGFILESIZE + 10);
    unlink(kLogPath);
}

}  // namespace
