#include "linux/linux_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "linux/safe_files.h"

namespace installer {

namespace {

// An empty value counts as unset, so a variable set to "" also gets the fallback.
std::string orDefault(const std::string &value, const std::string &fallback) { return value.empty() ? fallback : value; }

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

// XDG_DESKTOP_DIR from the user's user-dirs.dirs ("$HOME/..." or an absolute path). Run
// as root, a file another user owns, or one in a folder another user can change, decides
// nothing: it would choose where root writes and deletes.
std::string xdgDesktop(const std::string &configHome, const std::string &home) {
    const std::string file = configHome + "/user-dirs.dirs";
    if (geteuid() == 0) {
        struct stat info {};
        if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || safe::othersCanChange(file) ||
            safe::folderOthersCanChange(configHome)) {
            return {};
        }
    }
    std::ifstream dirs(file);
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        return value;
    }
    return {};
}

}  // namespace

// Turns a script's backslashes into "/": "fonts\a.ttf" becomes "fonts/a.ttf".
std::string hostPath(const std::string &scriptPath) {
    std::string path = scriptPath;
    for (char &c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

std::string canonicalFolder(const std::string &path) {
    if (path.empty()) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // weakly_canonical accepts a path whose last parts do not exist yet, so a folder still to be
    // made can be given too.
    std::string canonical = error ? path : std::filesystem::weakly_canonical(absolute, error).string();
    if (error) canonical = absolute.string();
    while (canonical.size() > 1 && canonical.back() == '/') canonical.pop_back();
    return canonical;
}

InstallFolders linuxFolders(const FolderInputs &in) {
    const std::string dataHome = orDefault(in.xdgDataHome, in.home + "/.local/share");
    const std::string configHome = orDefault(in.xdgConfigHome, in.home + "/.config");
    InstallFolders folders;
    if (in.asRoot) {
        folders.fonts = "/usr/local/share/fonts";
        folders.startup = "/etc/xdg/autostart";
        folders.commonPrograms = "/usr/local/share/applications";
        folders.programFiles = "/opt";
        folders.registryStore = "/var/lib/install/registry.sqlite";
    } else {
        folders.fonts = dataHome + "/fonts";
        folders.startup = configHome + "/autostart";
        folders.commonPrograms = dataHome + "/applications";
        folders.programFiles = in.home + "/.local/opt";
        folders.registryStore = dataHome + "/install/registry.sqlite";
    }
    folders.desktop = orDefault(in.desktopDir, in.home + "/Desktop");
    // The system folders are the same for root and for other users; only the staging root below
    // moves them.
    folders.system = "/usr/local/lib/i386-linux-gnu";
    folders.system64 = "/usr/local/lib/x86_64-linux-gnu";
    folders.windows = "/usr/local";
    folders.temp = orDefault(in.tempDir, "/tmp");
    if (!in.root.empty()) {
        // With the root "/stage", "/opt" becomes "/stage/opt", and a temporary folder from TMPDIR
        // moves as well. A path added to the set must be listed here too, or a staged run would
        // use the real one.
        for (std::string *path : {&folders.fonts, &folders.desktop, &folders.startup, &folders.commonPrograms,
                                  &folders.programFiles, &folders.system, &folders.system64, &folders.windows,
                                  &folders.temp, &folders.registryStore}) {
            *path = in.root + *path;
        }
    }
    return folders;
}

FolderInputs currentFolderInputs(const std::string &root) {
    FolderInputs in;
    in.asRoot = geteuid() == 0;
    in.root = canonicalFolder(root);
    in.home = orDefault(environment("HOME"), "/root");
    in.xdgDataHome = environment("XDG_DATA_HOME");
    in.xdgConfigHome = environment("XDG_CONFIG_HOME");
    // Root keeps the HOME of the user it came from after "sudo -E": that user's folders
    // are theirs to change, so root takes its own.
    if (in.asRoot && safe::folderOthersCanChange(in.root + in.home)) {
        const passwd *rootUser = getpwuid(0);
        in.home = rootUser != nullptr && rootUser->pw_dir != nullptr ? rootUser->pw_dir : "/root";
        in.xdgConfigHome.clear();
    }
    if (in.asRoot && !in.xdgConfigHome.empty() && safe::folderOthersCanChange(in.root + in.xdgConfigHome)) {
        in.xdgConfigHome.clear();
    }
    in.desktopDir = xdgDesktop(orDefault(in.xdgConfigHome, in.home + "/.config"), in.home);
    // A TMPDIR that is no folder is as good as none, and so, run as root, is one another
    // user can change: the temporary folder is then /tmp.
    std::error_code error;
    const std::string tempDir = environment("TMPDIR");
    if (!tempDir.empty() && std::filesystem::is_directory(tempDir, error) &&
        !(in.asRoot && safe::folderOthersCanChange(in.root + canonicalFolder(tempDir)))) {
        in.tempDir = canonicalFolder(tempDir);
    }
    return in;
}

}  // namespace installer
