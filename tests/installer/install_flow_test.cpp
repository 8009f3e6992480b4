// The install program end to end, unattended, in a staging root: real files, the real
// SQLite store, real desktop entries, the removal through its registered command with the
// copy of the installer, a file nobody can delete, a restart, and the next installation.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "staging.h"

namespace installer::test {
namespace {

// Runs the installer as a child program in a staging root and judges it by exit code, printed text
// and what it leaves behind: files, desktop entries, registered values and the restart queue. A
// removal needs an installation before it, because it starts from the installed copy of the
// program and reads the installed script. Tests that go through a table of cases build a Stage for
// each case, so no case meets the remains of another. The package name below serves at once as
// registration key, menu folder and start of the report's file name, so the paths checked here
// depend on it.
const std::string kPackage = "Driver MTXR V2.10";

// GoogleTest makes a new fixture object for each test, so `stage` starts afresh every time and
// SetUp has only to put the package in it.
class InstallFlow : public ::testing::Test {
protected:
    void SetUp() override { stage.preparePackage(); }

    // Starts the copy of the installer that lies on the medium, next to its script. The home goes
    // to the program separately from the root; the desktop entries are then looked for under the
    // root followed by that home.
    ProgramRun install(const std::string &medium) {
        return runProgram({medium + "/install", "--unattended", "--root", stage.root}, stage.home);
    }
    ProgramRun install() { return install(stage.medium); }

    // The registered removal command, as it stands, with the options of an unattended
    // staging run after it.
    ProgramRun removeWithRegisteredCommand() {
        // at() throws when the value is missing, so a test that calls this without a finished
        // installation fails here instead of starting an empty command.
        const std::string command = stage.values(kPackage).at("UninstallString");
        std::smatch parts;
        // The whole command must be two quoted parts with one space between: the program, then the
        // installed folder. The matches point into `command`, which is why it is a named variable
        // that outlives them.
        EXPECT_TRUE(std::regex_match(command, parts, std::regex("\"([^\"]*)\" \"([^\"]*)\"")));
        return runProgram({parts[1], parts[2], "--unattended", "--root", stage.root}, stage.home);
    }

    // The home is a path as seen from inside the staging root, so the root goes in front of it.
    std::string desktop() const { return stage.root + stage.home + "/Desktop"; }
    std::string menu() const { return stage.root + "/usr/local/share/applications/" + kPackage; }
    std::string autostart() const { return stage.root + "/etc/xdg/autostart"; }

    Stage stage{"install-flow"};
};

TEST_F(InstallFlow, InstallsFilesLinksAndTheUninstallEntry) {
    const ProgramRun run = install();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Fim da Instalação\n"), std::string::npos) << run.output;
    // A run that failed prints "Fim da Instalação" too and then adds "com falhas...", so the
    // closing line alone does not show success.
    EXPECT_EQ(run.output.find("com falhas"), std::string::npos) << run.output;

    const std::string installed = stage.installed();
    // The installer is among the copied files because the registered removal command starts it
    // from the installed folder.
    for (const char *file : {"/Olvane", "/Tillbell", "/install", "/fontes/mtxfont.ttf", "/driver/setup64.sh"}) {
        EXPECT_TRUE(exists(installed + file)) << file;
    }
    EXPECT_FALSE(exists(installed + "/driver/setup32.sh")) << "the clean-up file stays";
    EXPECT_TRUE(exists(stage.root + "/usr/local/share/fonts/mtxfont.ttf"));
    EXPECT_TRUE(exists(stage.root + "/usr/local/lib/i386-linux-gnu/mtxport32.so"));
    EXPECT_TRUE(exists(stage.root + "/usr/local/lib/x86_64-linux-gnu/mtxport64.so"));
    EXPECT_EQ(readFile(stage.medium + "/setup64.ran"), "setup64\n") << "the 64-bit program section runs";
    EXPECT_FALSE(exists(stage.medium + "/setup32.ran"));

    // The entry is compared as a whole, so an added key or another order fails. The path is quoted
    // in Exec but stands bare in Path.
    EXPECT_EQ(readFile(desktop() + "/Olvane.desktop"), "[Desktop Entry]\nType=Application\nName=Olvane\nExec=\"" + installed +
                                                           "/Olvane\"\nPath=" + installed + "\nTerminal=false\n");
    EXPECT_TRUE(exists(menu() + "/Olvane.desktop"));
    EXPECT_TRUE(exists(menu() + "/Tillbell.desktop"));
    EXPECT_TRUE(exists(autostart() + "/Tillbell.desktop"));
    // The mask leaves a single bit to compare; the other permission bits may differ without
    // failing the test.
    EXPECT_EQ(std::filesystem::status(desktop() + "/Olvane.desktop").permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);

    // Compared as a whole map, so a value too many fails like a missing one. The quotes are part
    // of the stored data: removeWithRegisteredCommand() relies on them to take UninstallString
    // apart.
    const std::map<std::string, std::string> expected{
        {"DisplayName", kPackage},
        {"DisplayVersion", "2.10"},
        {"Publisher", "Vorn Diveroroze"},
        {"InstallLocation", "\"" + installed + "\""},
        {"UninstallString", "\"" + installed + "/install\" \"" + installed + "\""},
    };
    EXPECT_EQ(stage.values(kPackage), expected);
    // The installed script gains a last section that holds the base folder, not the package's
    // folder under it. The removal needs it: UnattendedRemovalEndsWithTheCopysStatus cuts it off
    // and the removal then aborts.
    const std::string script = readFile(installed + "/install.ini");
    EXPECT_TRUE(script.ends_with("[InstDir]\r\n" + stage.base() + "\r\n")) << script;
}

TEST_F(InstallFlow, BaseFolderFromTheOption) {
    const std::string base = stage.root + "/srv/caixa";
    const ProgramRun run =
        runProgram({stage.medium + "/install", "--unattended", "--root", stage.root, "--base-folder", base}, stage.home);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Usar \"" + base + "\" Como diretório de instalação? Sim\n"), std::string::npos) << run.output;
    EXPECT_TRUE(exists(base + "/Driver/Olvane"));
    EXPECT_EQ(stage.values(kPackage).at("InstallLocation"), "\"" + base + "/Driver\"");
    EXPECT_FALSE(exists(stage.base())) << "the proposed folder, made for the question, goes again";
}

TEST_F(InstallFlow, SameVersionAgainCopiesNothing) {
    ASSERT_EQ(install().exitCode, 0);
    // The deleted file is the marker: if the second run copied anything over, the file would be
    // back, and the last check of this test would see it.
    std::filesystem::remove(stage.installed() + "/Olvane");
    const ProgramRun again = install();
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("\"Driver MTXR V2.10\" já se encontra instalado\nAbortando...\n"), std::string::npos)
        << again.output;
    EXPECT_EQ(again.output.find("Usar "), std::string::npos) << "no folder question";
    EXPECT_EQ(again.output.find("Fim da"), std::string::npos) << "ended at once";
    EXPECT_FALSE(exists(stage.installed() + "/Olvane"));
}

// The versions compare byte by byte: "2.10" is a smaller text than "2.9".
TEST_F(InstallFlow, OtherVersionsOfTheFamily) {
    struct Case {
        std::string installed, offered, message;
    };
    // In the first case "2.9" and "2.10" are equal up to the dot, then '9' is greater than '1', so
    // the installed 2.9 counts as the more recent one. In the second the same comparison the other
    // way round asks for a removal first. In the third the difference lies only in a third number,
    // and 2.10.4 is taken as already installed over 2.10.3.
    const std::vector<Case> cases{
        {"Driver MTXR V2.9", "Driver MTXR V2.10", "Existe uma versão mais recente=\"Driver MTXR V2.9\" já instalada"},
        {"Driver MTXR V2.10", "Driver MTXR V2.9", "É necessário desinstalar \"Driver MTXR V2.10\""},
        {"Driver MTXR V2.10.3", "Driver MTXR V2.10.4", "\"Driver MTXR V2.10.4\" já se encontra instalado"},
    };
    for (const Case &c : cases) {
        Stage versions("install-versions");
        versions.preparePackage();
        versions.setPackageName(c.installed);
        ASSERT_EQ(runProgram({versions.medium + "/install", "--unattended", "--root", versions.root}, versions.home).exitCode,
                  0);
        // The same medium is offered again under another name, so the name is all that differs
        // between the two runs.
        versions.setPackageName(c.offered);
        const ProgramRun run =
            runProgram({versions.medium + "/install", "--unattended", "--root", versions.root}, versions.home);
        EXPECT_EQ(run.exitCode, 1) << c.offered;
        EXPECT_NE(run.output.find(c.message + "\nAbortando...\n"), std::string::npos) << run.output;
        // A refused package must leave the first registration in place and add none of its own.
        EXPECT_EQ(versions.packageKeys(), std::vector<std::string>{c.installed});
    }
}

TEST_F(InstallFlow, RegisteredCommandRemovesEverything) {
    ASSERT_EQ(install().exitCode, 0);
    const ProgramRun run = removeWithRegisteredCommand();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("Desinstala Driver MTXR V2.10 ? Sim\n"), std::string::npos) << run.output;
    // The end of the output is compared, not just searched: a failure or a needed restart would
    // add a line after this one.
    EXPECT_TRUE(run.output.ends_with("Fim da Desinstalação\n")) << run.output;

    EXPECT_FALSE(exists(stage.installed()));
    EXPECT_TRUE(exists(stage.base())) << "the base folder stays";
    // The removal program leaves its trace in the base folder, outside the folder being removed,
    // so it is still there to be read.
    EXPECT_EQ(readFile(stage.base() + "/remove64.ran"), "remove64\n") << "the removal program ran";
    EXPECT_TRUE(stage.packageKeys().empty());
    EXPECT_TRUE(stage.restartQueue().empty());
    // The list ends with the report: a removal that has nothing to report must not leave one.
    for (const std::string &gone :
         {desktop() + "/Olvane.desktop", menu(), autostart() + "/Tillbell.desktop",
          stage.root + "/usr/local/share/fonts/mtxfont.ttf", stage.root + "/usr/local/lib/i386-linux-gnu/mtxport32.so",
          stage.root + "/usr/local/lib/x86_64-linux-gnu/mtxport64.so", stage.base() + "/" + kPackage + "_Unistall_Log"}) {
        EXPECT_FALSE(exists(gone)) << gone;
    }
    // is_empty() throws when the folder does not exist, so this also asks that the temporary
    // folder itself is still there.
    EXPECT_TRUE(std::filesystem::is_empty(stage.root + "/tmp")) << "the copy and its folder go";
}

// Unattended, the removal's command waits for its copy and ends with its status.
TEST_F(InstallFlow, UnattendedRemovalEndsWithTheCopysStatus) {
    struct Case {
        std::string name;
        std::function<void(Stage &)> prepare;
        std::string output;
    };
    // The first case ends without "com falhas..." and yet with status 1, so the exit code has to
    // be checked apart from the text.
    const std::vector<Case> cases{
        {"no script", [](Stage &s) { std::filesystem::remove(s.installed() + "/install.ini"); },
         "\"install.ini\" não encontrado\nFim da Desinstalação\n"},
        {"no installed folder in the script",
         [](Stage &s) {
             // The text is read before the stream is opened, since opening it empties the file.
             // Everything from the header on is dropped, which is the section the installation had
             // added at the end.
             const std::string script = readFile(s.installed() + "/install.ini");
             std::ofstream(s.installed() + "/install.ini", std::ios::binary | std::ios::trunc)
                 << script.substr(0, script.find("[InstDir]"));
         },
         "Abortando instalação\nProblemas no arquivo install.ini\nFim da Desinstalação\ncom falhas...\n"},
    };
    for (const Case &c : cases) {
        Stage failing("remove-exit");
        failing.preparePackage();
        ASSERT_EQ(runProgram({failing.medium + "/install", "--unattended", "--root", failing.root}, failing.home).exitCode, 0);
        // The damage is done after the installation, to the installed script; done earlier, it
        // would stop the installation instead of the removal.
        c.prepare(failing);
        const ProgramRun removal = runProgram(
            {failing.installed() + "/install", failing.installed(), "--unattended", "--root", failing.root}, failing.home);
        EXPECT_EQ(removal.exitCode, 1) << c.name;
        EXPECT_TRUE(removal.output.ends_with(c.output)) << c.name << ":\n" << removal.output;
        EXPECT_TRUE(std::filesystem::is_empty(failing.root + "/tmp")) << "the copy and its folder go";
    }
}

// The removal recognises its copy and the primary whatever form the paths were typed in:
// a relative root, a temporary folder with a trailing slash, the installed folder with a
// trailing slash or through a link.
TEST_F(InstallFlow, RemovalWithPathsAsTyped) {
    // The arguments come from a function because the paths are known only once the case's Stage
    // exists.
    struct Case {
        std::string name;
        std::function<std::vector<std::string>(const Stage &)> arguments;
        std::vector<std::string> environment;
    };
    const std::vector<Case> cases{
        {"relative root", [](const Stage &s) { return std::vector<std::string>{s.installed(), "--root", "root"}; }, {}},
        {"temporary folder with a slash",
         [](const Stage &s) { return std::vector<std::string>{s.installed(), "--root", s.root}; }, {"TMPDIR=/tmp/"}},
        {"installed folder with a slash",
         [](const Stage &s) { return std::vector<std::string>{s.installed() + "/", "--root", s.root + "/"}; }, {}},
        {"installed folder through a link",
         [](const Stage &s) {
             // The link lies beside the root and names the installed folder. The checks after the
             // run look at the real folder, so removing just the link would not pass.
             std::filesystem::create_directory_symlink(s.installed(), s.dir + "/link");
             return std::vector<std::string>{s.dir + "/link", "--root", s.root};
         },
         {}},
    };
    for (const Case &c : cases) {
        Stage typed("install-typed");
        typed.preparePackage();
        ASSERT_EQ(runProgram({typed.medium + "/install", "--unattended", "--root", typed.root}, typed.home).exitCode, 0);
        std::vector<std::string> command{typed.installed() + "/install", "--unattended"};
        for (const std::string &argument : c.arguments(typed)) command.push_back(argument);
        // The last argument is the folder the program runs in; the relative root "root" of the
        // first case is meant from there.
        const ProgramRun removal = runProgram(command, typed.home, c.environment, typed.dir);
        EXPECT_EQ(removal.exitCode, 0) << c.name;
        EXPECT_TRUE(removal.output.ends_with("Fim da Desinstalação\n")) << c.name << ":\n" << removal.output;
        EXPECT_FALSE(exists(typed.installed())) << c.name;
        EXPECT_TRUE(typed.packageKeys().empty()) << c.name;
        EXPECT_FALSE(exists(typed.base() + "/" + kPackage + "_Unistall_Log")) << c.name;
    }
}

// One story in order, each step standing on the state the step before left: install, hold a file,
// remove, try to install too early, free the file, run the restart queue, install again.
TEST_F(InstallFlow, UndeletableFileWaitsForTheRestart) {
    ASSERT_EQ(install().exitCode, 0);
    const std::string stuck = stage.installed() + "/sys/mtxport32.so";
    // The file can be held only once it is installed, and must be held before the removal starts.
    if (!stage.holdFile(stuck, true)) GTEST_SKIP() << "no way here to keep a file from root";

    const ProgramRun removal = removeWithRegisteredCommand();
    const std::string report = stage.base() + "/" + kPackage + "_Unistall_Log";
    EXPECT_NE(removal.output.find("Operação pendente = Remoção " + stage.installed() + "\n"), std::string::npos)
        << removal.output;
    EXPECT_NE(removal.output.find("   ***Relatorio gravado em:***\n   " + report + "\n"), std::string::npos);
    EXPECT_TRUE(removal.output.ends_with("Fim da Desinstalação\n***É NECESSÁRIO REINICIAR O COMPUTADOR***\n"))
        << removal.output;
    // The report names the folder that is pending, not the stuck file in it, and ends its lines
    // with CRLF where the printed text has a plain line feed.
    EXPECT_EQ(readFile(report), "Operação pendente = Remoção " + stage.installed() + "\r\nLog gerado por \"install V2.5\"\r\n");

    // A remnant: only the pending deletions are left, the folder's with its trailing slash.
    std::vector<std::string> pending;
    // The map is ordered by value name, which says nothing about the data, so only the prefix of
    // the names is checked and the data is sorted below. The folder with its slash is the
    // beginning of the stuck file's path and so sorts first.
    for (const auto &[name, data] : stage.values(kPackage)) {
        EXPECT_TRUE(name.starts_with("Pending")) << name;
        pending.push_back(data);
    }
    std::sort(pending.begin(), pending.end());
    EXPECT_EQ(pending, (std::vector<std::string>{stage.installed() + "/", stuck}));
    EXPECT_TRUE(exists(stuck));
    EXPECT_FALSE(exists(stage.installed() + "/Olvane"));
    const std::vector<std::string> queue = stage.restartQueue();
    // The file must come before its folder, since a folder can be removed only when it is empty.
    // Here the folder has no trailing slash, unlike in the registered value.
    EXPECT_EQ(queue.front(), stuck);
    EXPECT_EQ(queue.back(), stage.installed());

    // Installing again before the restart finds the deletion failing still.
    const ProgramRun early = install();
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_NE(early.output.find("Não é possivel continuar com a instalação\nExistem Operações Pendentes\n"
                                "***É NECESSÁRIO REINICIAR O COMPUTADOR***\n"),
              std::string::npos)
        << early.output;

    // The restart: the file is free again and the unit runs the queue.
    ASSERT_TRUE(stage.holdFile(stuck, false));
    // Started from the built program and not from the installed folder, which this very run
    // deletes.
    const ProgramRun restart = runProgram({INSTALLER_PROGRAM, "--restart-deletions", "--root", stage.root}, stage.home);
    EXPECT_EQ(restart.exitCode, 0);
    EXPECT_FALSE(exists(stage.installed()));
    EXPECT_TRUE(stage.restartQueue().empty());
    EXPECT_FALSE(stage.values(kPackage).empty()) << "the remnant waits for the next installation";

    // The next installation clears the remnant and goes on.
    const ProgramRun next = install();
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(next.output.find("Pendentes"), std::string::npos);
    // Five is the number of values in a full registration, as listed in
    // InstallsFilesLinksAndTheUninstallEntry; a leftover "Pending" value would make it six.
    EXPECT_EQ(stage.values(kPackage).size(), 5u);
    EXPECT_TRUE(exists(stage.installed() + "/sys/mtxport32.so"));
}

TEST_F(InstallFlow, UnattendedExitCodeTellsFailure) {
    struct Case {
        std::string name;
        std::function<void(Stage &)> prepare;
        int exitCode;
        std::string output;
    };
    // Each output is only the end of what is printed. The program that cannot start has lost all
    // its execute bits, because permissions() replaces the whole set, and without one not even
    // root can run it. A syntax error ends the run with no "Fim da Instalação" line. The last case
    // changes nothing and shows that the same steps give 0 on a whole package.
    const std::vector<Case> cases{
        {"no script", [](Stage &s) { std::filesystem::remove(s.medium + "/install.ini"); }, 1,
         "\"install.ini\" não encontrado\nFim da Instalação\n"},
        {"missing font",
         [](Stage &s) { std::filesystem::remove(s.medium + "/fontes/mtxfont.ttf"); }, 1,
         "Abortando instalação\nErro instalando [Fonts]\\fontes\\mtxfont.ttf\nFim da Instalação\ncom falhas...\n"},
        {"program cannot start",
         [](Stage &s) { std::filesystem::permissions(s.medium + "/driver/setup64.sh", std::filesystem::perms::owner_read); },
         1, "Abortando instalação\nErro executando setup64.sh\nFim da Instalação\ncom falhas...\n"},
        {"syntax error",
         [](Stage &s) {
             // Turns the backslash of the first entry under [Desktop] into a "-", the character
             // the expected message quotes. $1 puts back whichever line ending was matched.
             const std::string script = readFile(s.medium + "/install.ini");
             std::ofstream(s.medium + "/install.ini", std::ios::trunc)
                 << std::regex_replace(script, std::regex("\\[Desktop\\](\r?\n)\\\\Olvane"), "[Desktop]$1-Olvane");
         },
         1, "Erro em install.ini String Expected, Found -\n"},
        {"installed", [](Stage &) {}, 0, "Fim da Instalação\n"},
    };
    for (const Case &c : cases) {
        Stage failing("install-exit");
        failing.preparePackage();
        // Unlike in the removal's table, the change is made before the first run, on the medium.
        c.prepare(failing);
        const ProgramRun run = runProgram({failing.medium + "/install", "--unattended", "--root", failing.root}, failing.home);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_TRUE(run.output.ends_with(c.output)) << c.name << ":\n" << run.output;
    }
}

// Puts `lines` (CRLF-separated) right after the section header `header` of a script.
void addToSection(const std::string &script, const std::string &header, const std::string &lines) {
    std::string text = readFile(script);
    // Searching with the line ending finds the header only where it closes its line, and the 2
    // added below steps over that CRLF: for "[CleanUp]", 9 characters long, the lines go in 11
    // bytes after its start.
    const std::size_t at = text.find(header + "\r\n");
    // A failed ASSERT leaves just this helper, not the test that called it; the script is then
    // unchanged.
    ASSERT_NE(at, std::string::npos) << header;
    text.insert(at + header.size() + 2, lines + "\r\n");
    std::ofstream(script, std::ios::binary | std::ios::trunc) << text;
}

// An entry with a ".." reaches past the package's folders: an installation stops before
// touching it, a removal reports it and leaves it alone.
TEST_F(InstallFlow, EntriesLeavingThePackageAreRefused) {
    struct Case {
        std::string header, entry, victim;
    };
    // Clean-up entries count from the installed folder, the other two from the medium. With
    // "Driver" as the package's folder, "\fontes\..\..\victim" goes into fontes, back to Driver
    // and up to the folder that holds it, so the victim lies at /medium/victim. Each victim path
    // here must match what its entry works out to, or the test would watch the wrong file.
    const std::vector<Case> cases{
        {"[CleanUp]", "\\..\\..\\victim", "/root/opt/victim"},
        {"[System32]", "\\..\\victim", "/medium/victim"},
        {"[Fonts]", "\\fontes\\..\\..\\victim", "/medium/victim"},
    };
    for (const Case &c : cases) {
        Stage outside("install-outside");
        outside.preparePackage();
        addToSection(outside.medium + "/install.ini", c.header, c.entry);
        const std::string victim = outside.dir + c.victim;
        // Nothing has been installed yet, so the folder for the victim may not exist.
        std::filesystem::create_directories(std::filesystem::path(victim).parent_path());
        // The victim really exists, so an entry cannot fail merely because its file is missing,
        // and its text shows whether it was touched.
        std::ofstream(victim) << "keep\n";
        const ProgramRun run = runProgram({outside.medium + "/install", "--unattended", "--root", outside.root}, outside.home);
        EXPECT_EQ(run.exitCode, 1) << c.header;
        EXPECT_TRUE(run.output.ends_with("Abortando instalação\nCaminho fora do pacote recusado " + c.header + " " +
                                         c.entry + "\nFim da Instalação\ncom falhas...\n"))
            << run.output;
        EXPECT_EQ(readFile(victim), "keep\n") << c.header;
        // The refused entry must not have been copied to the library or font folder either.
        EXPECT_FALSE(exists(outside.root + "/usr/local/lib/i386-linux-gnu/victim"));
        EXPECT_FALSE(exists(outside.root + "/usr/local/share/fonts/victim"));
    }

    // The removal's half installs an unchanged package first, since the entry would stop the
    // installation, and then adds it to the installed script, which the removal reads.
    ASSERT_EQ(install().exitCode, 0);
    const std::string victim = stage.base() + "/victim.sh";
    // If it ran, the program would leave "victim.sh.ran" beside itself. It is made executable
    // below, so that a missing permission cannot be the reason it does not run.
    std::ofstream(victim) << "#!/bin/sh\ntouch \"$0.ran\"\n";
    std::filesystem::permissions(victim, std::filesystem::perms::owner_all);
    // Two lines go in: the question, then the path of the program. From the installed folder one
    // ".." leads to the base folder, where the victim lies.
    addToSection(stage.installed() + "/install.ini", "[R_execW764]", "Rodar?\r\n\\..\\victim.sh");
    const ProgramRun removal = removeWithRegisteredCommand();
    const std::string line = "Caminho fora do pacote recusado [R_execW764] \\..\\victim.sh";
    EXPECT_NE(removal.output.find(line + "\n"), std::string::npos) << removal.output;
    EXPECT_FALSE(exists(victim + ".ran")) << "the program outside did not run";
    EXPECT_TRUE(exists(victim));
    EXPECT_FALSE(exists(stage.installed())) << "the rest of the removal went on";
    EXPECT_EQ(readFile(stage.base() + "/" + kPackage + "_Unistall_Log"), line + "\r\nLog gerado por \"install V2.5\"\r\n");
}

// The package's name becomes a folder of the menu and the report's file name. (The script's
// reader ends a name at a "/" already.)
TEST_F(InstallFlow, PackageNameThatIsAPathIsRefused) {
    for (const std::string &name : {std::string("Driver\\MTXR V2.10"), std::string("..")}) {
        // Both names can use the same stage because a refused run registers and installs nothing,
        // as the checks at the end of the loop confirm.
        stage.setPackageName(name);
        const ProgramRun run = install();
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_TRUE(run.output.ends_with("Abortando instalação\nNome de pacote inválido \"" + name +
                                         "\"\nFim da Instalação\ncom falhas...\n"))
            << run.output;
        EXPECT_EQ(run.output.find("Usar "), std::string::npos) << "nothing asked";
        EXPECT_TRUE(stage.packageKeys().empty());
        EXPECT_FALSE(exists(stage.installed()));
    }
}

// Our own package's script, with stand-ins for the two tools: links for both on the
// desktop and in the menu, the drawer tester started at log-in; and nothing left after.
TEST(ToolsPackage, LinksBothToolsAndRemovesThem) {
    Stage tools("tools-package");
    // The name of the medium's folder becomes the name of the installed folder under the base, so
    // it comes back in `installed` below.
    const std::string medium = tools.dir + "/medium/MTXR410";
    std::filesystem::create_directories(medium);
    std::filesystem::copy_file(TOOLS_PACKAGE_SCRIPT, medium + "/install.ini");
    std::filesystem::copy_file(INSTALLER_PROGRAM, medium + "/install");
    for (const char *tool : {"/Olvane", "/Tillbell"}) {
        std::filesystem::copy_file(std::string(INSTALLER_TEST_DATA) + "/sample_package" + tool, medium + tool);
    }
    const ProgramRun install = runProgram({medium + "/install", "--unattended", "--root", tools.root}, tools.home);
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const std::string installed = tools.base() + "/MTXR410";
    // The menu folder bears the package name given in the tools' script; a new name or number
    // there has to be followed here.
    const std::string menu = tools.root + "/usr/local/share/applications/Ferramentas MTXR V1.0";
    // The same list serves twice: every link must exist after the installation and be gone after
    // the removal.
    const std::vector<std::string> links{tools.root + tools.home + "/Desktop/Olvane.desktop",
                                         tools.root + tools.home + "/Desktop/Tillbell.desktop", menu + "/Olvane.desktop",
                                         menu + "/Tillbell.desktop", tools.root + "/etc/xdg/autostart/Tillbell.desktop"};
    for (const std::string &link : links) EXPECT_TRUE(exists(link)) << link;
    EXPECT_FALSE(exists(tools.root + "/etc/xdg/autostart/Olvane.desktop"));
    // The entry must start the installed tool, not the one on the medium, which may no longer be
    // there.
    EXPECT_NE(readFile(menu + "/Tillbell.desktop").find("Exec=\"" + installed + "/Tillbell\"\n"), std::string::npos);

    const ProgramRun removal =
        runProgram({installed + "/install", installed, "--unattended", "--root", tools.root}, tools.home);
    EXPECT_TRUE(removal.output.ends_with("Fim da Desinstalação\n")) << removal.output;
    for (const std::string &link : links) EXPECT_FALSE(exists(link)) << link;
    EXPECT_FALSE(exists(menu));
    EXPECT_FALSE(exists(installed));
    EXPECT_TRUE(tools.packageKeys().empty());
}

TEST(InstallProgram, HelpNamesTheUnattendedMode) {
    const ProgramRun help = runProgram({INSTALLER_PROGRAM, "--help"}, "/root");
    EXPECT_EQ(help.exitCode, 0);
    for (const char *option : {"--unattended", "--base-folder", "--root", "--restart-deletions"}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    // An unknown option gives 2, apart from the 1 of a run that failed or was refused.
    EXPECT_EQ(runProgram({INSTALLER_PROGRAM, "--bogus"}, "/root").exitCode, 2);
}

}  // namespace
}  // namespace installer::test
