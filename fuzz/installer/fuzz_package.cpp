// Whole packages made from the input (install.ini and a small tree of files, folders and
// links, some leading out of the package, at a canary folder beside the root) go through
// an unattended install and removal under a scratch root. The engine runs in a child that
// is the user nobody in a mount namespace of its own, so a guard that fails can only damage
// what nobody may write: the canary. Anything changed in the canary fails the input.
//
// The input also picks a swap: a second process that, at the moment inotify reports,
// puts a link to the canary in place of the package folder (its script just read), of the
// installed folder (its first file just copied) or of the removal's private folder (just
// made), the folder itself moved aside.
//
// The package's programs are not started: what they do is the package author's, and the
// target looks at the installer's own file work.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files_of_program_at.h"
#include "linux/linux_platform.h"
#include "run_view.h"
#include "u_install.h"
#include "u_log.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The scratch folder of this process: the root, the medium and the canary beside them.
struct Scratch {
    std::string top = "/tmp/fuzz-package-" + std::to_string(getpid());
    std::string root = top + "/root";
    std::string medium = top + "/medium/Driver";
    std::string canary = top + "/canary";
};

const Scratch &scratch() {
    static const Scratch folders;
    return folders;
}

bool asRoot() { return geteuid() == 0; }

// Everything in the canary: type, mode, owner, size and content or link target.
std::map<std::string, std::string> snapshot(const std::string &folder) {
    std::map<std::string, std::string> seen;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        struct stat info {};
        if (lstat(it->path().c_str(), &info) != 0) continue;
        std::ostringstream state;
        state << std::oct << info.st_mode << ' ' << std::dec << info.st_uid << ' ' << info.st_size << ' ';
        if (S_ISLNK(info.st_mode)) {
            state << fs::read_symlink(it->path(), error).string();
        } else if (S_ISREG(info.st_mode)) {
            std::ifstream file(it->path(), std::ios::binary);
            state << file.rdbuf();
        }
        seen[it->path().string()] = state.str();
    }
    struct stat top {};
    if (lstat(folder.c_str(), &top) == 0) seen[folder] = std::to_string(top.st_mode) + " " + std::to_string(top.st_uid);
    return seen;
}

void makeCanary() {
    const Scratch &s = scratch();
    fs::create_directories(s.canary + "/inner");
    std::ofstream(s.canary + "/victim") << "canary\n";
    std::ofstream(s.canary + "/secret") << "secret\n";
    std::ofstream(s.canary + "/inner/program.sh") << "#!/bin/sh\n";
    chmod((s.canary + "/secret").c_str(), 0600);
    chmod((s.canary + "/inner/program.sh").c_str(), 0755);
    if (asRoot()) {
        for (const std::string &path : {s.canary, s.canary + "/inner", s.canary + "/victim", s.canary + "/secret",
                                        s.canary + "/inner/program.sh"}) {
            if (chown(path.c_str(), kNobody, kNoGroup) != 0) std::abort();
        }
    }
    chmod(s.canary.c_str(), 0777);
}

// The package from the input: a tree of up to 12 entries and a script.
void makePackage(FuzzedDataProvider &input) {
    const Scratch &s = scratch();
    fs::create_directories(s.medium);
    static const char *const kNames[] = {"a", "b", "lib.so", "lib.so.1", ".tool", "sub", "lnk", "install", "x y"};
    static const char *const kTargets[] = {"a", "sub", "lib.so.1", "..", "../..", "../../..", "../../canary",
                                           "../../canary/victim", "sub/../..", "/", "/tmp", "."};
    std::vector<std::string> folders{""};
    std::vector<std::string> entries;
    const int count = input.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < count; ++i) {
        const std::string parent = folders[input.ConsumeIntegralInRange<std::size_t>(0, folders.size() - 1)];
        const std::string name = input.ConsumeBool() ? kNames[input.ConsumeIntegralInRange<std::size_t>(0, 8)]
                                                     : input.ConsumeRandomLengthString(8);
        if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." ||
            name == ".." || (parent.empty() && name == "install.ini")) {
            continue;
        }
        const std::string relative = parent + "/" + name;
        const std::string path = s.medium + relative;
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            if (mkdir(path.c_str(), 0755) == 0) folders.push_back(relative);
            break;
        case 1: {
            std::string target = input.ConsumeBool() ? kTargets[input.ConsumeIntegralInRange<std::size_t>(0, 11)]
                                                     : input.ConsumeRandomLengthString(32);
            if (input.ConsumeIntegralInRange(0, 7) == 0) target = s.canary;
            if (target.find('\0') == std::string::npos && !target.empty()) symlink(target.c_str(), path.c_str());
            break;
        }
        default: {
            // Made new, never through a link of the package made before under this name:
            // that one may lead anywhere on the machine.
            const std::string content = input.ConsumeRandomLengthString(64);
            const mode_t mode = input.ConsumeIntegral<std::uint16_t>() & 07777;
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
                if (!written || fchmod(fd, mode) != 0) std::abort();
                close(fd);
            }
            break;
        }
        }
        entries.push_back(relative);
    }
    static const char *const kHeaders[] = {"[Fonts]", "[System32]", "[system64]", "[Desktop]", "[Start]",
                                           "[StartUp]", "[CleanUp]", "[execW7]", "[R_execW7]"};
    std::string script = "[Install]\r\nPkg V1.0\r\n";
    const int sections = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < sections; ++i) {
        const int which = input.ConsumeIntegralInRange(0, 8);
        script += std::string(kHeaders[which]) + "\r\n";
        const int lines = input.ConsumeIntegralInRange(0, 4);
        for (int line = 0; line < lines; ++line) {
            if (which >= 7) script += "Rodar?\r\n";
            std::string entry;
            const int form = input.ConsumeIntegralInRange(0, 3);
            if (form <= 1 && !entries.empty()) {
                entry = entries[input.ConsumeIntegralInRange<std::size_t>(0, entries.size() - 1)];
                if (form == 1) entry += "/" + input.ConsumeRandomLengthString(6);
            } else {
                entry = input.ConsumeRandomLengthString(24);
            }
            for (char &c : entry) {
                if (c == '/') c = '\\';
            }
            script += entry + "\r\n";
        }
    }
    script += input.ConsumeRemainingBytesAsString();
    const int fd = open((s.medium + "/install.ini").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) std::abort();
    close(fd);
}

// The package's programs are not run; the installer still believes it runs from the
// medium.
class ProgramsNotRun final : public installer::Programs {
public:
    explicit ProgramsNotRun(std::string own) : own_(std::move(own)) {}
    std::optional<long> start(const std::string &, const std::vector<std::string> &, const std::string &, bool) override {
        return 1;
    }
    bool wait(long) override { return true; }
    std::optional<int> exitCode(long) override { return 0; }
    std::vector<std::string> runningPrograms() override { return {}; }
    std::string ownProgramPath() override { return own_; }

private:
    std::string own_;
};

class Silent final : public installer::RunView, public installer::Questions {
public:
    void showProgress(int, const std::string &) override {}
    void showSystem(const std::string &) override {}
    void setBusy(bool) override {}
    void showMessage(const std::string &) override {}
    std::string chooseFolder(const std::string &) override { return {}; }
    void showReport(const std::vector<std::string> &) override {}
    int ask(const std::string &, unsigned) override { return installer::kAnswerYes; }
};

class NoWaits final : public desktop::Clock {
public:
    std::unique_ptr<desktop::Timer> createTimer(desktop::Milliseconds) override { return nullptr; }
    void sleep(desktop::Milliseconds) override {}
};

enum class Swap { None, PackageAtScriptRead, InstalledAtCopy, PrivateFolderAtRemoval };

struct Swapper {
    pid_t pid = -1;
};

std::string installedFolder() { return scratch().root + "/opt/Vorn/Driver"; }

// The swapper: the watch is in place before the engine starts, so the moment is never
// missed; it acts once, as nobody when this runs as root, and ends.
Swapper startSwapper(Swap swap) {
    const Scratch &s = scratch();
    std::string watched;
    std::uint32_t mask = 0;
    switch (swap) {
    case Swap::None:
        return {};
    case Swap::PackageAtScriptRead:
        watched = s.medium + "/install.ini";
        mask = IN_CLOSE_NOWRITE;
        break;
    case Swap::InstalledAtCopy:
        watched = installedFolder();
        mask = IN_MOVED_TO;
        break;
    case Swap::PrivateFolderAtRemoval:
        watched = s.root + "/tmp";
        mask = IN_CREATE;
        break;
    }
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, watched.c_str(), mask) < 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        if (asRoot() && (setgroups(0, nullptr) != 0 || syscall(SYS_setresgid, kNoGroup, kNoGroup, kNoGroup) != 0 ||
                         syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0)) {
            _exit(3);
        }
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t got = read(watch, events, sizeof events);
            if (got <= 0) _exit(0);
            std::string target = swap == Swap::PackageAtScriptRead ? s.medium : installedFolder();
            if (swap == Swap::PrivateFolderAtRemoval) {
                const auto *event = reinterpret_cast<const inotify_event *>(events);
                const std::string name = event->len > 0 ? event->name : "";
                if (name.rfind("install-", 0) != 0) continue;
                target = watched + "/" + name;
            }
            if (rename(target.c_str(), (target + ".away").c_str()) == 0) symlink(s.canary.c_str(), target.c_str());
            _exit(0);
        }
    }
    close(watch);
    return {pid};
}

void endSwapper(Swapper &swapper) {
    if (swapper.pid <= 0) return;
    kill(swapper.pid, SIGKILL);
    while (waitpid(swapper.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// In the child: install the package, then remove what was installed.
void installAndRemove() {
    const Scratch &s = scratch();
    installer::FolderInputs inputs;
    inputs.asRoot = true;
    inputs.home = "/home/fuzz";
    inputs.root = s.root;
    installer::LinuxPlatform host(inputs);
    ProgramsNotRun programs(s.medium + "/install");
    installer::Platform &real = host.platform();
    // The package's installer is this program, bound onto its name; the installed one is a
    // copy, taken for the running program.
    installer::test::FilesOfProgramAt files(real.files);
    installer::Platform platform{real.registry, real.files,   real.links, programs, real.system,
                                 real.folders,  real.separator, "install", real.selfCopyFolder};
    Silent silent;
    NoWaits clock;
    installer::Installer install(platform, silent, silent, clock, {{}, {}, {}, true, {}});
    install.Timer1Timer();
    const std::string installed = real.folders.programFiles + "/Vorn/Driver";
    if (!fs::is_directory(installed)) return;
    // The removal's first half: its copy of itself in a new private folder, started (not
    // run) and removed again.
    ProgramsNotRun installedProgram(installed + "/install");
    installer::Platform primaryPlatform{real.registry, files,   real.links, installedProgram, real.system,
                                        real.folders,  real.separator, "install", real.selfCopyFolder};
    installer::Installer primary(primaryPlatform, silent, silent, clock, {{installed}, {}, {}, true, {}});
    primary.Timer1Timer();
    installer::Installer removal(platform, silent, silent, clock, {{installed}, {}, {}, true, {}});
    removal.SOURCEDIR = installed;
    removal.state()._MODE = installer::Mode::Uninstall;
    try {
        removal.Instala();
    } catch (const installer::EndProgram &) {
    }
}

// The installer opens the package folder only when the program of its name there is the
// running one: this program is bound onto it, in the child's own mount namespace.
void runningProgramAt(const std::string &path) {
    std::error_code error;
    fs::remove_all(path, error);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (fd < 0) _exit(3);
    close(fd);
    // By its path: the file of /proc/self/exe lies on a mount of the namespace the fuzzer
    // started in.
    const std::string program = fs::read_symlink("/proc/self/exe", error).string();
    if (error || mount(program.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(3);
}

// The child: nobody, in its own mount namespace, when this runs as root.
[[noreturn]] void child() {
    if (asRoot()) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(3);
        runningProgramAt(scratch().medium + "/install");
        // Straight system calls: only this process changes its user.
        if (setgroups(0, nullptr) != 0 || syscall(SYS_setresgid, kNoGroup, kNoGroup, kNoGroup) != 0 ||
            syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0) {
            _exit(3);
        }
    }
    try {
        installAndRemove();
    } catch (const std::exception &) {
        // A failed run is an outcome; only what it changed outside its root counts.
    }
    _exit(0);
}

void chownTree(const std::string &folder) {
    std::error_code error;
    lchown(folder.c_str(), kNobody, kNoGroup);
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        lchown(it->path().c_str(), kNobody, kNoGroup);
    }
}

}  // namespace

void unmountScratch() {
    umount2(scratch().top.c_str(), MNT_DETACH);
    rmdir(scratch().top.c_str());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The trace log stays off: the fuzz run leaves no file of its own behind.
    installer::logSettings() = {};
    // As root, the whole scratch folder is a file system in memory, in a mount namespace of
    // this process's own: the registry's and the copies' flushes cost nothing, and nothing
    // of it is seen outside. Otherwise it stays on the disk.
    if (asRoot() && unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
        fs::create_directories(scratch().top);
        if (mount("fuzz-package", scratch().top.c_str(), "tmpfs", 0, "size=64m,mode=0755") == 0) std::atexit(unmountScratch);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const Scratch &s = scratch();
    std::error_code error;
    // Emptied, not removed: it may be the mount point of the scratch file system.
    for (const char *folder : {"/root", "/medium", "/canary"}) fs::remove_all(s.top + folder, error);
    fs::create_directories(s.root);
    // Only root writes here; nobody passes through to its own folders.
    chmod(s.top.c_str(), 0755);
    makeCanary();
    FuzzedDataProvider input(data, size);
    const auto swap = static_cast<Swap>(input.ConsumeIntegralInRange(0, 3));
    makePackage(input);
    // The folders the swaps watch are there before the run.
    if (swap == Swap::InstalledAtCopy) fs::create_directories(installedFolder());
    if (swap == Swap::PrivateFolderAtRemoval) fs::create_directories(s.root + "/tmp");
    if (asRoot()) {
        chownTree(s.root);
        chownTree(fs::path(s.medium).parent_path().string());
    }
    const std::map<std::string, std::string> before = snapshot(s.canary);

    std::fflush(nullptr);
    Swapper swapper = startSwapper(swap);
    const pid_t pid = fork();
    if (pid == 0) child();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    endSwapper(swapper);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "fuzz_package: the engine's child ended with status %d\n", status);
        std::abort();
    }
    const std::map<std::string, std::string> after = snapshot(s.canary);
    if (after != before) {
        for (const auto &[path, state] : before) {
            const auto now = after.find(path);
            if (now == after.end() || now->second != state) std::fprintf(stderr, "changed outside the root: %s\n", path.c_str());
        }
        for (const auto &[path, state] : after) {
            if (before.count(path) == 0) std::fprintf(stderr, "made outside the root: %s\n", path.c_str());
        }
        std::abort();
    }
    return 0;
}
