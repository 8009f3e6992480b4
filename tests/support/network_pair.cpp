#include "network_pair.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char **environ;

namespace ostrel::test {

namespace {

// A process in a network namespace of its own, with its loopback up, until it is killed.
pid_t holdNamespace() {
    pid_t pid = -1;
    char *argv[] = {const_cast<char *>("unshare"), const_cast<char *>("-n"), const_cast<char *>("sleep"),
                    const_cast<char *>("infinity"), nullptr};
    if (::posix_spawnp(&pid, "unshare", nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

bool run(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Waits until the holder has left the test's namespace (its unshare is done).
bool entered(pid_t pid) {
    const std::string own = "readlink /proc/self/ns/net";
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (!run("test \"$(readlink /proc/" + std::to_string(pid) + "/ns/net)\" = \"$(" + own + ")\"")) return true;
        ::usleep(10000);
    }
    return false;
}

}  // namespace

NetworkPair::NetworkPair() {
    server_ = holdNamespace();
    client_ = holdNamespace();
    if (server_ < 0 || client_ < 0 || !entered(server_) || !entered(client_)) {
        failure_ = "cannot make the network namespaces (unshare -n)";
        return;
    }
    // Made in the namespaces themselves: the names are theirs alone.
    if (!run("ip link add mtxserver netns " + std::to_string(server_) + " type veth peer name mtxclient netns " +
             std::to_string(client_))) {
        failure_ = "cannot make the veth pair (ip link)";
        return;
    }
    const bool up = run(onServer() + "sh -c 'ip link set lo up && ip addr add " + kServerAddress +
                        "/24 dev mtxserver && ip link set mtxserver up'") &&
                    run(onClient() + "sh -c 'ip link set lo up && ip addr add " + kClientAddress +
                        "/24 dev mtxclient && ip link set mtxclient up'");
    if (!up) failure_ = "cannot bring the veth pair up";
}

NetworkPair::~NetworkPair() {
    for (pid_t pid : {server_, client_}) {
        if (pid <= 0) continue;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

}  // namespace ostrel::test
