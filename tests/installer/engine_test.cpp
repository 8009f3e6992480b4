// The engine's routines on the real Linux platform: programs started and waited for, the
// program section each system reads, the waits of the removal's copy, a folder whose
// deletion is put off in part, desktop entries and the system's version codes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "linux/desktop_links.h"
#include "linux/linux_files.h"
#include "linux/linux_programs.h"
#include "linux/linux_system.h"
#include "linux/restart_queue.h"
#include "linux/sqlite_registry.h"
#include "platform/folders.h"
#include "u_io.h"

namespace installer::test {
namespace {

namespace fs = std::filesystem;
using desktop::Milliseconds;

// Drives the installer's engine one routine at a time and reads the outcome back from the staging
// folder, the recorded questions and messages, and the restart queue. The Engine fixture ties an
// Installer to a staged platform, listed answers and a clock that records sleeps instead of
// passing time. SecondaryCopy and PrimaryCopy change the engine's own path and arguments, which
// decides what Timer1Timer does first. Programs to be started are mostly small shell scripts that
// leave a trace file. The tests near the end use the Linux classes and version functions directly,
// without an engine.
void writeProgram(const std::string &path, const std::string &body, fs::perms perms = fs::perms::owner_all) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // mode changes and before anything runs the script.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, perms);
}

// A test sets the script, source folder and system fields it needs, then calls a routine.
// GoogleTest builds a new fixture for every test, so no answers, messages or queue entries carry
// over.
class Engine : public ::testing::Test {
protected:
    // The engine's own program and its command-line arguments, relative to the stage.
    // `copyFolder`, when given, is the folder a removal's copy was handed.
    explicit Engine(const std::string &ownProgram = "medium/Driver/install", const std::string &argument = "",
                    const std::string &copyFolder = "")
        : staged(stage, stage.dir + "/" + ownProgram),
          engine(staged.platform, answers, view, clock,
                 {argument.empty() ? std::vector<std::string>{} : std::vector<std::string>{stage.dir + "/" + argument}, {}, {},
                  false, copyFolder.empty() ? std::string() : stage.dir + "/" + copyFolder}) {}

    // Members are built in the order they are declared: staged needs the stage, and the engine is
    // handed everything above it. Keep the engine last.
    Stage stage{"engine"};
    StagedPlatform staged;
    ListedAnswers answers;
    RecordingView view;
    desktop::test::ManualClock clock;
    Installer engine;
};

TEST_F(Engine, ExecStartsWaitsAndTellsWhatCouldNotStart) {
    const std::string folder = stage.dir + "/programs";
    // The script writes its argument count and first argument beside itself, so "1:" means one
    // argument that is empty.
    writeProgram(folder + "/ok.sh", "echo \"$#:$1\" > \"$(dirname \"$0\")/ok.ran\"");
    writeProgram(folder + "/fails.sh", "touch \"$(dirname \"$0\")/fails.ran\"; exit 3");
    // With no execute bit set, even root cannot start this file, so the check holds whoever runs
    // the test.
    writeProgram(folder + "/plain.sh", "exit 0", fs::perms::owner_read);

    EXPECT_TRUE(engine.Exec(folder + "/ok.sh", "", "", true));
    EXPECT_EQ(readFile(folder + "/ok.ran"), "1:\n") << "one empty argument, and the program had ended";
    EXPECT_TRUE(engine.Exec(folder + "/fails.sh", "", "", true)) << "the exit code is not examined";
    EXPECT_TRUE(exists(folder + "/fails.ran"));
    // One sleep of 100 ms for each of the two programs that started. Taking the sleeps also clears
    // the record, so the check further down sees only the failed starts.
    EXPECT_EQ(clock.takeSleeps(), (std::vector<Milliseconds>{Milliseconds(100), Milliseconds(100)}));

    EXPECT_FALSE(engine.Exec(folder + "/plain.sh", "", "", true));
    EXPECT_FALSE(engine.Exec(folder + "/missing.sh", "", "", true));
    EXPECT_TRUE(clock.takeSleeps().empty()) << "no wait after a failed start";
}

// Which program section each system reads: the one name only.
TEST_F(Engine, ProgramSectionByVersionAndWordSize) {
    const std::string source = stage.dir + "/source";
    std::string text = "[Install]\r\nPkg V1.0\r\n";
    for (const char *section : {"exec", "execXP", "execW7", "exec64", "execXP64", "execW764", "R_execW764"}) {
        // Each script appends the name of its section to one shared file, so a second section run
        // by mistake would show up as an extra line.
        writeProgram(source + "/" + section + ".sh", std::string("echo ") + section + " >> \"$(dirname \"$0\")/ran\"");
        // An entry is two lines, the question and then the program, whose leading backslash is
        // taken relative to SOURCEDIR.
        text += std::string("[") + section + "]\r\nRodar?\r\n\\" + section + ".sh\r\n";
    }
    engine.script().Load(text + "[InstDir]\r\n");
    engine.SOURCEDIR = source;
    struct Case {
        int os;
        bool is64;
        Mode mode;
        std::string ran;
    };
    // The expected name is put together from parts: R_ for a removal, exec, then nothing, XP or W7
    // for the system, then 64 if IS64 is set. An unknown 64-bit system on removal gives R_ + exec
    // + W7 + 64 = R_execW764.
    for (const Case &c : std::vector<Case>{{COSWIN98, false, Mode::Install, "exec\n"},
                                           {COSXP, false, Mode::Install, "execXP\n"},
                                           {COSXPPRO64, true, Mode::Install, "execXP64\n"},
                                           {COSWIN10, false, Mode::Install, "execW7\n"},
                                           {COSUNKNOWN, true, Mode::Install, "execW764\n"},
                                           {COSUNKNOWN, true, Mode::Uninstall, "R_execW764\n"}}) {
        // The scripts append, so the trace of the case before has to go. Removing a file that is
        // not there is no error.
        fs::remove(source + "/ran");
        engine.OS = c.os;
        engine.IS64 = c.is64;
        engine.Do_Execs(c.mode);
        EXPECT_EQ(readFile(source + "/ran"), c.ran);
    }
    // The question from the script reaches the user below a fixed heading line. No answers were
    // listed, so the programs above ran on the default Yes.
    EXPECT_EQ(answers.asked.back(), "***ATENÇÂO***\r\nRodar?");

    // OS and IS64 still hold the last case's values, so this run would start execW764 if the
    // answer were Yes.
    answers.answers = {kAnswerNo};
    fs::remove(source + "/ran");
    engine.Do_Execs(Mode::Install);
    EXPECT_FALSE(exists(source + "/ran")) << "No skips the program";
}

TEST_F(Engine, ProgramThatCannotStartStopsAnInstallButOnlyReportsOnRemoval) {
    // Both sections name a program that does not exist, so the two modes meet the same failed
    // start.
    engine.script().Load("[execW764]\r\nRodar?\r\n\\nothere.sh\r\n[R_execW764]\r\nRodar?\r\n\\nothere.sh\r\n[InstDir]\r\n");
    engine.SOURCEDIR = stage.dir;
    engine.IS64 = true;
    try {
        engine.Do_Execs(Mode::Install);
        // Reached only when Do_Execs returns normally, which would mean that the failed start was
        // passed over.
        ADD_FAILURE() << "no failure";
    } catch (const InstallError &error) {
        EXPECT_STREQ(error.what(), "Erro executando nothere.sh");
    }
    engine.Do_Execs(Mode::Uninstall);
    // On removal the same text becomes a line of the report and the call returns.
    EXPECT_EQ(engine.state().report, std::vector<std::string>{"Erro executando nothere.sh"});
}

TEST_F(Engine, InstallStepsThatStop) {
    engine.script().Load("[System32]\r\n\\sys\\port.so\r\n[CleanUp]\r\n\\setup.sh\r\n[InstDir]\r\n");
    engine.state().PACOTE = "Pkg V1.0";
    // Turns a thrown InstallError into its text, and a normal return into "no failure", so that
    // one comparison covers both. Another type of exception passes through and fails the test.
    auto failure = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const InstallError &error) {
            return std::string(error.what());
        }
        return std::string("no failure");
    };
    // The system is refused by its version here; the next step sets an accepted one, so that the
    // missing source folder is what fails.
    engine.OS = COSWIN98SE;
    EXPECT_EQ(failure([&] { engine.Install_System(); }), "Win9x não suportado");
    engine.OS = COSUNKNOWN;
    engine.SOURCEDIR = stage.dir + "/nothing";
    EXPECT_EQ(failure([&] { engine.Install_System(); }), "Erro instalando [System32] \\sys\\port.so");

    // A clean-up file that cannot go stops the installation, its deletion already queued.
    const std::string installed = stage.dir + "/installed";
    writeProgram(installed + "/setup.sh", "");
    // Holding the file makes its deletion fail. Where that cannot be arranged the rest would prove
    // nothing, so the test is skipped.
    if (!stage.holdFile(installed + "/setup.sh", true)) GTEST_SKIP() << "no way here to keep a file from root";
    EXPECT_EQ(failure([&] { engine.Proccess_CleanUp(installed); }),
              "Operação pendente = Remoção [CleanUp]" + installed + "/setup.sh");
    EXPECT_EQ(stage.restartQueue(), std::vector<std::string>{installed + "/setup.sh"});
    // The put-off deletion is also recorded once under the package's name, the one set in PACOTE
    // above.
    EXPECT_EQ(stage.values("Pkg V1.0").size(), 1u);
    EXPECT_TRUE(engine.state().HASPENDING);
}

// A folder that cannot go whole: what can goes now, the rest at the restart in an order
// that empties each folder before it.
TEST_F(Engine, FolderDeletionPutOffInPart) {
    const std::string folder = stage.dir + "/package";
    // One branch holds a file that cannot be deleted, the other one that can, so a single call
    // shows both outcomes.
    const std::string stuck = folder + "/a/b/stuck.so";
    writeProgram(stuck, "");
    writeProgram(folder + "/c/free.so", "");
    if (!stage.holdFile(stuck, true)) GTEST_SKIP() << "no way here to keep a file from root";
    engine.state().PACOTE = "Pkg V1.0";

    EXPECT_FALSE(engine.DelDir(folder));
    EXPECT_EQ(engine.state().report, std::vector<std::string>{"Operação pendente = Remoção " + folder});
    EXPECT_TRUE(engine.state().HASPENDING);
    EXPECT_FALSE(exists(folder + "/c"));
    // The queue climbs from the held file to the package folder. A folder can be removed only when
    // empty, so any other order would leave some behind.
    EXPECT_EQ(stage.restartQueue(), (std::vector<std::string>{stuck, folder + "/a/b", folder + "/a", folder}));
    std::vector<std::string> pending;
    for (const auto &[name, data] : stage.values("Pkg V1.0")) pending.push_back(data);
    // Sorted, because the order of the stored values is not what is checked. The folder's own
    // entry, ending in a slash, comes before the longer path of the file.
    std::sort(pending.begin(), pending.end());
    // Two records for four queued deletions: the folder that was asked for and the file that held
    // it up. The folders between them are only in the queue.
    EXPECT_EQ(pending, (std::vector<std::string>{folder + "/", stuck}));

    // Once the file is released, working off the queue must leave no entry over and take the whole
    // tree away.
    ASSERT_TRUE(stage.holdFile(stuck, false));
    EXPECT_TRUE(staged.host.restartQueue().carryOut().empty());
    EXPECT_FALSE(exists(folder));
}

// The removal's copy of the installer, run from the temporary folder, waits for the
// installed one to end.
class SecondaryCopy : public Engine {
protected:
    // The engine's own path lies in the temporary folder and its argument is the installed folder,
    // which makes it the copy that waits for the program installed there.
    SecondaryCopy() : Engine("root/tmp/install-0/install", "root/opt/Vorn/Driver", "root/tmp/install-0") {}

    // The installed program, running: a copy of sleep under the installed program's name.
    void SetUp() override {
        fs::create_directories(stage.installed());
        fs::create_directories(stage.root + "/tmp/install-0");
        // The process has to run from the installed program's own path to be found by it, so sleep
        // is copied there rather than started from /bin.
        fs::copy_file("/bin/sleep", stage.installed() + "/install");
        primary = fork();
        if (primary == 0) {
            const std::string program = stage.installed() + "/install";
            execl(program.c_str(), program.c_str(), "60", nullptr);
            // If the exec fails, the child leaves at once, without running the destructors and
            // exit handlers it shares with the test process.
            _exit(127);
        }
        // The primary has run its program once /proc shows it.
        while (engine.TASK_EXIST(stage.installed() + "/install") == 0) sched_yield();
    }
    void TearDown() override { endPrimary(); }
    // May be called twice, by a test and again by TearDown: the reset to 0 makes the second call
    // return. The guard also keeps kill from getting 0 or a negative number, which would signal
    // whole groups of processes.
    void endPrimary() {
        if (primary <= 0) return;
        kill(primary, SIGKILL);
        // A killed child stays in /proc as a zombie until its parent has waited for it.
        waitpid(primary, nullptr, 0);
        primary = 0;
    }

    pid_t primary = 0;
};

TEST_F(SecondaryCopy, GivesUpWhenThePrimaryStays) {
    EXPECT_EQ(engine.Timer1Timer(), 1);
    EXPECT_EQ(view.messages, std::vector<std::string>{"Falha na finalização da cópia primária de install"});
    // Twenty waits of 100 ms, two seconds on the manual clock, before the copy gives up with
    // status 1.
    EXPECT_EQ(clock.takeSleeps(), std::vector<Milliseconds>(20, Milliseconds(100)));
}

TEST_F(SecondaryCopy, GoesOnOnceThePrimaryHasEnded) {
    // The primary ends during the third wait.
    class EndingClock final : public desktop::Clock {
    public:
        explicit EndingClock(std::function<void()> end) : end_(std::move(end)) {}
        std::unique_ptr<desktop::Timer> createTimer(Milliseconds interval) override { return inner.createTimer(interval); }
        void sleep(Milliseconds duration) override {
            // The sleep is recorded before the primary is ended, so the third wait counts in full
            // and the check after it finds the process gone.
            inner.sleep(duration);
            if (++sleeps_ == 3) end_();
        }
        desktop::test::ManualClock inner;

    private:
        std::function<void()> end_;
        int sleeps_ = 0;
    } ending([this] { endPrimary(); });
    // The fixture's engine is bound to the manual clock, so a second Installer with the same
    // arguments is made on the ending one.
    Installer secondary(staged.platform, answers, view, ending,
                        {{stage.installed()}, {}, {}, false, stage.root + "/tmp/install-0"});
    secondary.Timer1Timer();
    EXPECT_EQ(ending.inner.takeSleeps(), std::vector<Milliseconds>(4, Milliseconds(100)))
        << "three waits, then the pause before the run";
    EXPECT_EQ(secondary.SOURCEDIR, stage.installed());
    // The installed folder holds no install.ini, so this message shows that the copy got past its
    // waiting and began the run.
    EXPECT_EQ(view.messages.front(), "\"install.ini\" não encontrado");
}

// Only a whole ".." component leaves the folder; dots inside a name are the name's.
TEST_F(Engine, OnlyADotDotComponentLeavesTheFolder) {
    const std::string folder = stage.dir + "/clean";
    // These names contain dots, but no component is exactly "..". That the file inside is gone
    // afterwards shows that the entry was accepted and carried out.
    for (const std::string entry : {"\\a..b", "\\...", "\\..x\\y."}) {
        fs::create_directories(folder + hostPath(entry));
        std::ofstream(folder + hostPath(entry) + "/kept") << "x";
        engine.script().Load("[CleanUp]\r\n" + entry + "\\kept\r\n[InstDir]\r\n");
        EXPECT_NO_THROW(engine.Proccess_CleanUp(folder)) << entry;
        EXPECT_FALSE(exists(folder + hostPath(entry) + "/kept")) << entry;
    }
    // The last entry, \a\.., would lead back to the folder itself and is refused all the same: a
    // ".." component counts, not where the path ends up.
    for (const std::string entry : {"\\..", "\\a\\..\\..\\b", "..\\b", "\\a\\.."}) {
        engine.script().Load("[CleanUp]\r\n" + entry + "\r\n[InstDir]\r\n");
        try {
            engine.Proccess_CleanUp(folder);
            ADD_FAILURE() << entry;
        } catch (const InstallError &error) {
            EXPECT_EQ(error.what(), "Caminho fora do pacote recusado [CleanUp] " + entry);
        }
    }
    EXPECT_TRUE(exists(folder));
}

// The run opens the installed folder once, after the copy: a folder put at its path later
// (the installed one moved away, a link to elsewhere in its place) is not where the
// clean-up deletes.
TEST_F(Engine, CleanUpDeletesInTheInstalledFolderTheRunOpened) {
    stage.preparePackage();
    const std::string moved = stage.base() + "/Driver.moved";
    const std::string elsewhere = stage.dir + "/elsewhere";
    // A file with the name that the clean-up deletes. If the clean-up looked the path up again
    // after the swap, this one would go instead.
    writeProgram(elsewhere + "/driver/setup32.sh", "");
    // Yes to everything; the first link question finds the folder swapped.
    class SwappingAnswers final : public Questions {
    public:
        explicit SwappingAnswers(std::function<void()> swap) : swap_(std::move(swap)) {}
        int ask(const std::string &message, unsigned) override {
            // std::exchange empties swap_ before the call, so a later question with the same
            // beginning does not swap again. rfind with position 0 tests only the start of the
            // message.
            if (swap_ && message.rfind("Criar atalho no Desktop", 0) == 0) std::exchange(swap_, nullptr)();
            return kAnswerYes;
        }

    private:
        std::function<void()> swap_;
    } swapping([&] {
        // The rename keeps the opened folder itself under a new name, and the link then takes over
        // its old path.
        fs::rename(stage.installed(), moved);
        fs::create_directory_symlink(elsewhere, stage.installed());
    });
    EXPECT_EQ(Installer(staged.platform, swapping, view, clock, {}).Timer1Timer(), 0) << testing::PrintToString(view.messages);
    // Without the swap the checks below would say nothing about which folder was used.
    EXPECT_TRUE(fs::is_symlink(stage.installed())) << "the swap was made";
    EXPECT_TRUE(exists(elsewhere + "/driver/setup32.sh"));
    EXPECT_FALSE(exists(moved + "/driver/setup32.sh"));
    // setup64.sh is still there, so the clean-up took the one file and not the whole driver
    // folder.
    EXPECT_TRUE(exists(moved + "/driver/setup64.sh"));
}

class PrimaryCopy : public Engine {
protected:
    // The engine's own path lies inside the folder given as its argument, so it is the installed
    // program itself and has to copy itself away before removing anything.
    PrimaryCopy() : Engine("root/opt/Vorn/Driver/install", "root/opt/Vorn/Driver") {}
};

TEST_F(PrimaryCopy, CopyThatCannotBeMadeOrStarted) {
    fs::create_directories(stage.installed());
    // The folder exists but holds no program file yet, so making the copy fails.
    EXPECT_EQ(engine.Timer1Timer(), 1);
    // Now there is a file to copy, but without an execute bit, so the failure moves on to the
    // start of the copy.
    writeProgram(stage.installed() + "/install", "exit 0", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(engine.Timer1Timer(), 1);
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Falha na cópia secundária de install",
                                                       "Falha na execução da cópia secundária de install"}));
}

// Not being root, an elevated start goes through pkexec: a declined authentication or no
// pkexec at all is a start that failed, and the program still starts in the folder asked
// for, though pkexec starts it elsewhere. Checked in a child that gives up root.
TEST(ElevatedStart, ThroughPkexecWhenNotRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    Stage stage("elevated-start");
    const std::string declines = stage.dir + "/declines", grants = stage.dir + "/grants", none = stage.dir + "/none";
    // pkexec exits with 126 when the user dismisses the authentication dialog.
    writeProgram(declines + "/pkexec", "exit 126");
    // Changes to the root folder before running its arguments, so the program ends up in the
    // wanted folder only if the start sees to that itself.
    writeProgram(grants + "/pkexec", "cd / && exec \"$@\"");
    const std::string work = stage.dir + "/work";
    writeProgram(stage.dir + "/program.sh", "pwd >> \"" + work + "/ran\"");
    fs::create_directories(none);
    fs::create_directories(work);
    // The child writes its trace here as an unprivileged user; the loop below opens the folders
    // above and beside it for the same reason.
    fs::permissions(work, fs::perms::all);
    for (const std::string &folder : {stage.dir, declines, grants, none}) {
        fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    for (const std::string &file : {declines + "/pkexec", grants + "/pkexec", stage.dir + "/program.sh"}) {
        fs::permissions(file, fs::perms::all, fs::perm_options::add);
    }
    // Root cannot be regained after setuid, so a child gives it up and the test process keeps it
    // for the tests that follow.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, since setgid would be refused once the user is no longer root.
        // Status 100 cannot be confused with the failure bits, which add up to 15 at most.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        LinuxPrograms programs;
        const std::string program = stage.dir + "/program.sh";
        int failures = 0;
        // Three outcomes: no value when nothing could be started, false when the started program
        // failed, true when it went well. PATH holds just the one folder, which decides which
        // pkexec is found, if any.
        auto startAndWait = [&](const std::string &path, bool elevated) -> std::optional<bool> {
            setenv("PATH", path.c_str(), 1);
            const auto handle = programs.start(program, {""}, work, elevated);
            if (!handle) return std::nullopt;
            return programs.wait(*handle);
        };
        // A declined authentication must come back as a start whose wait fails, not as a missing
        // handle. Each check has its own bit, so an exit status of 5 would mean that the first and
        // third failed.
        if (startAndWait(declines, true) != std::optional<bool>(false)) failures |= 1;
        if (startAndWait(grants, true) != std::optional<bool>(true)) failures |= 2;
        if (startAndWait(none, true).has_value()) failures |= 4;
        if (startAndWait(none, false) != std::optional<bool>(true)) failures |= 8;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 declined, 2 granted, 4 no pkexec, 8 not elevated";
    EXPECT_EQ(readFile(work + "/ran"), work + "\n" + work + "\n") << "granted and not elevated, both in their folder";
}

// Fonts are announced with the fc-cache found on the PATH, when there is one; a staging run
// leaves the system's font list alone.
TEST(FontList, AnnouncedThroughFcCacheWhenPresent) {
    Stage stage("font-list");
    const std::string tools = stage.dir + "/bin";
    writeProgram(tools + "/fc-cache", "echo \"$@\" >> \"" + stage.dir + "/fc-cache.ran\"");
    SqliteRegistry registry(stage.store());
    RestartQueue queue(registry);
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH");
    setenv("PATH", (tools + ":" + path).c_str(), 1);
    // Three calls, one expected line: the first finds the tool, the second is a staging run, and
    // the third has a PATH without fc-cache.
    LinuxFiles(queue, false).fontsChanged("/usr/local/share/fonts");
    LinuxFiles(queue, true).fontsChanged("/usr/local/share/fonts");
    setenv("PATH", stage.dir.c_str(), 1);
    LinuxFiles(queue, false).fontsChanged("/usr/local/share/fonts");
    // The environment belongs to the whole test process, so the old PATH is put back for later
    // tests.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(readFile(stage.dir + "/fc-cache.ran"), "/usr/local/share/fonts\n");
}

// System files are announced to the library loader with the ldconfig found on the PATH,
// when there is one; a staging run leaves the system's cache alone.
TEST(LibraryCache, RebuiltThroughLdconfigWhenPresent) {
    Stage stage("library-cache");
    const std::string tools = stage.dir + "/bin";
    // Writes the number of arguments: "ran 0" shows that ldconfig was started bare, which rebuilds
    // its default cache.
    writeProgram(tools + "/ldconfig", "echo \"ran $#\" >> \"" + stage.dir + "/ldconfig.ran\"");
    SqliteRegistry registry(stage.store());
    RestartQueue queue(registry);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (tools + ":" + path).c_str(), 1);
    LinuxFiles(queue, false).librariesChanged();
    LinuxFiles(queue, true).librariesChanged();
    // The stage folder itself holds no ldconfig, only its bin folder does, so this call must do
    // nothing and raise no error.
    setenv("PATH", stage.dir.c_str(), 1);
    LinuxFiles(queue, false).librariesChanged();
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(readFile(stage.dir + "/ldconfig.ran"), "ran 0\n");
}

TEST(RestartUnit, RunsTheDeletionsOnceAtBoot) {
    const std::string unit = readFile(INSTALLER_RESTART_UNIT);
    // The unit is read with its @OSTREL_INSTALLER@ placeholder still in it. The line break at the
    // end of each text keeps a longer value from matching.
    for (const std::string &line : {std::string("Type=oneshot\n"),
                                    std::string("ExecStart=@OSTREL_INSTALLER@ --restart-deletions\n"),
                                    std::string("WantedBy=sysinit.target\n")}) {
        EXPECT_NE(unit.find(line), std::string::npos) << line << unit;
    }
}

TEST(DesktopEntry, QuotesAndEscapesTheProgram) {
    // In Exec a percent sign starts a field code, so it is doubled. The quote is escaped twice,
    // once for the quoted argument and once for the value as a string, so a"b becomes a\\"b. Name
    // and Path stay as they are.
    EXPECT_EQ(desktopEntry("/opt/My Tools/100%/a\"b"),
              "[Desktop Entry]\nType=Application\nName=a\"b\nExec=\"/opt/My Tools/100%%/a\\\\\"b\"\n"
              "Path=/opt/My Tools/100%\nTerminal=false\n");
}

TEST(SystemVersion, WindowsCodesFromTheVersionRecord) {
    struct Case {
        WindowsVersion version;
        std::string registry;
        int code;
        std::string text;
    };
    // Version 6.2 alone does not tell three systems apart, so the registry text decides: "6.3"
    // gives Win8.1, "10.0" gives Win10 and "-1" leaves Win8. Likewise the text " A" turns 4.10
    // from Win98 into Win98se.
    const std::vector<Case> cases{
        {{false, 4, 0, "", 1}, "-1", COSWIN95, "Win95"},
        {{false, 4, 10, " A", 1}, "-1", COSWIN98SE, "Win98se"},
        {{false, 4, 10, "", 1}, "-1", COSWIN98, "Win98"},
        {{false, 4, 90, "", 1}, "-1", COSWINME, "WinME"},
        {{true, 4, 0, "", 1}, "-1", COSWINNT, "WinNT"},
        {{true, 5, 2, "", 3}, "-1", COSSERVER2003, "Server2003"},
        {{true, 6, 0, "", 3}, "-1", COSSERVER2008, "Server2008"},
        {{true, 6, 1, "", 1}, "-1", COSWIN7, "Win7"},
        {{true, 6, 2, "", 1}, "6.3", COSWIN81, "Win8.1"},
        {{true, 6, 2, "", 1}, "10.0", COSWIN10, "Win10"},
        {{true, 6, 2, "", 1}, "-1", COSWIN8, "Win8"},
        {{true, 6, 4, "", 1}, "-1", COSUNKNOWN, "Unknown"},
    };
    for (const Case &c : cases) {
        // The registry value is passed as a function, so _GetOperatingSystem itself decides
        // whether to read it.
        const int code = _GetOperatingSystem(c.version, [&] { return c.registry; });
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(_OSDesc(code), c.text);
    }
    // Only the first two numbers of the kernel release are kept, whatever follows them:
    // 6.18.44-fc-v2633 becomes 6.18.
    EXPECT_EQ(linuxDescription("6.1.0-18-amd64"), "Linux 6.1");
    EXPECT_EQ(linuxDescription("6.18.44-fc-v2633"), "Linux 6.18");
    LinuxSystem system;
    EXPECT_EQ(system.operatingSystem(), COSUNKNOWN) << "Linux reads the sections of the latest systems";
}

}  // namespace
}  // namespace installer::test
