/*
 * Runs a private cupsd for a test, on a loopback port and with its configuration, spool and logs
 * in one folder. The constructor does all the work through start(), which checks the conditions,
 * lays out the folder, spawns the daemon and waits until it accepts connections. If a step reports
 * failure, the reason is left in failure_ and a daemon still running is stopped. The folder is
 * wiped at the start and not at the end, so the logs outlive the daemon.
 */
#include "cups_daemon.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "loopback_port.h"

// POSIX leaves this declaration to the program. It is passed on so that cupsd inherits the test's
// environment.
extern char **environ;

namespace mtxfilter::test {

namespace {

namespace fs = std::filesystem;

constexpr const char *kCupsd = "/usr/sbin/cupsd";
constexpr const char *kSystemServerBin = "/usr/lib/cups";

}  // namespace

CupsDaemon::CupsDaemon(const std::string &folder) : folder_(folder) {
    // Only the timeout in start() returns false with a live child; a daemon that died by itself
    // has been reaped there and pid_ set to -1.
    if (!start() && pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // Keeps the destructor from signalling a process id that the system may have given to
        // another process since.
        pid_ = -1;
    }
}

CupsDaemon::~CupsDaemon() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

bool CupsDaemon::start() {
    // The conditions are checked before the folder is touched, so a test that cannot run leaves
    // its contents alone.
    if (::geteuid() != 0) {
        failure_ = "cupsd runs filters as the lp user only when started as root, and this test is not root";
        return false;
    }
    if (::access(kCupsd, X_OK) != 0) {
        failure_ = std::string(kCupsd) + " is missing (package cups-daemon)";
        return false;
    }
    const int port = ostrel::test::freeLoopbackPort();
    if (port <= 0) {
        failure_ = "no free loopback port";
        return false;
    }
    server_ = "127.0.0.1:" + std::to_string(port);

    // Deletes everything in the folder, so it must belong to this daemon alone. It also keeps an
    // earlier run's error log out of logTail().
    fs::remove_all(folder_);
    for (const char *sub : {"spool", "cache", "state", "logs", "tmp", "serverbin"}) {
        fs::create_directories(folder_ + "/" + sub);
    }
    // The folder belongs to root, so lp gets through to tmp and serverbin only by the read and
    // execute rights of others.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    // The filters run as lp and keep their scratch files here.
    fs::permissions(folder_ + "/tmp", fs::perms::all | fs::perms::sticky_bit);
    // The system's helper programs as they are; the filters and backends one by one, so
    // that a driver's filter can be added beside them and a test can stand in for a backend.
    for (const char *sub : {"daemon", "cgi-bin", "notifier", "monitor"}) {
        // These folders are optional, and a link to a missing one would dangle. The filter and
        // backend folders below are required: the directory iterator throws if one is absent.
        if (fs::exists(std::string(kSystemServerBin) + "/" + sub)) {
            fs::create_directory_symlink(std::string(kSystemServerBin) + "/" + sub, folder_ + "/serverbin/" + sub);
        }
    }
    for (const char *sub : {"filter", "backend"}) {
        fs::create_directories(folder_ + "/serverbin/" + sub);
        for (const fs::directory_entry &program : fs::directory_iterator(std::string(kSystemServerBin) + "/" + sub)) {
            fs::create_symlink(program.path(), folder_ + "/serverbin/" + sub + "/" + program.path().filename().string());
        }
    }

    // The temporary stream closes at the end of the statement, so the file is complete before
    // cupsd is spawned. The same holds for the second file.
    std::ofstream(folder_ + "/cupsd.conf") << "LogLevel debug\n"
                                           << "Listen " << server_ << "\n"
                                           << "Browsing Off\n"
                                           << "DefaultAuthType None\n"
                                           << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                           << "</Policy>\n";
    // The working folders and logs are redirected into the test's folder, which keeps jobs and
    // queues apart from those of the system's own cupsd.
    std::ofstream(folder_ + "/cups-files.conf") << "ServerRoot " << folder_ << "\n"
                                                << "ServerBin " << folder_ << "/serverbin\n"
                                                << "RequestRoot " << folder_ << "/spool\n"
                                                << "CacheDir " << folder_ << "/cache\n"
                                                << "StateDir " << folder_ << "/state\n"
                                                << "TempDir " << folder_ << "/tmp\n"
                                                << "ErrorLog " << folder_ << "/logs/error_log\n"
                                                << "AccessLog " << folder_ << "/logs/access_log\n"
                                                << "PageLog " << folder_ << "/logs/page_log\n"
                                                << "User lp\nGroup lp\nSystemGroup root\nFileDevice No\n";

    // Named strings, because argv keeps pointers into them until the spawn.
    const std::string conf = folder_ + "/cupsd.conf";
    const std::string files = folder_ + "/cups-files.conf";
    // With "-f" cupsd stays in the foreground, so pid_ is the daemon itself. If it detached, the
    // waits and signals would reach a parent that had already gone.
    std::vector<char *> argv{const_cast<char *>(kCupsd), const_cast<char *>("-f"), const_cast<char *>("-c"),
                             const_cast<char *>(conf.c_str()), const_cast<char *>("-s"),
                             const_cast<char *>(files.c_str()), nullptr};
    if (::posix_spawn(&pid_, kCupsd, nullptr, nullptr, argv.data(), environ) != 0) {
        failure_ = "cupsd cannot be started";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ostrel::test::loopbackAccepts(port)) {
        // WNOHANG gives 0 while the child runs, so an early exit is noticed within about 50 ms and
        // not after the full 20 s. This call also reaps the child, hence the -1.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            failure_ = "cupsd stopped at start:\n" + logTail();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // pid_ stays set here, which tells the constructor to stop the daemon.
            failure_ = "cupsd does not answer on " + server_ + ":\n" + logTail();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Returns up to the last 30 lines of the error log that are not debug messages, or an empty string
// if there is no log yet.
std::string CupsDaemon::logTail() const {
    std::ifstream in(folder_ + "/logs/error_log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // With position 0, rfind tests only the start of the line. The debug level set in
        // cupsd.conf would otherwise crowd the real errors out of the tail.
        if (line.rfind("D ", 0) != 0) lines.push_back(line);
    }
    std::ostringstream tail;
    // With 45 lines the output starts at index 15. The size is compared first because the
    // subtraction is unsigned and would wrap for fewer than 30.
    for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) tail << lines[i] << "\n";
    return tail.str();
}

}  // namespace mtxfilter::test
