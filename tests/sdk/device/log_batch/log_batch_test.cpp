// The block writer behind CPCL_PrintBMP's byte lines, with another process logging line
// by line while lines wait in a block.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "device/log_text.h"
#include "ostrel.h"
#include "test_log.h"

namespace {

using ostrel::LogBatch;
using ostrel::test::ChildProcess;
using ostrel::test::clearLog;
using ostrel::test::kLogPath;
using ostrel::test::logTexts;

void writeFileOfSize(const char *path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(size, 'x');
}

off_t sizeOf(const char *path) {
    struct stat st{};
    return stat(path, &st) == 0 ? st.st_size : -1;
}

void log(const std::string &text) { DoLog(text.c_str(), static_cast<int>(text.size())); }

std::vector<std::string> numbered(const std::string &prefix, int from, int to) {
    std::vector<std::string> texts;
    for (int i = from; i < to; ++i) texts.push_back(prefix + std::to_string(i));
    return texts;
}

std::size_t emptyingReports(const std::string &console) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = console.find("DoLog() fileSize>MAXLOGFILESIZE", at)) != std::string::npos; ++at) ++count;
    return count;
}

// The batch measured the file just under the limit; before its own count reaches the
// limit, another process empties the file and writes fresh lines. Those stay, and so do
// the batch's.
TEST(LogBatch, FileEmptiedAndRefilledByAnotherProcess_KeepsBothProcessesLines) {
    clearLog();
    writeFileOfSize(kLogPath, MAXLOGFILESIZE - 2000);
    ChildProcess batchWriter([] {
        LogBatch batch;
        for (int i = 0; i < 10; ++i) batch.plain("batch %d", i);
        ChildProcess other([] {
            for (const std::string &text : numbered("other ", 0, 200)) log(text);
            return 0;
        });
        if (other.wait() != 0 || emptyingReports(other.console()) != 1) return 10;
        for (int i = 10; i < 200; ++i) batch.plain("batch %d", i);
        return 0;
    });
    ASSERT_EQ(batchWriter.wait(), 0);
    EXPECT_EQ(emptyingReports(batchWriter.console()), 0u) << batchWriter.console();

    const std::vector<std::string> texts = logTexts();
    ASSERT_GT(texts.size(), 200u);
    const std::vector<std::string> others(texts.begin(), texts.end() - 200);
    const std::vector<std::string> batch(texts.end() - 200, texts.end());
    EXPECT_EQ(batch, numbered("batch ", 0, 200));
    // The other process's lines from its emptying on, none missing.
    const int first = std::stoi(others.front().substr(6));
    EXPECT_EQ(others, numbered("other ", first, 200));
}

// Another process pushes the file past the limit and stops there; the block waiting in the
// batch must not be added to the oversized file: its first line empties it, as a single
// line would.
TEST(LogBatch, FilePushedPastTheLimitByAnotherProcess_IsEmptiedNotLeftOver) {
    clearLog();
    writeFileOfSize(kLogPath, MAXLOGFILESIZE - 2000);
    ChildProcess batchWriter([] {
        LogBatch batch;
        for (int i = 0; i < 10; ++i) batch.plain("batch %d", i);
        ChildProcess other([] {
            for (int i = 0; sizeOf(kLogPath) <= static_cast<off_t>(MAXLOGFILESIZE); ++i) log("other " + std::to_string(i));
            return 0;
        });
        if (other.wait() != 0 || emptyingReports(other.console()) != 0) return 10;
        for (int i = 10; i < 20; ++i) batch.plain("batch %d", i);
        return 0;
    });
    ASSERT_EQ(batchWriter.wait(), 0);
    EXPECT_EQ(emptyingReports(batchWriter.console()), 1u) << batchWriter.console();
    EXPECT_LE(sizeOf(kLogPath), static_cast<off_t>(MAXLOGFILESIZE));
    EXPECT_EQ(logTexts(), numbered("batch ", 1, 20));
}

}  // namespace
