#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "child_process.h"
#include "ostrel.h"
#include "test_log.h"

namespace {

using ostrel::test::ChildProcess;
using ostrel::test::clearLog;
using ostrel::test::kLogPath;
using ostrel::test::logTexts;
using ostrel::test::readLogFile;

void writeFileOfSize(const char *path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(size, 'x');
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// The descriptor through which this process writes the log, as /proc shows it; -1 when
// there is none.
int heldLogDescriptor() {
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int found = -1;
    while (dirent *entry = readdir(dir)) {
        char target[256];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (std::string(target) == kLogPath) found = std::atoi(entry->d_name);
    }
    closedir(dir);
    return found;
}

std::vector<std::string> numbered(const std::string &prefix, int from, int to) {
    std::vector<std::string> texts;
    for (int i = from; i < to; ++i) texts.push_back(prefix + std::to_string(i));
    return texts;
}

// An application that closes the descriptors it did not open, as a daemon does when it
// starts, and then opens a file of its own gets the log's number back.
TEST(DoLogDescriptor, ApplicationFileOnTheHeldNumber_IsNeitherWrittenNorEmptied) {
    const std::string appFile = "/tmp/application.dat";
    const std::string appData = "the application's own data\n";
    for (const bool pastTheLimit : {false, true}) {
        SCOPED_TRACE(pastTheLimit);
        clearLog();
        ChildProcess application([&] {
            log("before");
            const int number = heldLogDescriptor();
            if (number < 0) return 10;
            close(number);
            const int own = open(appFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (own != number && (dup2(own, number) != number || close(own) != 0)) return 11;
            if (write(number, appData.data(), appData.size()) != static_cast<ssize_t>(appData.size())) return 12;
            if (pastTheLimit) writeFileOfSize(kLogPath, MAXLOGFILESIZE + 1);
            log("after");
            log("next");
            return 0;
        });
        ASSERT_EQ(application.wait(), 0);
        EXPECT_EQ(readFile(appFile), appData);
        const std::vector<std::string> expected =
            pastTheLimit ? std::vector<std::string>{"next"} : std::vector<std::string>{"before", "after", "next"};
        EXPECT_EQ(logTexts(), expected);
        const std::vector<std::string> emptying = {"DoLog() fileSize>MAXLOGFILESIZE ! fileSize=1048577\r"};
        EXPECT_EQ(logReports(application.console()), pastTheLimit ? emptying : std::vector<std::string>{});
    }
}

// A process started with standard descriptors closed: the log must not take their
// numbers, or the console text would land in it.
TEST(DoLogDescriptor, ClosedStandardDescriptors_StayClosedAndConsoleTextStaysOut) {
    const std::vector<std::vector<int>> closedSets = {{0}, {1}, {2}, {0, 1, 2}};
    for (const auto &closed : closedSets) {
        SCOPED_TRACE(closed.size() == 1 ? std::to_string(closed[0]) : "all three");
        clearLog();
        ChildProcess program([&] {
            for (const int fd : closed) close(fd);
            log("line");
            int stillTaken = 0;
            for (const int fd : closed) {
                if (fcntl(fd, F_GETFD) != -1) stillTaken |= 1 << fd;
            }
            std::fputs("console text\n", stdout);
            std::fflush(stdout);
            std::fputs("error text\n", stderr);
            return stillTaken;
        });
        EXPECT_EQ(program.wait(), 0) << "bit n: descriptor n was given to the log";
        EXPECT_EQ(logTexts(), std::vector<std::string>{"line"});
        EXPECT_EQ(readLogFile().find(" text\n"), std::string::npos) << readLogFile();
    }
}

// A console that nobody reads yet, filled to the brim: the next line written to it waits.
struct StalledConsole {
    StalledConsole() {
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        fcntl(ends[1], F_SETPIPE_SZ, 4096);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const std::string dots(4096, '.');
        while (write(ends[1], dots.data(), dots.size()) > 0 || write(ends[1], ".", 1) > 0) {
        }
        fcntl(ends[1], F_SETFL, 0);
    }
    ~StalledConsole() {
        for (const int end : ends) {
            if (end >= 0) close(end);
        }
    }
    int writeEnd() const { return ends[1]; }
    // Reads everything written after the filling, until the last writer has closed it.
    std::string drain() {
        close(ends[1]);
        ends[1] = -1;
        std::string text;
        char chunk[4096];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
        const std::size_t written = text.find_first_not_of('.');
        return written == std::string::npos ? "" : text.substr(written);
    }
    int ends[2] = {-1, -1};
};

// One process finds the file past the limit and is slow to report it on its console;
// meanwhile another process logs. The first must have emptied the file before it
// reports, not afterwards over the other's fresh lines.
TEST(DoLogLimit, EmptyingSlowedByTheConsole_KeepsTheOtherProcessesFreshLines) {
    clearLog();
    writeFileOfSize(kLogPath, MAXLOGFILESIZE + 1);
    StalledConsole console;
    ASSERT_GE(console.writeEnd(), 0);

    ChildProcess first([] {
        // As on a terminal: each console line goes out when it is complete.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        log("first");
        return 0;
    }, console.writeEnd());
    ASSERT_TRUE(first.waitUntilBlockedIn("pipe_write")) << "the first process never waited on its console";
    ChildProcess second([] {
        for (const std::string &text : numbered("second ", 0, 100)) log(text);
        return 0;
    });
    ASSERT_EQ(second.wait(), 0);
    const std::string firstConsole = console.drain();
    ASSERT_EQ(first.wait(), 0);

    EXPECT_EQ(logTexts(), numbered("second ", 0, 100));
    EXPECT_EQ(logReports(firstConsole).size() + logReports(second.console()).size(), 1u)
        << firstConsole << second.console();
}

// This process is in the middle of emptying the file (it holds the lock) when a process it
// started finds the file past the limit: that one waits, sees the emptied file and writes
// its line instead of emptying the file again.
TEST(DoLogLimit, AnotherProcessEmptying_IsWaitedForAndTheSizeReadAgain) {
    clearLog();
    log("this process's first line");
    const int held = heldLogDescriptor();
    ASSERT_GE(held, 0);
    writeFileOfSize(kLogPath, MAXLOGFILESIZE + 1);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ChildProcess other([] {
        log("other");
        return 0;
    });
    other.waitUntilBlockedIn("lock");
    ASSERT_EQ(ftruncate(held, 0), 0);
    log("fresh 1");
    log("fresh 2");
    ASSERT_EQ(flock(held, LOCK_UN), 0);
    ASSERT_EQ(other.wait(), 0);

    EXPECT_EQ(logTexts(), (std::vector<std::string>{"fresh 1", "fresh 2", "other"}));
    EXPECT_EQ(logReports(other.console()), std::vector<std::string>{});
}

// Where fs.protected_hardlinks is off, any user can link someone else's file at the log's
// name: that file is neither filled nor, past the limit, emptied.
TEST(DoLog, HardLinkAtTheLogPath_IsRefusedAndItsFileKept) {
    const char *victim = "/tmp/linked-victim";
    for (const std::size_t size : {std::size_t{2000000}, std::size_t{10}}) {
        SCOPED_TRACE(size);
        clearLog();
        unlink(victim);
        writeFileOfSize(victim, size);
        ASSERT_EQ(chmod(victim, 0600), 0);
        ASSERT_EQ(link(victim, kLogPath), 0);
        testing::internal::CaptureStdout();
        log("into the link?");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoLog() ab fp==NULL!\n");
        EXPECT_EQ(sizeOf(victim), static_cast<off_t>(size));
        EXPECT_TRUE(readFile(victim) == std::string(size, 'x'));
        unlink(kLogPath);
        unlink(victim);
    }
}

// Root, and the user nobody as the other local user.
class DoLogOwner : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to be root and another user";
        const passwd *user = getpwnam("nobody");
        if (user == nullptr || access("/usr/sbin/runuser", X_OK) != 0) GTEST_SKIP() << "no user nobody or no runuser";
        nobody = user->pw_uid;
        nogroup = user->pw_gid;
        // Root inside a user namespace of an ordinary user has no nobody to become.
        if (runAsNobody("true") != 0) GTEST_SKIP() << "cannot run a program as nobody here";
        clearLog();
    }
    void TearDown() override { clearLog(); }

    static int runAsNobody(const std::string &shellCommand) {
        const std::string command = "/usr/sbin/runuser -u nobody -- /bin/sh -c '" + shellCommand + "'";
        return std::system(command.c_str());
    }
    // A line logged by a process of the user nobody.
    int logAsNobody(const std::string &text) {
        ChildProcess process([&] {
            if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) return 10;
            log(text);
            return 0;
        });
        return process.wait();
    }

    uid_t nobody = 0;
    gid_t nogroup = 0;
};

TEST_F(DoLogOwner, FileAnotherUserCreated_IsNotWrittenByRoot) {
    ASSERT_EQ(runAsNobody("umask 077; echo kept by nobody > /tmp/kvexLog.log"), 0);
    testing::internal::CaptureStdout();
    log("root's line");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoLog() ab fp==NULL!\n");
    EXPECT_EQ(readLogFile(), "kept by nobody\n");
    struct stat st{};
    ASSERT_EQ(stat(kLogPath, &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(DoLogOwner, OwnFileOrTheFoldersOwners_IsWritten) {
    ASSERT_EQ(runAsNobody("echo kept by nobody > /tmp/kvexLog.log"), 0);
    ASSERT_EQ(logAsNobody("nobody's line"), 0);
    EXPECT_EQ(logTexts(), std::vector<std::string>{"nobody's line"});

    // /tmp belongs to root: root's log is one that every user may write to.
    clearLog();
    log("root's line");
    ASSERT_EQ(chmod(kLogPath, 0666), 0);
    ASSERT_EQ(logAsNobody("nobody's line"), 0);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"root's line", "nobody's line"}));
}

}  // namespace
