// A staging root for installer runs: a copy of the sample package on its "medium", the
// registry store inside the root, and the files an immutable flag keeps from anyone.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace installer::test {

class Stage {
public:
    // A fresh folder under /tmp named after `name` and the running test (tests run side by
    // side, and the installer looks for running programs by path), holding the root and
    // the medium.
    explicit Stage(const std::string &name);
    ~Stage();

    // Copies the sample package to the medium as folder "Driver", with the installer
    // program beside its install.ini when `withProgram`.
    void preparePackage(bool withProgram = true);
    // Replaces the package name in the medium's install.ini.
    void setPackageName(const std::string &name);

    std::string dir;      // the stage's own folder
    std::string root;     // the --root folder
    std::string medium;   // the package folder on the medium
    std::string home;     // $HOME of the runs, inside the root
    std::string base() const { return root + "/opt/Vorn"; }
    std::string installed() const { return base() + "/Driver"; }
    std::string store() const { return root + "/var/lib/install/registry.sqlite"; }

    // The values of a key under the Uninstall key, name to data.
    std::map<std::string, std::string> values(const std::string &key) const;
    std::vector<std::string> packageKeys() const;
    std::vector<std::string> restartQueue() const;

    // Keeps a file from being deleted by anyone, root included, or lets it go again: the
    // immutable flag, or where the file system has none, the file bind-mounted onto itself
    // (a mount point cannot be unlinked). False when neither can be done here.
    bool holdFile(const std::string &path, bool held);

private:
    enum class Hold { Flag, Mount };
    std::map<std::string, Hold> held_;
};

// The output and exit code of a program run to the end of its output (the end of a
// removal's copy too, which writes to the same output).
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};
// `environment` adds NAME=VALUE entries; `workFolder` is the folder it starts in (this
// process's when empty); with `withErrors`, standard error goes into the output too.
ProgramRun runProgram(const std::vector<std::string> &command, const std::string &home,
                      const std::vector<std::string> &environment = {}, const std::string &workFolder = {},
                      bool withErrors = false);

// Runs a shell command as the user nobody (a second local user); its exit code.
int asNobody(const std::string &command);

// A second process that waits for an inotify event (`mask`) on `path` and then, as the
// user nobody when `asNobodyUser`, does `act` once: the swap a local user makes at the very
// moment the installer touches the file. Ready when constructed; `done` waits for it and
// says whether it acted.
class SwapOnEvent {
public:
    SwapOnEvent(const std::string &path, unsigned mask, std::function<void()> act, bool asNobodyUser = false);
    ~SwapOnEvent();
    bool done();

private:
    int pid_ = -1;
};

bool exists(const std::string &path);
std::string readFile(const std::string &path);

}  // namespace installer::test
