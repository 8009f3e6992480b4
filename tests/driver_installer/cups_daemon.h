// A cupsd of the test's own: its configuration, spool, state and logs in a folder of its
// own, its ServerBin a folder of links to the system's filters and backends into which a
// driver can be installed, listening on a free loopback port. Runs as root, as CI does.
#pragma once

#include <sys/types.h>

#include <string>

namespace mtxfilter::test {

class CupsDaemon {
public:
    explicit CupsDaemon(const std::string &folder);
    ~CupsDaemon();
    CupsDaemon(const CupsDaemon &) = delete;
    CupsDaemon &operator=(const CupsDaemon &) = delete;

    // Empty when the daemon runs; else why it could not be started.
    const std::string &failure() const { return failure_; }
    // "127.0.0.1:PORT", what CUPS_SERVER names.
    const std::string &server() const { return server_; }
    std::string filterFolder() const { return folder_ + "/serverbin/filter"; }
    std::string backendFolder() const { return folder_ + "/serverbin/backend"; }
    // The last lines of the daemon's log, for failure messages.
    std::string logTail() const;

private:
    bool start();

    std::string folder_;
    std::string server_;
    std::string failure_;
    pid_t pid_ = -1;
};

}  // namespace mtxfilter::test
