// Folders put in place of the ones the installer run as root works in, between its check
// and its use: the package folder swapped at the very moment the script is read (inotify
// gives the moment), folders another user can change above the package, at the installed
// place and for the removal's copy, and recorded deletions replayed through a link.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "linux/linux_folders.h"
#include "linux/linux_platform.h"
#include "linux/safe_files.h"
#include "linux/restart_queue.h"
#include "linux/sqlite_registry.h"
#include "staging.h"

namespace installer::test {
namespace {

namespace fs = std::filesystem;

const std::string kChangeable = "\" pode ser alterada por outros usuários";

mode_t modeOf(const std::string &path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// An access ACL entry (setfacl -m) on `path`.
void grant(const std::string &entry, const std::string &path) {
    ASSERT_EQ(std::system(("setfacl -m '" + entry + "' '" + path + "'").c_str()), 0) << entry << " " << path;
}

class SwappedFolders : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to run as root and as nobody";
        stage.preparePackage();
    }
    ProgramRun install(const std::vector<std::string> &environment = {}) {
        return runProgram({stage.medium + "/install", "--unattended", "--root", stage.root}, stage.home, environment);
    }
    ProgramRun remove(const std::vector<std::string> &environment = {}) {
        return runProgram({stage.installed() + "/install", stage.installed(), "--unattended", "--root", stage.root},
                          stage.home, environment);
    }
    // A root folder of the machine the package must never reach: a private folder.
    std::string privateFolder(const std::string &at) {
        fs::create_directories(at + "/secret");
        chmod((at + "/secret").c_str(), 0700);
        std::ofstream(at + "/secret/key") << "root's secret\n";
        chmod((at + "/secret/key").c_str(), 0600);
        return at;
    }

    Stage stage{"swapped"};
};

// The folder at the package's path is swapped for another (with a private folder of root's
// in it) right after the script was read: the run copies the folder it opened at its start.
TEST_F(SwappedFolders, PackageFolderSwappedAtTheScriptsReadIsNotTheOneCopied) {
    const std::string decoy = stage.dir + "/decoy/Driver";
    fs::create_directories(decoy);
    fs::copy(stage.medium, decoy, fs::copy_options::recursive);
    privateFolder(decoy);
    const std::string away = stage.medium + ".away";
    SwapOnEvent swap(stage.medium + "/install.ini", IN_CLOSE_NOWRITE, [&] {
        if (rename(stage.medium.c_str(), away.c_str()) != 0 || rename(decoy.c_str(), stage.medium.c_str()) != 0) _exit(4);
    });
    const ProgramRun run = install();
    ASSERT_TRUE(swap.done()) << "the swap was made";
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(exists(stage.installed() + "/Olvane"));
    EXPECT_FALSE(exists(stage.installed() + "/secret")) << "the swapped-in folder was copied";
    EXPECT_TRUE(readFile(away + "/install.ini").ends_with("[InstDir]\r\n" + stage.base() + "\r\n"))
        << "the script is rewritten in the folder that was read";
}

// Run as root, the package folder and every folder above it must be beyond other users:
// one they can change could be swapped under the run. A sticky folder of root's (/tmp)
// is not: no one renames or deletes another's entries in it.
TEST_F(SwappedFolders, PackageInAFolderOthersCanChangeStopsTheRun) {
    struct Case {
        std::string name;
        std::function<void(const std::string &medium, const std::string &parent)> shape;
        std::string named;  // the folder the message names, "" for a run that goes on
    };
    const std::vector<Case> cases{
        {"parent open to all", [](const std::string &, const std::string &parent) { chmod(parent.c_str(), 0777); }, "PARENT"},
        {"parent of another user", [](const std::string &, const std::string &parent) { chown(parent.c_str(), 65534, 65534); },
         "PARENT"},
        {"package folder open to its group",
         [](const std::string &medium, const std::string &) {
             chown(medium.c_str(), 0, 65534);
             chmod(medium.c_str(), 0775);
         },
         "MEDIUM"},
        {"sticky parent of root's", [](const std::string &, const std::string &parent) { chmod(parent.c_str(), 01777); }, ""},
        // With an ACL the group bits are its mask: root:root 0775 says nothing of who writes.
        {"parent writable by another user through its ACL",
         [](const std::string &, const std::string &parent) { grant("u:nobody:rwx", parent); }, "PARENT"},
        {"package folder writable by a group through its ACL",
         [](const std::string &medium, const std::string &) { grant("g:nogroup:rwx", medium); }, "MEDIUM"},
        {"ACL that lets another user read only",
         [](const std::string &, const std::string &parent) { grant("u:nobody:rx", parent); }, ""},
    };
    for (const Case &c : cases) {
        Stage run("swapped-parent");
        run.preparePackage();
        const std::string parent = fs::path(run.medium).parent_path().string();
        c.shape(run.medium, parent);
        const ProgramRun result = runProgram({run.medium + "/install", "--unattended", "--root", run.root}, run.home);
        if (c.named.empty()) {
            EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.output;
            EXPECT_TRUE(exists(run.installed() + "/Olvane")) << c.name;
            continue;
        }
        const std::string named = c.named == "PARENT" ? parent : run.medium;
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.output, "A pasta \"" + named + kChangeable + "\n") << c.name;
        EXPECT_FALSE(exists(run.installed())) << c.name;
        EXPECT_TRUE(run.packageKeys().empty()) << c.name;
        EXPECT_FALSE(readFile(run.medium + "/install.ini").find("[InstDir]") != std::string::npos) << c.name;
    }
}

// The package folder is the one the program was started from: the entry of its name must
// be the running program itself, not a copy of it, nor a link to it.
TEST_F(SwappedFolders, ProgramFolderIsOpenedOnlyWhenItHoldsTheRunningProgram) {
    LinuxPlatform host(stagedInputs(stage));
    Files &files = host.platform().files;
    const std::string running = fs::read_symlink("/proc/self/exe").string();
    struct Case {
        std::string name;
        std::function<void(const std::string &at)> place;
        bool held;
    };
    const std::vector<Case> cases{
        {"a copy", [&](const std::string &at) { fs::copy_file(running, at); }, false},
        {"a link", [&](const std::string &at) { fs::create_symlink(running, at); }, false},
        {"missing", [](const std::string &) {}, false},
        {"the running program",
         [&](const std::string &at) {
             std::ofstream{at};
             ASSERT_EQ(mount(running.c_str(), at.c_str(), nullptr, MS_BIND, nullptr), 0);
         },
         true},
    };
    for (const Case &c : cases) {
        const std::string folder = stage.dir + "/program-" + std::to_string(&c - cases.data());
        fs::create_directories(folder);
        std::ofstream(folder + "/install.ini") << "[Install]\r\nPkg V1.0\r\n";
        const std::string program = folder + "/tests";
        c.place(program);
        const std::unique_ptr<OpenFolder> opened = files.openProgramFolder(program);
        EXPECT_EQ(!opened->resolve("/").empty(), c.held) << c.name;
        EXPECT_EQ(opened->readText("/install.ini", kScriptLimit).has_value(), c.held) << c.name;
        if (c.held) umount2(program.c_str(), MNT_DETACH);
    }
}

// Every check of who can change a folder or file (the package and the folders above it,
// the base and installed folders, the temporary folder, the registry store, user-dirs.dirs)
// reads the access ACL: an entry that lets another user or group write counts, one that
// only lets them read does not, and neither do root's own group and the owner.
TEST_F(SwappedFolders, OthersCanChangeReadsTheAccessAcl) {
    struct Case {
        std::string acl;  // setfacl -m entries, "" for none
        mode_t mode;
        bool folder;
        bool changeable;
    };
    const std::vector<Case> cases{
        {"", 0755, true, false},
        {"u:nobody:rwx", 0755, true, true},
        {"u:nobody:rwx,m::r-x", 0755, true, false},
        {"u:nobody:r-x", 0755, true, false},
        {"g:nogroup:rwx", 0755, true, true},
        {"g:root:rwx", 0755, true, false},
        {"u:root:rwx", 0755, true, false},
        {"u:nobody:rwx", 01777, true, false},
        {"u:nobody:rw-", 0644, false, true},
        {"g::rw-,g:root:rw-", 0644, false, false},
    };
    for (const Case &c : cases) {
        const std::string path = stage.dir + "/acl-" + std::to_string(&c - cases.data());
        if (c.folder) {
            fs::create_directory(path);
        } else {
            std::ofstream{path};
        }
        chmod(path.c_str(), c.mode);
        if (!c.acl.empty()) grant(c.acl, path);
        const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(safe::othersCanChange(path), c.changeable) << c.acl << " " << std::oct << c.mode;
        EXPECT_EQ(safe::othersCanChange(fd), c.changeable) << c.acl << " by descriptor";
        close(fd);
        if (c.folder) {
            EXPECT_EQ(safe::folderOthersCanChange(path).has_value(), c.changeable) << c.acl;
        }
    }
}

// An installed folder that is there already is used only when it is root's alone; a base
// folder that others can change (not sticky) is refused; each before anything is copied.
TEST_F(SwappedFolders, InstalledPlaceOthersCanChangeIsNotAdopted) {
    struct Case {
        std::string name;
        std::function<void(Stage &)> shape;
        std::string named;  // "INSTALLED" or "BASE"
    };
    const std::vector<Case> cases{
        {"installed folder made by another user",
         [](Stage &s) {
             fs::create_directories(s.base());
             chmod(s.base().c_str(), 01777);
             ASSERT_EQ(asNobody("mkdir '" + s.installed() + "'"), 0);
         },
         "INSTALLED"},
        {"installed folder open to all",
         [](Stage &s) {
             fs::create_directories(s.installed());
             chmod(s.installed().c_str(), 0777);
         },
         "INSTALLED"},
        {"link at the installed name",
         [](Stage &s) {
             fs::create_directories(s.base());
             fs::create_directories(s.dir + "/elsewhere");
             fs::create_directory_symlink(s.dir + "/elsewhere", s.installed());
         },
         "INSTALLED"},
        {"base folder open to all",
         [](Stage &s) {
             fs::create_directories(s.base());
             chmod(s.base().c_str(), 0777);
         },
         "BASE"},
        {"base folder writable by another user through its ACL",
         [](Stage &s) {
             fs::create_directories(s.base());
             grant("u:nobody:rwx", s.base());
         },
         "BASE"},
        {"installed folder writable by another user through its ACL",
         [](Stage &s) {
             fs::create_directories(s.installed());
             grant("u:nobody:rwx", s.installed());
         },
         "INSTALLED"},
    };
    for (const Case &c : cases) {
        Stage run("swapped-installed");
        run.preparePackage();
        c.shape(run);
        const ProgramRun result = runProgram({run.medium + "/install", "--unattended", "--root", run.root}, run.home);
        const std::string named = c.named == "BASE" ? run.base() : run.installed();
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_TRUE(result.output.ends_with("Abortando instalação\nCopia cancelada\nA pasta \"" + named + kChangeable +
                                            "\nFim da Instalação\ncom falhas...\n"))
            << c.name << ":\n" << result.output;
        EXPECT_FALSE(exists(run.installed() + "/Olvane")) << c.name;
        EXPECT_FALSE(exists(run.dir + "/elsewhere/Olvane")) << c.name;
        EXPECT_TRUE(run.packageKeys().empty()) << c.name;
    }
}

// A base folder whose part is missing in a sticky folder of root's (like /tmp), where
// another user may make that name a link to any folder of root's: the link is theirs to
// point elsewhere after the install, and the removal would then run their program. It is
// refused, by the check of the folders above and by the making of the missing parts, each
// opened beneath the one above without following another user's link.
TEST_F(SwappedFolders, BaseFolderThroughAnotherUsersLinkInAStickyFolderIsRefused) {
    const std::string sticky = stage.dir + "/sticky";
    const std::string rootsOwn = stage.dir + "/roots-own";
    for (const std::string &folder : {sticky, rootsOwn}) fs::create_directories(folder);
    ASSERT_EQ(chown(sticky.c_str(), 0, 65534), 0);
    for (const mode_t mode : {01775, 01777}) {
        chmod(sticky.c_str(), mode);
        fs::remove(sticky + "/base");
        ASSERT_EQ(asNobody("ln -s '" + rootsOwn + "' '" + sticky + "/base'"), 0);
        // The base folder as typed, the link made after the run resolved it at its start.
        LinuxPlatform host(stagedInputs(stage));
        const std::unique_ptr<OpenFolder> package = host.platform().files.openFolder(stage.medium);
        const FolderCopy copy = package->copyInto(sticky + "/base", [](const std::string &) { return Existing::Replace; });
        EXPECT_FALSE(copy.copied) << std::oct << mode;
        EXPECT_EQ(copy.refused, sticky + "/base") << std::oct << mode;
        EXPECT_FALSE(exists(rootsOwn + "/Driver")) << std::oct << mode;
        EXPECT_EQ(safe::folderOthersCanChange(sticky + "/base/Vorn"), sticky + "/base");
        // The making of the missing parts alone, as when the link comes after the check.
        const safe::MadeFolder made = safe::openMadeFolders(sticky + "/base/Vorn");
        EXPECT_FALSE(made.folder);
        EXPECT_EQ(made.refused, sticky + "/base");
        EXPECT_FALSE(exists(rootsOwn + "/Vorn"));
    }
    // A missing part made by the run in that sticky folder is the run's own.
    fs::remove(sticky + "/base");
    const safe::MadeFolder made = safe::openMadeFolders(sticky + "/base/Vorn");
    EXPECT_TRUE(made.folder);
    EXPECT_EQ(made.refused, "");
    EXPECT_EQ(safe::pathOf(made.folder.get()), sticky + "/base/Vorn");
    EXPECT_EQ(modeOf(sticky + "/base"), 0755u);
}

// The installed folder is registered and linked by the path it was typed as while that
// names the folder copied to, and by the kernel's path of the folder when the typed path
// leads elsewhere by the end of the copy.
TEST_F(SwappedFolders, InstalledFolderIsNamedByTheFolderCopiedTo) {
    const std::string real = stage.dir + "/real";
    const std::string other = stage.dir + "/other";
    const std::string typed = stage.dir + "/typed";
    for (const bool repointed : {false, true}) {
        fs::remove_all(real);
        fs::remove_all(other);
        fs::remove(typed);
        fs::create_directories(real + "/Driver");
        fs::create_directories(other);
        std::ofstream(real + "/Driver/README.md") << "old\n";
        fs::create_directory_symlink(real, typed);
        LinuxPlatform host(stagedInputs(stage));
        const std::unique_ptr<OpenFolder> package = host.platform().files.openFolder(stage.medium);
        const FolderCopy copy = package->copyInto(typed, [&](const std::string &) {
            if (repointed) {
                fs::remove(typed);
                fs::create_directory_symlink(other, typed);
            }
            return Existing::Replace;
        });
        ASSERT_TRUE(copy.copied) << repointed;
        ASSERT_TRUE(copy.folder);
        EXPECT_EQ(copy.folder->path(), repointed ? real + "/Driver" : typed + "/Driver");
        EXPECT_TRUE(exists(real + "/Driver/Olvane"));
        EXPECT_FALSE(exists(other + "/Driver"));
    }
}

// The installed folder swapped for a link during the copy (right after the script's copy
// landed in it): the rest of the copy and every later step (the clean-up's deletion too)
// work in the folder the copy opened, never where the link leads.
TEST_F(SwappedFolders, InstalledFolderSwappedDuringTheCopyIsNotWorkedIn) {
    const std::string outside = stage.dir + "/outside";
    fs::create_directories(outside + "/driver");
    std::ofstream(outside + "/driver/setup32.sh") << "keep\n";
    fs::create_directories(stage.installed());
    const std::string away = stage.installed() + ".away";
    SwapOnEvent swap(stage.installed(), IN_MOVED_TO, [&] {
        if (rename(stage.installed().c_str(), away.c_str()) != 0 || symlink(outside.c_str(), stage.installed().c_str()) != 0) {
            _exit(4);
        }
    });
    const ProgramRun run = install();
    ASSERT_TRUE(swap.done());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(readFile(outside + "/driver/setup32.sh"), "keep\n");
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(outside), fs::directory_iterator()),
              std::vector<fs::path>{outside + "/driver"});
    EXPECT_TRUE(exists(away + "/sys/mtxport64.so"));
    EXPECT_FALSE(exists(away + "/driver/setup32.sh")) << "cleaned up in the folder copied to";
}

// The package's links are checked whole before the copy; one changed afterwards (here at
// the copy's question about the first file, which comes before it) is not what is
// installed: a link is written with the text that was checked, and an entry that became a
// link since is not copied at all.
TEST_F(SwappedFolders, LinkChangedDuringTheCopyIsInstalledAsChecked) {
    const std::string outside = stage.dir + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/secret") << "secret\n";
    struct Case {
        std::string name;
        std::string swapped;  // the entry changed into a link to `outside`
        bool copied;
    };
    for (const Case &c : std::vector<Case>{{"link retargeted", "zlink", true}, {"file made a link", "README.md", false}}) {
        Stage run("swapped-link");
        run.preparePackage();
        fs::create_symlink("Olvane", run.medium + "/zlink");
        fs::create_directories(run.installed());
        std::ofstream(run.installed() + "/Olvane") << "old\n";
        LinuxPlatform host(stagedInputs(run));
        const std::unique_ptr<OpenFolder> package = host.platform().files.openFolder(run.medium);
        const FolderCopy copy = package->copyInto(run.base(), [&](const std::string &) {
            fs::remove(run.medium + "/" + c.swapped);
            fs::create_directory_symlink(outside, run.medium + "/" + c.swapped);
            return Existing::Replace;
        });
        EXPECT_EQ(copy.copied, c.copied) << c.name;
        EXPECT_TRUE(copy.outside.empty()) << c.name;
        const std::string installed = run.installed() + "/" + c.swapped;
        if (fs::is_symlink(fs::symlink_status(installed))) {
            EXPECT_EQ(fs::read_symlink(installed), "Olvane") << c.name;
        } else {
            EXPECT_FALSE(c.copied) << c.name;
        }
    }
}

// Root's TMPDIR naming a folder another user owns: that user could swap the removal's
// copy of the installer for their own program. The run's temporary folder is root's /tmp
// instead, the trace log included.
TEST_F(SwappedFolders, TemporaryFolderOfAnotherUserIsNotUsed) {
    ASSERT_EQ(install().exitCode, 0);
    const std::string userTmp = stage.dir + "/usertmp";
    for (const std::string &folder : {userTmp, stage.root + userTmp}) {
        fs::create_directories(folder);
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    const ProgramRun removal = remove({"TMPDIR=" + userTmp, "INSTALL_LOG=1"});
    EXPECT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_TRUE(removal.output.ends_with("Fim da Desinstalação\n")) << removal.output;
    EXPECT_FALSE(exists(stage.installed()));
    EXPECT_TRUE(fs::is_empty(stage.root + userTmp));
    EXPECT_TRUE(exists(stage.root + "/tmp/install_log.txt"));
}

// The copy in the private folder is written, started and removed through the folder's
// descriptor: a folder put at its path afterwards is neither run nor removed.
TEST_F(SwappedFolders, RemovalsCopyStartsFromTheFolderItWasWrittenTo) {
    LinuxPlatform host(stagedInputs(stage));
    Platform &platform = host.platform();
    const std::string folder = platform.files.createPrivateFolder(stage.root + "/tmp");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(modeOf(folder), 0700u);
    ASSERT_TRUE(platform.files.copyFile("/usr/bin/touch", folder + "/install"));
    // Swapped: the held folder moved away, another one with another program at its path.
    ASSERT_EQ(rename(folder.c_str(), (folder + ".moved").c_str()), 0);
    fs::create_directories(folder);
    std::ofstream(folder + "/install") << "#!/bin/sh\ntouch \"$1.decoy\"\n";
    chmod((folder + "/install").c_str(), 0755);
    const std::string marker = stage.dir + "/ran";
    const std::optional<long> process = platform.programs.start(folder + "/install", {marker}, "", false);
    ASSERT_TRUE(process.has_value());
    EXPECT_EQ(platform.programs.exitCode(*process), 0);
    EXPECT_TRUE(exists(marker)) << "the copy that was written ran";
    EXPECT_FALSE(exists(marker + ".decoy")) << "the program put at its path ran";
    EXPECT_FALSE(platform.files.deleteFolder(folder)) << "not the held folder";
    EXPECT_TRUE(exists(folder + "/install"));
}

// A program of the package starts in the folder the run opened and is found beneath it: a
// folder put at the package's path afterwards (another user's, exchanged with it while
// the run goes on) is neither where it starts nor where its program comes from.
TEST_F(SwappedFolders, PackagesProgramStartsFromTheFolderThatWasOpened) {
    LinuxPlatform host(stagedInputs(stage));
    Platform &platform = host.platform();
    const std::unique_ptr<OpenFolder> package = platform.files.openFolder(stage.medium);
    const std::string away = stage.medium + ".away";
    ASSERT_EQ(rename(stage.medium.c_str(), away.c_str()), 0);
    fs::create_directories(stage.medium + "/driver");
    std::ofstream(stage.medium + "/driver/setup64.sh") << "#!/bin/sh\ntouch decoy.ran\n";
    chmod((stage.medium + "/driver/setup64.sh").c_str(), 0755);
    const std::optional<long> process =
        platform.programs.start(stage.medium + "/driver/setup64.sh", {}, package->path(), true);
    ASSERT_TRUE(process.has_value());
    EXPECT_EQ(platform.programs.exitCode(*process), 0);
    EXPECT_EQ(readFile(away + "/setup64.ran"), "setup64\n") << "the opened folder's program ran, in it";
    EXPECT_FALSE(exists(stage.medium + "/decoy.ran")) << "the program put at its path ran";
    EXPECT_FALSE(exists(stage.medium + "/setup64.ran"));
}

// Deletions recorded earlier and carried out later (the restart queue, a remnant's
// pending deletions) go to the recorded path only: no link on the way, and only in
// folders no other user can change.
TEST_F(SwappedFolders, RecordedDeletionsFollowNoLinkAndStayInRootsFolders) {
    const std::string outside = stage.dir + "/outside";
    fs::create_directories(outside + "/inner");
    std::ofstream(outside + "/inner/victim") << "keep\n";
    struct Case {
        std::string name;
        std::string folder;  // recorded, with the file "victim" in it
        std::function<void()> shape;
    };
    const std::string kept = stage.root + "/kept";
    const std::vector<Case> cases{
        {"link on the way", kept + "/sub/inner",
         [&] {
             fs::create_directories(kept);
             fs::create_directory_symlink(outside, kept + "/sub");
         }},
        {"folder of another user", stage.root + "/users/inner",
         [&] {
             fs::create_directories(stage.root + "/users/inner");
             std::ofstream(stage.root + "/users/inner/victim") << "keep\n";
             ASSERT_EQ(chown((stage.root + "/users").c_str(), 65534, 65534), 0);
         }},
    };
    LinuxPlatform host(stagedInputs(stage));
    for (const Case &c : cases) {
        c.shape();
        const std::string file = c.folder + "/victim";
        ASSERT_TRUE(host.restartQueue().add(file)) << c.name;
        EXPECT_EQ(host.restartQueue().carryOut(), std::vector<std::string>{file}) << c.name;
        EXPECT_FALSE(host.platform().files.deleteFile(file)) << c.name;
        EXPECT_FALSE(host.platform().files.deleteFolder(c.folder)) << c.name;
        EXPECT_EQ(readFile(file), "keep\n") << c.name;
    }
}

// The registry store and its folder get their modes whatever the umask, and a store that
// others can write is not used: the deletions it keeps are carried out as root.
TEST_F(SwappedFolders, RegistryStoreIsRootsAlone) {
    const mode_t before = umask(0);
    const ProgramRun run = install();
    umask(before);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(modeOf(stage.root + "/var/lib/install"), 0755u);
    EXPECT_EQ(modeOf(stage.store()), 0644u);
    ASSERT_EQ(stage.values("Driver MTXR V2.10").size(), 5u);
    chmod(stage.store().c_str(), 0666);
    SqliteRegistry registry(stage.store());
    EXPECT_FALSE(registry.transact(Registry::Access::Read, [](RegistryKeys &) { return true; }));
    EXPECT_FALSE(RestartQueue(registry).add(stage.dir + "/anything"));
}

// Run as root with the HOME of a user (as "sudo -E" leaves it), the user's folders decide
// nothing: root's own home is taken, and a user-dirs.dirs another user owns is not read.
TEST_F(SwappedFolders, RootTakesNoDesktopFromAnotherUser) {
    const std::string home = stage.dir + "/home/ana";
    fs::create_directories(home + "/.config");
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"/etc\"\n";
    const char *const saved = std::getenv("HOME");
    const std::string savedHome = saved != nullptr ? saved : "";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(currentFolderInputs("").desktopDir, "/etc") << "root's own file is read";
    ASSERT_EQ(chown((home + "/.config/user-dirs.dirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(currentFolderInputs("").desktopDir, "") << "another user's file is not";
    ASSERT_EQ(chown((home + "/.config/user-dirs.dirs").c_str(), 0, 0), 0);
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    const FolderInputs inputs = currentFolderInputs("");
    EXPECT_NE(inputs.home, home) << "a home another user owns is not root's";
    EXPECT_NE(inputs.desktopDir, "/etc");
    setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace installer::test
