/*
 * Checks how POS_Output_SendLocalFile() passes a local file to the printer: the bytes that arrive,
 * the return code and the log lines. writeFile() puts known content under /tmp, the call sends it
 * over the session's port, and sent() and printerTexts() give back what came out. The log is
 * cleared before each call whose whole log or last line is compared, so that older lines can't get
 * in the way.
 */
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

using SendFileTest = PrinterSession;

// Writes `size` pseudo-random bytes, zeros included, to a fresh file under /tmp.
Bytes writeFile(const std::string &path, std::size_t size) {
    // Seeding with the size gives the same bytes for a given size on each run, so a mismatch can
    // be reproduced.
    std::mt19937 random(static_cast<unsigned>(size));
    Bytes content(size);
    for (auto &byte : content) byte = static_cast<std::uint8_t>(random());
    std::FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    if (!content.empty()) {
        EXPECT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
    }
    std::fclose(file);
    return content;
}

TEST_F(SendFileTest, SendsEveryByteOfTheFile_AroundThePieceSize) {
    // A piece holds 1024 bytes, so 1023, 1024 and 1025 lie around one full piece, 2048 is exactly
    // two, and 70000 is 68 full pieces and a last one of 368.
    for (std::size_t size : {std::size_t{1}, std::size_t{1023}, std::size_t{1024}, std::size_t{1025},
                             std::size_t{2048}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        std::string path = "/tmp/receipt_" + std::to_string(size) + ".bin";
        Bytes content = writeFile(path, size);
        clearLog();
        EXPECT_EQ(POS_Output_SendLocalFile(path.c_str()), 0);
        EXPECT_EQ(sent(), content);
        EXPECT_EQ(printerTexts(), (std::vector<std::string>{
                                      printerText("POS_Output_SendLocalFile() begin..."),
                                      printerText("POS_Output_SendLocalFile() ready Kvex_serial_write(),path=" + path),
                                      printerText("POS_Output_SendLocalFile() Kvex_serial_write() Success! sent=" +
                                                  std::to_string(size)),
                                  }));
    }
}

TEST_F(SendFileTest, EmptyFile_SucceedsAndSendsNothing) {
    writeFile("/tmp/empty.txt", 0);
    EXPECT_EQ(POS_Output_SendLocalFile("/tmp/empty.txt"), 0);
    EXPECT_EQ(sent(), Bytes{});
    EXPECT_TRUE(logHas(printerText("POS_Output_SendLocalFile() Kvex_serial_write() Success! sent=0")));
}

TEST_F(SendFileTest, UnusablePaths_AreRefusedWithTheirCodeAndSendNothing) {
    // Linux lets a folder be opened for reading and fails the first read with errno 21, which is
    // how the -3 case gets past fopen(). The folder must not exist yet, or the test stops here.
    ASSERT_EQ(mkdir("/tmp/a_folder", 0700), 0);
    struct Case {
        const char *path;
        int code;
        std::string logText;
    };
    const std::vector<Case> cases = {
        {nullptr, -1, "POS_Output_SendLocalFile() (path==NULL)||(strlen(path)==0)!"},
        {"", -1, "POS_Output_SendLocalFile() (path==NULL)||(strlen(path)==0)!"},
        {"/tmp/no_such_file.txt", -2, "POS_Output_SendLocalFile() fopen() fail! path=/tmp/no_such_file.txt,errno=2"},
        {"/tmp/a_folder", -3, "POS_Output_SendLocalFile() fread() fail! path=/tmp/a_folder,errno=21,sent=0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logText);
        clearLog();
        EXPECT_EQ(POS_Output_SendLocalFile(c.path), c.code);
        EXPECT_EQ(sent(), Bytes{});
        std::vector<std::string> texts = printerTexts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), printerText(c.logText));
    }
}

TEST_F(SendFileTest, ShortSend_ReportsTheFailedPiece) {
    writeFile("/tmp/receipt.txt", 1500);
    // With the port closed the first write fails. 1500 bytes would go as 1024 and 476, so the log
    // names a piece of 1024 with nothing sent before it.
    ClosePort();
    clearLog();
    EXPECT_EQ(POS_Output_SendLocalFile("/tmp/receipt.txt"), -4);
    EXPECT_TRUE(logHas(printerText("POS_Output_SendLocalFile() Kvex_serial_write() fail! ret=-1,len=1024,sent=0")));
}

}  // namespace
}  // namespace ostrel::test
