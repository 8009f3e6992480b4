// The section actions against a hostile package, on the real Linux platform in a staging
// root: every entry stays beneath its folder after links are resolved, entries begin with
// a backslash, the replace question of the copy, the report that could not be saved, the
// link of a program whose name begins with a dot, and the trace lines of the deletions.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "u_log.h"

namespace installer::test {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string &path, const std::string &text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, perms);
}

std::string failureOf(const std::function<void()> &step) {
    try {
        step();
    } catch (const InstallError &error) {
        return error.what();
    }
    return "no failure";
}

class SectionGuard : public ::testing::Test {
protected:
    explicit SectionGuard(bool unattended = true)
        : staged(stage, stage.dir + "/medium/Driver/install"),
          engine(staged.platform, answers, view, clock, {{}, {}, {}, unattended, {}}) {
        engine.state().PACOTE = "Pkg V1.0";
        engine.IS64 = true;
        // The package's folder holds a link that leads out, to a folder with a private
        // file, a file to keep and a program.
        fs::create_directories(package);
        writeFile(outside + "/secret", "secret\n");
        writeFile(outside + "/victim", "keep\n");
        writeFile(outside + "/tool.sh", "#!/bin/sh\ntouch \"$0.ran\"\n", fs::perms::owner_all);
        fs::create_directory_symlink(outside, package + "/lnk");
        engine.SOURCEDIR = package;
        engine.TARGETDIR = package;
    }

    Stage stage{"section-guard"};
    std::string package = stage.dir + "/medium/Driver";
    std::string outside = stage.dir + "/outside";
    StagedPlatform staged;
    ListedAnswers answers;
    RecordingView view;
    desktop::test::ManualClock clock;
    Installer engine;
};

// Through a link of the package that leads out, no step reaches the file it names: an
// installation stops with the refusal, a removal reports it and goes on.
TEST_F(SectionGuard, EntriesThroughALinkLeadingOutAreRefused) {
    struct Case {
        std::string header, entry;
        std::function<void()> step;
    };
    const std::vector<Case> cases{
        {"[Fonts]", "\\lnk\\secret", [&] { engine.Install_Fonts(); }},
        {"[System32]", "\\lnk\\secret", [&] { engine.Install_System(); }},
        {"[CleanUp]", "\\lnk\\victim", [&] { engine.Proccess_CleanUp(package); }},
        {"[Desktop]", "\\lnk\\tool.sh", [&] { engine.Install_Desktop(); }},
        {"[Start]", "\\lnk\\tool.sh", [&] { engine.Install_Start(); }},
        {"[StartUp]", "\\lnk\\tool.sh", [&] { engine.Install_StartUp(); }},
    };
    for (const Case &c : cases) {
        engine.script().Load(c.header + "\r\n" + c.entry + "\r\n[InstDir]\r\n");
        EXPECT_EQ(failureOf(c.step), "Caminho fora do pacote recusado " + c.header + " " + c.entry);
    }
    engine.script().Load("[execW764]\r\nRodar?\r\n\\lnk\\tool.sh\r\n[R_execW764]\r\nRodar?\r\n\\lnk\\tool.sh\r\n[InstDir]\r\n");
    EXPECT_EQ(failureOf([&] { engine.Do_Execs(Mode::Install); }),
              "Caminho fora do pacote recusado [execW764] \\lnk\\tool.sh");
    engine.Do_Execs(Mode::Uninstall);
    EXPECT_EQ(engine.state().report,
              std::vector<std::string>{"Caminho fora do pacote recusado [R_execW764] \\lnk\\tool.sh"});

    EXPECT_EQ(readFile(outside + "/victim"), "keep\n");
    EXPECT_FALSE(exists(outside + "/tool.sh.ran"));
    for (const std::string &copy : {stage.root + "/usr/local/share/fonts/secret", stage.root + "/usr/local/lib/i386-linux-gnu/secret",
                                    stage.root + stage.home + "/Desktop/tool.desktop", stage.root + "/etc/xdg/autostart/tool.desktop"}) {
        EXPECT_FALSE(exists(copy)) << copy;
    }
}

// A link inside the package that stays inside is followed like any folder of it.
TEST_F(SectionGuard, LinkStayingInsideIsFollowed) {
    writeFile(package + "/real/victim", "inside\n");
    fs::create_directory_symlink("real", package + "/alias");
    engine.script().Load("[CleanUp]\r\n\\alias\\victim\r\n[InstDir]\r\n");
    EXPECT_NO_THROW(engine.Proccess_CleanUp(package));
    EXPECT_FALSE(exists(package + "/real/victim"));
    EXPECT_TRUE(exists(package + "/alias"));
}

// Without its leading backslash an entry would run on from the folder's own name into a
// sibling folder.
TEST_F(SectionGuard, EntryWithoutLeadingBackslashIsRefused) {
    writeFile(package + "2/data.bin", "sibling\n");
    engine.script().Load("[CleanUp]\r\n2\\data.bin\r\n[InstDir]\r\n");
    EXPECT_EQ(failureOf([&] { engine.Proccess_CleanUp(package); }), "Caminho fora do pacote recusado [CleanUp] 2\\data.bin");
    EXPECT_EQ(readFile(package + "2/data.bin"), "sibling\n");
    engine.script().Load("[R_execW764]\r\nRodar?\r\n2\\data.bin\r\n[InstDir]\r\n");
    engine.Do_Execs(Mode::Uninstall);
    EXPECT_EQ(engine.state().report, std::vector<std::string>{"Caminho fora do pacote recusado [R_execW764] 2\\data.bin"});
}

// A report that cannot be saved does not claim it was.
TEST_F(SectionGuard, ReportThatCannotBeSavedSaysSo) {
    engine.state().PACOTE = std::string(300, 'P') + " V1.0";
    engine.state()._MODE = Mode::Uninstall;
    engine.script().Load("[R_execW764]\r\nRodar?\r\n\\missing.sh\r\n[InstDir]\r\n");
    engine.Uninstall();
    const std::string file = stage.dir + "/medium/" + engine.state().PACOTE + "_Unistall_Log";
    ASSERT_GE(view.report.size(), 4u);
    EXPECT_EQ(view.report.front(), "Erro executando missing.sh");
    EXPECT_EQ(std::vector<std::string>(view.report.end() - 3, view.report.end()),
              (std::vector<std::string>{"Log gerado por \"install V2.5\"", "   ***Não foi possível gravar o relatório em:***",
                                        "   " + file}));
    EXPECT_FALSE(exists(package));
}

TEST_F(SectionGuard, ReportThatWasSavedSaysWhere) {
    engine.state()._MODE = Mode::Uninstall;
    engine.script().Load("[R_execW764]\r\nRodar?\r\n\\missing.sh\r\n[InstDir]\r\n");
    engine.Uninstall();
    const std::string file = stage.dir + "/medium/Pkg V1.0_Unistall_Log";
    ASSERT_GE(view.report.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(view.report.end() - 2, view.report.end()),
              (std::vector<std::string>{"   ***Relatorio gravado em:***", "   " + file}));
    std::string saved;
    for (auto line = view.report.begin(); line != view.report.end() - 2; ++line) saved += *line + "\r\n";
    EXPECT_EQ(readFile(file), saved);
}

// A program whose name begins with a dot: its link is named the same way when it is made
// and when it is removed.
TEST_F(SectionGuard, LinkOfADotProgramIsRemovedByTheSameName) {
    writeFile(package + "/.tool", "#!/bin/sh\n", fs::perms::owner_all);
    writeFile(package + "/a.b.sh", "#!/bin/sh\n", fs::perms::owner_all);
    engine.script().Load("[Desktop]\r\n\\.tool\r\n\\a.b.sh\r\n[InstDir]\r\n");
    engine.Install_Desktop();
    const std::string desktop = stage.root + stage.home + "/Desktop";
    EXPECT_TRUE(exists(desktop + "/.tool.desktop"));
    EXPECT_TRUE(exists(desktop + "/a.b.desktop"));
    engine.Uninstall_Desktop();
    EXPECT_FALSE(exists(desktop + "/.tool.desktop"));
    EXPECT_FALSE(exists(desktop + "/a.b.desktop"));
    EXPECT_TRUE(engine.state().report.empty());
}

// Every routine writes its entry and exit lines, the deletions of the removal too.
TEST_F(SectionGuard, DeletionsWriteTheirTraceLines) {
    const std::string log = stage.dir + "/trace.txt";
    logSettings() = {true, 2, log, 1 << 20, 10};
    engine.DelFont("f.ttf");
    engine.DelSystem("s.so");
    engine.DelSystem64("s64.so");
    engine.DelDesktop("d.desktop");
    engine.DelStartUp("u.desktop");
    engine.DelStart("m.desktop");
    logSettings() = {};
    const std::string trace = readFile(log);
    for (const std::string line : {"->DelFont\r\n", "<-DelFont f.ttf\r\n", "->DelSystem\r\n", "<-DelSystem s.so\r\n",
                                    "->DelSystem64\r\n", "<-DelSystem64 s64.so\r\n", "->DelDesktop\r\n",
                                    "<-DelDesktop d.desktop\r\n", "->DelStartUp\r\n", "<-DelStartUp u.desktop\r\n",
                                    "->DelStart\r\n", "<-DelStart m.desktop\r\n"}) {
        EXPECT_NE(trace.find("-" + line), std::string::npos) << line << trace;
    }
}

// The interactive copy asks before replacing a file, as the platform's copy does.
class ReplaceQuestion : public SectionGuard {
protected:
    ReplaceQuestion() : SectionGuard(false) {}

    void SetUp() override {
        fs::remove(package + "/lnk");
        for (const char *name : {"a", "b", "c"}) writeFile(package + "/" + name, std::string("new ") + name);
        for (const char *name : {"a", "b", "c"}) writeFile(base + "/Driver/" + name, std::string("old ") + name);
    }
    std::string question(const char *name) const {
        return "O arquivo \"" + base + "/Driver/" + name + "\" já existe. Substituir ?";
    }

    std::string base = stage.dir + "/base";
};

TEST_F(ReplaceQuestion, NoKeepsAFileAndYesToAllReplacesTheRestUnasked) {
    answers.answers = {kAnswerNo, kAnswerYesToAll};
    engine.CopyFiles(package, base);
    EXPECT_EQ(answers.asked, (std::vector<std::string>{question("a"), question("b")}));
    EXPECT_EQ(readFile(base + "/Driver/a"), "old a");
    EXPECT_EQ(readFile(base + "/Driver/b"), "new b");
    EXPECT_EQ(readFile(base + "/Driver/c"), "new c");
}

TEST_F(ReplaceQuestion, CancelIsTheCopysFailure) {
    answers.answers = {kAnswerYes, kAnswerCancel};
    EXPECT_EQ(failureOf([&] { engine.CopyFiles(package, base); }), "Copia cancelada");
    EXPECT_EQ(readFile(base + "/Driver/a"), "new a");
    EXPECT_EQ(readFile(base + "/Driver/b"), "old b");
    EXPECT_EQ(readFile(base + "/Driver/c"), "old c");
}

TEST_F(SectionGuard, UnattendedCopyReplacesWithoutAsking) {
    fs::remove(package + "/lnk");
    writeFile(package + "/a", "new");
    writeFile(stage.dir + "/base/Driver/a", "old");
    engine.CopyFiles(package, stage.dir + "/base");
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(readFile(stage.dir + "/base/Driver/a"), "new");
}

}  // namespace
}  // namespace installer::test
