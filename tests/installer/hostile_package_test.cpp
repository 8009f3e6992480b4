// A hostile package, end to end as root in a staging root: links that lead out of it,
// entries that name a sibling folder, permission bits meant to become set-user-ID programs,
// a base folder inside the package, a FIFO or a folder for a script; and the names taken
// from host paths and entries as they are.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "staging.h"

namespace installer::test {
namespace {

namespace fs = std::filesystem;

const std::string kPackage = "Driver MTXR V2.10";

void addToSection(const std::string &script, const std::string &header, const std::string &lines) {
    std::string text = readFile(script);
    const std::size_t at = text.find(header + "\r\n");
    ASSERT_NE(at, std::string::npos) << header;
    text.insert(at + header.size() + 2, lines + "\r\n");
    std::ofstream(script, std::ios::binary | std::ios::trunc) << text;
}

// A folder beside the stage's root, with a private file and one to be kept.
std::string outsideFolder(const std::string &stageDir) {
    const std::string folder = stageDir + "/outside";
    fs::create_directories(folder);
    std::ofstream(folder + "/secret") << "secret\n";
    fs::permissions(folder + "/secret", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(folder + "/victim") << "keep\n";
    return folder;
}

mode_t modeOf(const std::string &path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class HostilePackage : public ::testing::Test {
protected:
    void SetUp() override { stage.preparePackage(); }

    ProgramRun install(const std::vector<std::string> &more = {}, const std::vector<std::string> &environment = {},
                       const std::string &workFolder = {}) {
        std::vector<std::string> command{stage.medium + "/install", "--unattended", "--root", stage.root};
        command.insert(command.end(), more.begin(), more.end());
        return runProgram(command, stage.home, environment, workFolder);
    }

    Stage stage{"hostile-package"};
};

// A link of the package that leads out stops the copy before anything is copied, so no
// later step can follow it: not the clean-up's deletion, not the fonts' copy.
TEST_F(HostilePackage, LinkLeadingOutStopsTheCopy) {
    struct Case {
        std::string name, target;
    };
    // "libs/../Olvane" goes back out of the link libs -> sys: the kernel resolves it inside
    // today, but where such a ".." leads depends on the other link's text, read at another
    // time than this one's (the copy writes each as it was checked).
    for (const Case &c : std::vector<Case>{{"absolute", "OUTSIDE"},
                                           {"relative", "../../outside"},
                                           {"dangling", "/nonexistent/x"},
                                           {"back out of another link", "libs/../Olvane"}}) {
        Stage hostile("hostile-link");
        hostile.preparePackage();
        const std::string folder = outsideFolder(hostile.dir);
        const std::string target = c.target == "OUTSIDE" ? folder : c.target;
        fs::create_directory_symlink("sys", hostile.medium + "/libs");
        fs::create_directory_symlink(target, hostile.medium + "/lnk");
        addToSection(hostile.medium + "/install.ini", "[CleanUp]", "\\lnk\\victim");
        addToSection(hostile.medium + "/install.ini", "[Fonts]", "\\lnk\\secret");
        const ProgramRun run = runProgram({hostile.medium + "/install", "--unattended", "--root", hostile.root}, hostile.home);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.output.ends_with(
            "Abortando instalação\nCopia cancelada\nCaminho fora do pacote recusado \\lnk\nFim da Instalação\ncom falhas...\n"))
            << c.name << ":\n" << run.output;
        EXPECT_EQ(readFile(folder + "/victim"), "keep\n") << c.name;
        EXPECT_FALSE(exists(hostile.root + "/usr/local/share/fonts/secret")) << c.name;
        EXPECT_FALSE(exists(hostile.installed())) << c.name << ": nothing was copied";
    }
}

// A link that stays inside the package is one of its files (shared libraries are made so):
// it is installed as the link it is, and an entry through it reaches the file it names.
TEST_F(HostilePackage, LinkStayingInsideIsAFileOfThePackage) {
    fs::rename(stage.medium + "/sys/mtxport32.so", stage.medium + "/sys/mtxport32.so.1");
    fs::create_symlink("mtxport32.so.1", stage.medium + "/sys/mtxport32.so");
    fs::create_directory_symlink("sys", stage.medium + "/libs");
    addToSection(stage.medium + "/install.ini", "[system64]", "\\libs\\mtxport32.so.1");
    const ProgramRun run = install();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(fs::read_symlink(stage.installed() + "/sys/mtxport32.so"), "mtxport32.so.1");
    EXPECT_EQ(fs::read_symlink(stage.installed() + "/libs"), "sys");
    const std::string system = stage.root + "/usr/local/lib/i386-linux-gnu/mtxport32.so";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(system)));
    EXPECT_EQ(readFile(system), readFile(stage.medium + "/sys/mtxport32.so.1"));
    EXPECT_TRUE(exists(stage.root + "/usr/local/lib/x86_64-linux-gnu/mtxport32.so.1"));
}

// Files get the modes install(1) gives, whatever the umask, and never more access than
// the package's file had: no set-user-ID root program, no file or folder its group may
// write, no private file made readable by all. (Run as root, a package entry others may
// write is refused whole: PackageEntryOthersCanChangeIsRefused.)
TEST_F(HostilePackage, InstalledFilesGetTheInstallersModes) {
    fs::create_directories(stage.medium + "/open");
    chmod((stage.medium + "/open").c_str(), 0775);
    chmod((stage.medium + "/driver/remove64.sh").c_str(), 0775);
    chmod((stage.medium + "/Olvane").c_str(), 06775);
    chmod((stage.medium + "/Tillbell").c_str(), 02711);
    chmod((stage.medium + "/fontes/mtxfont.ttf").c_str(), 0664);
    chmod((stage.medium + "/sys/mtxport32.so").c_str(), 01600);
    chmod((stage.medium + "/sys/mtxport64.so").c_str(), 0100);
    const mode_t umaskBefore = umask(0);
    const ProgramRun run = install();
    umask(umaskBefore);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string installed = stage.installed();
    struct Case {
        std::string path;
        mode_t mode;
    };
    for (const Case &c : std::vector<Case>{
             {installed, 0755},
             {installed + "/open", 0755},
             {installed + "/driver", 0755},
             {installed + "/driver/remove64.sh", 0755},
             {installed + "/Olvane", 0755},
             // No more access than the package's file gave: 02711 runs but is read by no one
             // else, 01600 and 0100 stay the owner's.
             {installed + "/Tillbell", 0711},
             {installed + "/fontes/mtxfont.ttf", 0644},
             {installed + "/sys/mtxport32.so", 0600},
             {installed + "/sys/mtxport64.so", 0700},
             {installed + "/install.ini", 0644},
             {stage.base(), 0755},
             {stage.root + "/usr/local/share/fonts", 0755},
             {stage.root + "/usr/local/share/fonts/mtxfont.ttf", 0644},
             {stage.root + "/usr/local/lib/i386-linux-gnu/mtxport32.so", 0600},
             {stage.root + "/usr/local/lib/x86_64-linux-gnu/mtxport64.so", 0700},
             {stage.root + "/usr/local/share/applications/" + kPackage, 0755},
             {stage.root + "/usr/local/share/applications/" + kPackage + "/Olvane.desktop", 0755},
         }) {
        EXPECT_EQ(modeOf(c.path), c.mode) << c.path;
        struct stat info {};
        ASSERT_EQ(lstat(c.path.c_str(), &info), 0) << c.path;
        EXPECT_EQ(info.st_uid, geteuid()) << c.path;
    }
}

// Run as root, every entry of the package (folders, files, links, the script) is root's
// and no one else may write to it: another user's entry could be changed after the check,
// and the run would copy or start what they put there. The whole package is refused
// before anything is written, naming the first such entry.
TEST_F(HostilePackage, PackageEntryOthersCanChangeIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "the check is the administrator's";
    const std::string kChangeable = "\" pode ser alterada por outros usuários";
    struct Case {
        std::string name;
        std::string entry;  // the entry named, inside the package
        std::function<void(const std::string &at)> shape;
    };
    const std::vector<Case> cases{
        {"folder of another user", "/driver", [](const std::string &at) { chown(at.c_str(), 65534, 65534); }},
        {"file of another user", "/driver/setup64.sh", [](const std::string &at) { chown(at.c_str(), 65534, 65534); }},
        {"folder open to all", "/sys", [](const std::string &at) { chmod(at.c_str(), 0777); }},
        {"sticky folder of root's", "/sys", [](const std::string &at) { chmod(at.c_str(), 01777); }},
        {"file writable by another group", "/Olvane",
         [](const std::string &at) {
             chown(at.c_str(), 0, 65534);
             chmod(at.c_str(), 0775);
         }},
        {"file writable by another user through its ACL", "/fontes/mtxfont.ttf",
         [](const std::string &at) { ASSERT_EQ(std::system(("setfacl -m u:nobody:rw '" + at + "'").c_str()), 0); }},
        {"link of another user", "/zlink",
         [](const std::string &at) {
             fs::create_symlink("Olvane", at);
             lchown(at.c_str(), 65534, 65534);
         }},
    };
    for (const Case &c : cases) {
        Stage run("hostile-entry");
        run.preparePackage();
        const std::string script = readFile(run.medium + "/install.ini");
        c.shape(run.medium + c.entry);
        const ProgramRun result = runProgram({run.medium + "/install", "--unattended", "--root", run.root}, run.home);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_TRUE(result.output.ends_with("Abortando instalação\nCopia cancelada\nA pasta \"" + run.medium + c.entry +
                                            kChangeable + "\nFim da Instalação\ncom falhas...\n"))
            << c.name << ":\n" << result.output;
        EXPECT_FALSE(exists(run.installed() + "/Olvane")) << c.name;
        EXPECT_FALSE(exists(run.medium + "/setup64.ran")) << c.name << ": no program of the package ran";
        EXPECT_TRUE(run.packageKeys().empty()) << c.name;
    }
    // The script itself: one another user can change is no script of the package.
    for (const std::function<void(const std::string &)> &shape : std::vector<std::function<void(const std::string &)>>{
             [](const std::string &at) { chown(at.c_str(), 65534, 65534); },
             [](const std::string &at) { ASSERT_EQ(std::system(("setfacl -m u:nobody:rw '" + at + "'").c_str()), 0); }}) {
        Stage run("hostile-script");
        run.preparePackage();
        shape(run.medium + "/install.ini");
        const ProgramRun result = runProgram({run.medium + "/install", "--unattended", "--root", run.root}, run.home);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, "\"install.ini\" não encontrado\nFim da Instalação\n");
        EXPECT_FALSE(exists(run.installed()));
    }
}

// A base folder inside the package folder would copy the copy again and again: refused
// before anything is written, naming both folders.
TEST_F(HostilePackage, BaseFolderInsideThePackageIsRefused) {
    const std::string script = readFile(stage.medium + "/install.ini");
    for (const std::string &base : {stage.medium + "/sub", stage.medium, fs::path(stage.medium).parent_path().string()}) {
        const ProgramRun run = install({"--base-folder", base});
        EXPECT_EQ(run.exitCode, 1) << base;
        EXPECT_TRUE(run.output.ends_with("Abortando instalação\nCopia cancelada\nA pasta de instalação \"" + base +
                                         "\" fica dentro da pasta do pacote \"" + stage.medium +
                                         "\"\nFim da Instalação\ncom falhas...\n"))
            << run.output;
        EXPECT_TRUE(stage.packageKeys().empty()) << base;
        EXPECT_EQ(readFile(stage.medium + "/install.ini"), script) << "the script was not rewritten";
        EXPECT_FALSE(exists(stage.medium + "/sub")) << base;
    }
}

// Only a regular file of the package, of its own name alone and within the size limit, is
// a script: a FIFO in its place is not waited on, a folder is not read, a link (even one to
// a file of the package) and a second name of another file are not followed, and a script
// past 1 MiB is not taken in.
TEST_F(HostilePackage, ScriptThatIsNoFileIsNotFound) {
    const std::string script = readFile(stage.medium + "/install.ini");
    const std::string outside = outsideFolder(stage.dir);
    for (const std::string kind : {"fifo", "folder", "link inside", "second name", "past the limit"}) {
        fs::remove_all(stage.medium + "/install.ini");
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo((stage.medium + "/install.ini").c_str(), 0666), 0);
        } else if (kind == "folder") {
            fs::create_directory(stage.medium + "/install.ini");
        } else if (kind == "link inside") {
            std::ofstream(stage.medium + "/real.ini", std::ios::binary) << script;
            fs::create_symlink("real.ini", stage.medium + "/install.ini");
        } else if (kind == "second name") {
            std::ofstream(outside + "/script", std::ios::binary) << script;
            fs::create_hard_link(outside + "/script", stage.medium + "/install.ini");
        } else {
            std::ofstream(stage.medium + "/install.ini", std::ios::binary) << script << std::string(std::size_t(1) << 20, ' ');
        }
        // A hang would end here, as a failure, not hold the test run.
        const ProgramRun run = runProgram(
            {"/usr/bin/timeout", "20", stage.medium + "/install", "--unattended", "--root", stage.root}, stage.home);
        EXPECT_EQ(run.exitCode, 1) << kind;
        EXPECT_EQ(run.output, "\"install.ini\" não encontrado\nFim da Instalação\n") << kind;
        EXPECT_FALSE(exists(stage.installed())) << kind;
    }
    EXPECT_EQ(readFile(outside + "/script"), script) << "not rewritten through its second name";
}

// What the package holds, checked before anything is copied or registered: a second name
// of a file (it may be any file of the file system) is refused like a link that leads out;
// a tree deeper than any package's is refused whole; a FIFO named by an entry is not
// opened, so it holds nothing up.
TEST_F(HostilePackage, EntriesThatAreNoFilesOfThePackageAreRefused) {
    struct Case {
        std::string name;
        std::function<void(Stage &, const std::string &outside)> shape;
        std::string ending;
    };
    const std::vector<Case> cases{
        {"second name",
         [](Stage &s, const std::string &outside) { fs::create_hard_link(outside + "/secret", s.medium + "/hard"); },
         "Copia cancelada\nCaminho fora do pacote recusado \\hard\n"},
        {"300 levels",
         [](Stage &s, const std::string &) {
             std::string path = s.medium;
             for (int level = 0; level < 300; ++level) {
                 path += "/d";
                 fs::create_directory(path);
             }
         },
         "Copia cancelada\n"},
        {"FIFO named in [Fonts]",
         [](Stage &s, const std::string &) {
             ASSERT_EQ(mkfifo((s.medium + "/fontes/fifo.ttf").c_str(), 0666), 0);
             addToSection(s.medium + "/install.ini", "[Fonts]", "\\fontes\\fifo.ttf");
         },
         "Erro instalando [Fonts]\\fontes\\fifo.ttf\n"},
    };
    for (const Case &c : cases) {
        Stage hostile("hostile-entry");
        hostile.preparePackage();
        const std::string outside = outsideFolder(hostile.dir);
        c.shape(hostile, outside);
        const ProgramRun run = runProgram(
            {"/usr/bin/timeout", "20", hostile.medium + "/install", "--unattended", "--root", hostile.root}, hostile.home);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.output.ends_with("Abortando instalação\n" + c.ending + "Fim da Instalação\ncom falhas...\n"))
            << c.name << ":\n" << run.output;
        if (c.name != "FIFO named in [Fonts]") {
            EXPECT_FALSE(exists(hostile.installed() + "/Olvane")) << c.name;
            EXPECT_TRUE(hostile.packageKeys().empty()) << c.name << ": registered only after the copy";
        }
        EXPECT_EQ(readFile(outside + "/secret"), "secret\n") << c.name;
    }
}

// Names in messages come from the package and the script: their control characters are
// shown escaped (a line break or a terminal escape would forge the output), and a long one
// is cut.
TEST_F(HostilePackage, NamesInMessagesAreEscapedAndCut) {
    struct Case {
        std::string name;
        std::function<void(Stage &)> shape;
        std::string ending;
    };
    const std::vector<Case> cases{
        {"control characters",
         [](Stage &s) { fs::create_directory_symlink("/", s.medium + "/a\nb\x1b[2J"); },
         "Copia cancelada\nCaminho fora do pacote recusado \\a\\x0ab\\x1b[2J\n"},
        {"long entry",
         [](Stage &s) { addToSection(s.medium + "/install.ini", "[Fonts]", "\\" + std::string(100000, 'a')); },
         "Erro instalando [Fonts]\\" + std::string(511, 'a') + "...\n"},
    };
    for (const Case &c : cases) {
        Stage hostile("hostile-name");
        hostile.preparePackage();
        c.shape(hostile);
        const ProgramRun run =
            runProgram({hostile.medium + "/install", "--unattended", "--root", hostile.root}, hostile.home);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.output.ends_with("Abortando instalação\n" + c.ending + "Fim da Instalação\ncom falhas...\n"))
            << c.name << ":\n" << run.output.substr(0, 2000);
    }
}

// A relative base folder is made absolute where it enters: registered and linked so that
// it works from anywhere.
TEST_F(HostilePackage, RelativeBaseFolderIsMadeAbsolute) {
    const ProgramRun run = install({"--base-folder", "relbase/"}, {}, stage.dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string installed = stage.dir + "/relbase/Driver";
    EXPECT_EQ(stage.values(kPackage).at("InstallLocation"), "\"" + installed + "\"");
    EXPECT_EQ(stage.values(kPackage).at("UninstallString"), "\"" + installed + "/install\" \"" + installed + "\"");
    EXPECT_NE(readFile(stage.root + stage.home + "/Desktop/Olvane.desktop").find("Exec=\"" + installed + "/Olvane\"\n"),
              std::string::npos);
    EXPECT_TRUE(readFile(installed + "/install.ini").ends_with("[InstDir]\r\n" + stage.dir + "/relbase\r\n"));
}

// A backslash in the package folder's name is part of the name: installed, registered,
// linked and removed under the whole name.
TEST_F(HostilePackage, PackageFolderNameWithABackslash) {
    const std::string medium = stage.dir + "/medium/Dri\\ver";
    fs::rename(stage.medium, medium);
    const ProgramRun run = runProgram({medium + "/install", "--unattended", "--root", stage.root}, stage.home);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string installed = stage.base() + "/Dri\\ver";
    EXPECT_TRUE(exists(installed + "/Olvane"));
    EXPECT_EQ(stage.values(kPackage).at("InstallLocation"), "\"" + installed + "\"");
    EXPECT_NE(readFile(stage.root + stage.home + "/Desktop/Olvane.desktop").find("/Dri\\\\\\\\ver/Olvane"), std::string::npos);
    EXPECT_FALSE(exists(stage.base() + "/ver"));
    const ProgramRun removal = runProgram({installed + "/install", installed, "--unattended", "--root", stage.root}, stage.home);
    EXPECT_TRUE(removal.output.ends_with("Fim da Desinstalação\n")) << removal.output;
    EXPECT_FALSE(exists(installed));
    EXPECT_TRUE(stage.packageKeys().empty());
}

}  // namespace
}  // namespace installer::test
