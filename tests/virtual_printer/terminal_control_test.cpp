// The program reads control lines only from a terminal whose foreground job it is: started
// with `&` from an interactive shell it neither stops on the shell's input (SIGTTIN) nor
// takes its lines, and it serves clients; made the foreground job it reads them; from a
// pipe it reads none.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "loopback_port.h"

namespace {

constexpr char kStopped = 100;  // the shell's report: the printer stopped (+ the signal)

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) read = fds[0], write = fds[1];
    }
    ~Pipe() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
    }
};

[[noreturn]] void execPrinter(int port) {
    const std::string portText = std::to_string(port);
    const char *argv[] = {MTX_VIRTUAL_PRINTER, "--bind", "127.0.0.1", "--port", portText.c_str(),
                          "--output", "/tmp/vp-output", nullptr};
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    execv(argv[0], const_cast<char *const *>(argv));
    _exit(127);
}

// Waits (at most ten seconds) for the printer to listen.
bool waitForListener(int port) {
    for (int i = 0; i < 1000; ++i) {
        if (ostrel::test::loopbackAccepts(port)) return true;
        usleep(10 * 1000);
    }
    return false;
}

// Asks the drawer status (DLE EOT 1) over TCP: true when the one status byte comes back.
bool printerAnswers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    bool answered = false;
    if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) {
        const unsigned char query[] = {0x10, 0x04, 0x01};
        if (send(fd, query, sizeof query, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof query)) {
            pollfd p{fd, POLLIN, 0};
            unsigned char status = 0;
            answered = poll(&p, 1, 10000) == 1 && recv(fd, &status, 1, 0) == 1;
        }
    }
    close(fd);
    return answered;
}

// The exit code (128 + the signal for a killed process); -1, and the process killed, when
// it has not ended within twenty seconds.
int exitCodeOf(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (ended < 0) return -1;
        usleep(10 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// A job-control shell in miniature on a pseudo-terminal of its own: the session leader,
// with the printer started as a background job, its signals at their defaults as a shell
// leaves them. A byte on `commands` makes the printer the foreground job, its end closes
// `commands`: the shell then ends with the printer's exit code, or kStopped plus the signal
// when the printer stopped, which it kills.
pid_t startShellWithBackgroundPrinter(const std::string &terminal, int commands, int port) {
    pid_t shell = fork();
    if (shell != 0) return shell;
    setsid();
    int tty = open(terminal.c_str(), O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(126);
    pid_t printer = fork();
    if (printer == 0) {
        setpgid(0, 0);
        signal(SIGTTIN, SIG_DFL);
        signal(SIGTTOU, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(tty, STDIN_FILENO);
        execPrinter(port);
    }
    setpgid(printer, printer);
    signal(SIGTTOU, SIG_IGN);  // tcsetpgrp from what is then a background group
    char command;
    if (read(commands, &command, 1) == 1) tcsetpgrp(tty, printer);
    int status = 0;
    if (waitpid(printer, &status, WUNTRACED) != printer) _exit(125);
    if (WIFSTOPPED(status) || WIFSIGNALED(status)) {
        kill(printer, SIGKILL);
        _exit(kStopped + (WIFSTOPPED(status) ? WSTOPSIG(status) : WTERMSIG(status)));
    }
    _exit(WEXITSTATUS(status));
}

TEST(TerminalControl, BackgroundJob_ServesClientsAndLeavesTypedLinesUntilItIsForeground) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    const int port = ostrel::test::freeLoopbackPort();
    ASSERT_GT(port, 0);
    Pipe commands;
    const pid_t shell = startShellWithBackgroundPrinter(terminal, commands.read, port);
    ASSERT_GT(shell, 0);
    ASSERT_TRUE(waitForListener(port));

    // A line typed at the shell's prompt: a background reader would stop on it.
    const std::string typed = "quit\n";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_TRUE(printerAnswers(port));
    EXPECT_TRUE(printerAnswers(port));

    // `fg`: the printer reads the waiting line and quits.
    ASSERT_EQ(write(commands.write, "f", 1), 1);
    const int shellEnd = exitCodeOf(shell);
    if (shellEnd < 0) kill(-shell, SIGKILL);  // what is left of its session
    EXPECT_EQ(shellEnd, 0) << "100 + N: the printer stopped on signal N";
    close(master);
}

TEST(TerminalControl, InputFromAPipe_IsNoControlLine) {
    const int port = ostrel::test::freeLoopbackPort();
    ASSERT_GT(port, 0);
    Pipe input;
    const pid_t printer = fork();
    if (printer == 0) {
        dup2(input.read, STDIN_FILENO);
        execPrinter(port);
    }
    ASSERT_TRUE(waitForListener(port));
    const std::string lines = "quit\n";
    ASSERT_EQ(write(input.write, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));

    EXPECT_TRUE(printerAnswers(port));
    EXPECT_TRUE(printerAnswers(port));
    kill(printer, SIGTERM);
    EXPECT_EQ(exitCodeOf(printer), 0);
}

}  // namespace
