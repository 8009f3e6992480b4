// Another local user against the installer run as root, end to end in a staging root: links
// planted by the user nobody at every fixed name the run writes, a folder taken in advance
// where the removal's copy would go; and the run's own failures: a full disk under the
// script's rewrite, a trace log that cannot be written.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "staging.h"
#include "u_log.h"

namespace installer::test {
namespace {

namespace fs = std::filesystem;

const std::string kPackage = "Driver MTXR V2.10";

mode_t modeOf(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class HostileUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to run as root and as nobody";
        stage.preparePackage();
        // A root-owned file the other user wants overwritten or exposed.
        std::ofstream(victim) << "root's own\n";
        chmod(victim.c_str(), 0600);
    }

    ProgramRun install(const std::vector<std::string> &environment = {}) {
        return runProgram({stage.medium + "/install", "--unattended", "--root", stage.root}, stage.home, environment);
    }
    ProgramRun remove() {
        return runProgram({stage.installed() + "/install", stage.installed(), "--unattended", "--root", stage.root},
                          stage.home);
    }
    // A folder the user nobody may write in, as a shared or badly set up folder is.
    void openToOthers(const std::string &folder) {
        fs::create_directories(folder);
        chmod(folder.c_str(), 01777);
    }
    // The user nobody plants a link at `at` to the victim.
    void plantLink(const std::string &at) { ASSERT_EQ(asNobody("ln -s '" + victim + "' '" + at + "'"), 0) << at; }
    void expectVictimWhole() {
        EXPECT_EQ(readFile(victim), "root's own\n");
        EXPECT_EQ(modeOf(victim), 0600u);
    }

    Stage stage{"hostile-user"};
    std::string victim = stage.dir + "/victim";
};

TEST_F(HostileUser, LinkAtTheReportsNameIsReplacedNotFollowed) {
    ASSERT_EQ(install().exitCode, 0);
    openToOthers(stage.base());
    plantLink(stage.base() + "/" + kPackage + "_Unistall_Log");
    // A removal program that cannot start gives the report a line.
    fs::remove(stage.installed() + "/driver/remove64.sh");
    const ProgramRun removal = remove();
    EXPECT_NE(removal.output.find("   ***Relatorio gravado em:***\n"), std::string::npos) << removal.output;
    expectVictimWhole();
    const std::string report = stage.base() + "/" + kPackage + "_Unistall_Log";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(report)));
    EXPECT_EQ(readFile(report), "Erro executando remove64.sh\r\nLog gerado por \"install V2.5\"\r\n");
}

TEST_F(HostileUser, LinkAtTheScriptsNameIsRefused) {
    // The medium's folder is open to others: the user swaps the script for a link to a
    // root file that reads as the same script. The link is no script: nothing of the file
    // behind it is read, rewritten or installed.
    fs::copy_file(stage.medium + "/install.ini", victim, fs::copy_options::overwrite_existing);
    const std::string script = readFile(victim);
    openToOthers(stage.medium);
    fs::remove(stage.medium + "/install.ini");
    plantLink(stage.medium + "/install.ini");
    const ProgramRun run = install();
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output, "\"install.ini\" não encontrado\nFim da Instalação\n");
    EXPECT_EQ(readFile(victim), script) << "the file behind the link was not rewritten";
    EXPECT_TRUE(fs::is_symlink(stage.medium + "/install.ini"));
    EXPECT_FALSE(exists(stage.installed()));
    EXPECT_TRUE(stage.packageKeys().empty());
}

TEST_F(HostileUser, LinksAtTheDesktopEntriesAreReplacedNotFollowed) {
    const std::string desktop = stage.root + stage.home + "/Desktop";
    const std::string menu = stage.root + "/usr/local/share/applications/" + kPackage;
    openToOthers(desktop);
    openToOthers(menu);
    plantLink(desktop + "/Olvane.desktop");
    plantLink(menu + "/Tillbell.desktop");
    ASSERT_EQ(install().exitCode, 0);
    expectVictimWhole();
    for (const std::string &entry : {desktop + "/Olvane.desktop", menu + "/Tillbell.desktop"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry))) << entry;
        EXPECT_EQ(readFile(entry).rfind("[Desktop Entry]\n", 0), 0u) << entry;
        EXPECT_EQ(modeOf(entry), 0755u) << entry;
    }
}

// A link planted at the log's name, or a second name of a root file there (which a user
// can make where the kernel does not protect hard links), is not appended to.
TEST_F(HostileUser, LinkAtTheTraceLogIsNotWrittenThrough) {
    const std::string logs = stage.dir + "/logs";
    openToOthers(logs);
    for (const std::string kind : {"link", "second name"}) {
        fs::remove(logs + "/install_log.txt");
        if (kind == "link") {
            plantLink(logs + "/install_log.txt");
        } else {
            fs::create_hard_link(victim, logs + "/install_log.txt");
        }
        const ProgramRun run = runProgram({stage.medium + "/install", "--unattended", "--root", stage.root}, stage.home,
                                          {"INSTALL_LOG=2", "INSTALL_LOG_FILE=" + logs + "/install_log.txt"}, {}, true);
        EXPECT_EQ(run.exitCode, 0) << kind << ": " << run.output;
        EXPECT_TRUE(run.output.ends_with("Fim da Instalação\n")) << kind << ": " << run.output;
        expectVictimWhole();
        fs::remove_all(stage.installed());
        fs::remove(stage.store());
    }
}

// The trim writes a new file of its own and renames it over the log: a link planted where
// a fixed trim file would go is left alone.
TEST_F(HostileUser, TrimOfTheTraceLogWritesNoFixedName) {
    const std::string logs = stage.dir + "/logs";
    openToOthers(logs);
    plantLink(logs + "/install_log.txt.trim");
    logSettings() = {true, 2, logs + "/install_log.txt", 0, 2};
    _LOG(1, "first");
    logSettings() = {};
    expectVictimWhole();
    // The three header lines and the entry, less the two lines after the first.
    const std::string log = readFile(logs + "/install_log.txt");
    EXPECT_TRUE(log.starts_with("**********************************\r\n")) << log;
    EXPECT_TRUE(log.ends_with("-first\r\n")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_TRUE(fs::is_symlink(logs + "/install_log.txt.trim"));
}

// Run as root, a trace log in a folder another user owns (or may otherwise change) is not
// written: they could swap a folder on the way at any write or at the trim. The run goes
// on without it and says so once.
TEST_F(HostileUser, TraceLogInAFolderAnotherUserCanChangeIsNotWritten) {
    const std::string logs = stage.dir + "/nobodys/sub";
    fs::create_directories(logs);
    ASSERT_EQ(chown((stage.dir + "/nobodys").c_str(), 65534, 65534), 0);
    const ProgramRun run = runProgram({stage.medium + "/install", "--unattended", "--root", stage.root}, stage.home,
                                      {"INSTALL_LOG=3", "INSTALL_LOG_FILE=" + logs + "/trace"}, {}, true);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string told = "install: cannot write the trace log " + logs + "/trace (Operation not permitted); going on without it\n";
    EXPECT_TRUE(run.output.starts_with(told)) << run.output;
    EXPECT_EQ(run.output.find(told, told.size()), std::string::npos) << "said once";
    EXPECT_TRUE(run.output.ends_with("Fim da Instalação\n")) << run.output;
    EXPECT_TRUE(fs::is_empty(logs));
}

// The log's folder is opened once: a folder put in its place afterwards (here a link to a
// folder only root may enter) is neither appended to, read nor trimmed into.
TEST_F(HostileUser, TraceLogFolderSwappedAfterItsOpeningIsNotWrittenThrough) {
    const std::string logs = stage.dir + "/logs";
    const std::string rootOnly = stage.dir + "/root-only";
    fs::create_directories(logs + "/sub");
    fs::create_directories(rootOnly);
    chmod(rootOnly.c_str(), 0700);
    logSettings() = {true, 2, logs + "/sub/trace", 1 << 20, 2};
    _LOG(1, "first");
    fs::rename(logs + "/sub", logs + "/sub.away");
    fs::create_directory_symlink(rootOnly, logs + "/sub");
    logSettings().LOG_SIZE = 0;
    _LOG(1, "second");
    logSettings() = {};
    EXPECT_TRUE(fs::is_empty(rootOnly));
    const std::string log = readFile(logs + "/sub.away/trace");
    EXPECT_TRUE(log.starts_with("**********************************\r\n")) << log;
    EXPECT_LT(log.find("-first\r\n"), log.find("-second\r\n")) << log;
    EXPECT_TRUE(log.ends_with("-second\r\n")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << "trimmed by two lines: " << log;
}

// A folder made in advance where the removal's copy once went blocks nothing: the copy's
// folder is new and named by chance.
TEST_F(HostileUser, FolderTakenInAdvanceDoesNotBlockTheRemoval) {
    ASSERT_EQ(install().exitCode, 0);
    openToOthers(stage.root + "/tmp");
    ASSERT_EQ(asNobody("mkdir -m 777 '" + stage.root + "/tmp/install-0'"), 0);
    const ProgramRun removal = remove();
    EXPECT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_TRUE(removal.output.ends_with("Fim da Desinstalação\n")) << removal.output;
    EXPECT_FALSE(exists(stage.installed()));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(stage.root + "/tmp"), fs::directory_iterator()),
              std::vector<fs::path>{stage.root + "/tmp/install-0"})
        << "the copy's own folder went";
}

// A full disk under the script's rewrite leaves the script on the medium whole. The medium
// is a small file system of its own, in a mount namespace of the child's own.
TEST_F(HostileUser, FullDiskLeavesTheScriptWhole) {
    const std::string full = stage.dir + "/full";
    const std::string result = stage.dir + "/result";
    fs::create_directories(full);
    const std::string script = readFile(stage.medium + "/install.ini");
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", full.c_str(), "tmpfs", 0, "size=16m") != 0) {
            _exit(77);
        }
        const std::string medium = full + "/Driver";
        fs::copy(stage.medium, medium, fs::copy_options::recursive);
        // Fill what is left.
        std::ofstream filler(full + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
        const ProgramRun run = runProgram({medium + "/install", "--unattended", "--root", stage.root}, stage.home);
        std::ofstream(result + ".output") << run.exitCode << "\n" << run.output;
        fs::copy_file(medium + "/install.ini", result + ".ini");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(result + ".ini"), script);
    const std::string output = readFile(result + ".output");
    EXPECT_TRUE(output.starts_with("1\n")) << output;
    EXPECT_TRUE(output.ends_with("Abortando instalação\nErro gravando " + full +
                                 "/Driver/install.ini\nFim da Instalação\ncom falhas...\n"))
        << output;
    EXPECT_TRUE(stage.packageKeys().empty()) << "stopped before the registration";
}

// A trace log that cannot be written stops nothing: the run goes on without it and says
// so once. A missing temporary folder is /tmp.
TEST_F(HostileUser, TraceLogThatCannotBeWrittenStopsNothing) {
    struct Case {
        std::vector<std::string> environment;
        std::string said;
    };
    for (const Case &c : std::vector<Case>{
             {{"INSTALL_LOG=2", "INSTALL_LOG_FILE=/nonexistent/x.log"}, "install: cannot write the trace log /nonexistent/x.log"},
             {{"INSTALL_LOG=1", "TMPDIR=/nonexistent"}, ""}}) {
        Stage run("trace-failure");
        run.preparePackage();
        const ProgramRun result = runProgram({run.medium + "/install", "--unattended", "--root", run.root}, run.home,
                                             c.environment, {}, true);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(result.output.ends_with("Fim da Instalação\n")) << result.output;
        if (c.said.empty()) {
            EXPECT_NE(readFile(run.root + "/tmp/install_log.txt").find("<-Install_Fonts"), std::string::npos);
        } else {
            const std::size_t first = result.output.find(c.said);
            EXPECT_NE(first, std::string::npos) << result.output;
            EXPECT_EQ(result.output.find("install: cannot write", first + 1), std::string::npos) << "said once";
        }
    }
}

// The trace log goes to the temporary folder of the run: under the root of a staging run.
TEST_F(HostileUser, TraceLogGoesUnderTheRoot) {
    const std::string outsideRoot = "/tmp/install_log.txt";
    const bool wasThere = exists(outsideRoot);
    const std::string before = wasThere ? readFile(outsideRoot) : std::string();
    const ProgramRun run = install({"INSTALL_LOG=3", "TMPDIR=/tmp"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = readFile(stage.root + "/tmp/install_log.txt");
    EXPECT_NE(log.find("-->Des_Install\r\n"), std::string::npos) << log;
    EXPECT_EQ(exists(outsideRoot), wasThere);
    if (wasThere) {
        EXPECT_EQ(readFile(outsideRoot), before);
    }
}

}  // namespace
}  // namespace installer::test
