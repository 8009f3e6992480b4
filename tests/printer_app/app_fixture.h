// A test's printer application: the virtual printer on a loopback address of its own as
// the device of printer "receipts" on a server the test starts (see app_server.h).
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app_server.h"
#include "printer_host.h"

namespace mtxapp::test {

inline constexpr const char *kReceipts = "receipts";

class AppWithPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the server needs root (a mount namespace of its own)";
        vp::ServerOptions options;
        options.controlSocket = folder_ + "-vp.ctl";
        options.controlOnStdin = false;
        // A receipt ends at its cut; a short quiet period would split a job that waits.
        options.quietPeriod = std::chrono::seconds(30);
        std::filesystem::create_directories(std::filesystem::path(folder_).parent_path());
        printer_ = std::make_unique<vp::test::PrinterHost>(options);
        controlSocket_ = options.controlSocket;
        server_ = std::make_unique<AppServer>(folder_ + "/app");
        ASSERT_EQ(server_->failure(), "");
        std::string output;
        ASSERT_EQ(server_->run({"add", "-d", kReceipts, "-m", "mtx-r410_80mm", "-v",
                                "socket://" + printer_->address() + ":9100"},
                               &output),
                  0)
            << output << server_->logTail();
    }

    // A control line to the virtual printer ("paper out"); its reply.
    std::string control(const std::string &line) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", controlSocket_.c_str());
        std::string reply;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            const std::string text = line + "\n";
            if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
                char c = 0;
                while (::read(fd, &c, 1) == 1 && c != '\n') reply += c;
            }
        }
        ::close(fd);
        return reply;
    }

    std::string folder_ = (std::filesystem::path(testing::TempDir()) / "printer-app").lexically_normal().string();
    std::string controlSocket_;
    std::unique_ptr<vp::test::PrinterHost> printer_;
    std::unique_ptr<AppServer> server_;
};

}  // namespace mtxapp::test
