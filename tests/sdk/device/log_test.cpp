#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmp_writer.h"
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

// Any local user can put a FIFO or a folder at the log path: the call must come back at
// once, as with a file that cannot be opened.
TEST(DoLog, FifoOrFolderAtTheLogPath_IsRefusedWithoutBlocking) {
    clearLog();
    ASSERT_EQ(mkfifo(kLogPath, 0666), 0);
    testing::internal::CaptureStdout();
    log("nobody reads the FIFO");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoLog() ab fp==NULL!\n");

    // With a reader the FIFO opens, and is refused for not being a file.
    const int reader = open(kLogPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStdout();
    log("someone reads the FIFO");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoLog() ab fp==NULL!\n");
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0);
    close(reader);
    unlink(kLogPath);

    ASSERT_EQ(mkdir(kLogPath, 0777), 0);
    testing::internal::CaptureStdout();
    log("a folder");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoLog() ab fp==NULL!\n");
    rmdir(kLogPath);
}

// The file stays open between lines; whatever replaced it at the path gets the next line.
TEST(DoLog, FileRemovedRenamedOrReplaced_NextLineGoesToThePath) {
    clearLog();
    log("one");
    ASSERT_EQ(unlink(kLogPath), 0);
    log("two");
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"two"}));

    ASSERT_EQ(rename(kLogPath, "/tmp/kvexLog.old"), 0);
    log("three");
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"three"}));

    writeFileOfSize("/tmp/kvexLog.new", 0);
    ASSERT_EQ(rename("/tmp/kvexLog.new", kLogPath), 0);
    log("four");
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"four"}));

    // A link put in its place is not followed.
    writeFileOfSize("/tmp/kvexLog.target", 3);
    ASSERT_EQ(unlink(kLogPath), 0);
    ASSERT_EQ(symlink("/tmp/kvexLog.target", kLogPath), 0);
    testing::internal::CaptureStdout();
    log("five");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoLog() ab fp==NULL!\n");
    EXPECT_EQ(sizeOf("/tmp/kvexLog.target"), 3);
    unlink(kLogPath);
}

// The lines of a file's bytes are written in blocks: the file must be what one DoLog per
// line makes of the same texts, emptied at the same line when the limit is passed.
std::string withoutStamps(std::string file, std::size_t firstLine) {
    for (std::size_t at = firstLine; at + 19 <= file.size();) {
        for (std::size_t i = at; i < at + 19; ++i) {
            if (file[i] >= '0' && file[i] <= '9') file[i] = '0';
        }
        const std::size_t end = file.find("\r\n", at);
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return file;
}

// What the log itself said on standard output (the transports print lines of their own).
std::vector<std::string> logReports(const std::string &out) {
    std::vector<std::string> reports;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("DoLog()", 0) == 0) reports.push_back(line);
    }
    return reports;
}

TEST(DoLogBlocks, CpclBitmapLogIsByteForByteTheLineByLineLog) {
    const std::string picture = ostrel::test::oneBitBmp(200, 400, ostrel::test::scattered).writeTo("/tmp/blocks.bmp");
    clearLog();
    testing::internal::CaptureStdout();
    CPCL_PrintBMP(0, 0, 0, picture.c_str());
    testing::internal::GetCapturedStdout();
    const std::vector<std::string> texts = logTexts();
    ASSERT_GT(texts.size(), 10000u);

    for (std::size_t start : {std::size_t{0}, std::size_t{MAXLOGFILESIZE - 150000}, std::size_t{MAXLOGFILESIZE - 40},
                              std::size_t{MAXLOGFILESIZE + 1}}) {
        SCOPED_TRACE(start);
        writeFileOfSize(kLogPath, start);
        testing::internal::CaptureStdout();
        for (const std::string &text : texts) log(text);
        const std::string lineByLineOut = testing::internal::GetCapturedStdout();
        const std::string lineByLine = readLogFile();

        writeFileOfSize(kLogPath, start);
        testing::internal::CaptureStdout();
        CPCL_PrintBMP(0, 0, 0, picture.c_str());
        const std::string blocksOut = testing::internal::GetCapturedStdout();
        const std::string blocks = readLogFile();

        // Emptied on the way, the file starts with a line; otherwise after the filler.
        const std::size_t firstLine = start > 0 && !lineByLine.empty() && lineByLine[0] == 'x' ? start : 0;
        EXPECT_EQ(blocks.size(), lineByLine.size());
        EXPECT_TRUE(withoutStamps(blocks, firstLine) == withoutStamps(lineByLine, firstLine));
        EXPECT_EQ(logReports(blocksOut), logReports(lineByLineOut));
    }
    clearLog();
}

}  // namespace
