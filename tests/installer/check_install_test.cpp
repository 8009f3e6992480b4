// The first checks and questions of a run on the sample package, with the real question
// dialog; and the installer's folders on Linux.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "linux/linux_folders.h"
#include "qt_questions.h"
#include "run_state.h"
#include "u_compiler.h"

namespace installer {
namespace {

// Runs Check_Install on the sample package with a real message box, and compares the folders that
// linuxFolders derives from made-up inputs. A dialog test arms answerNext first, because
// Check_Install does not return until its question is answered; the outcome then shows in the run
// state or as a thrown EndProgram or InstallError. The folder tests compare path strings, and the
// last of them reads a settings file through environment variables.
const std::string kSample = std::string(INSTALLER_TEST_DATA) + "/sample_package";

// Answers the next question with `button`, keeping its text.
void answerNext(QMessageBox::StandardButton button, QString &question) {
    QTimer::singleShot(0, [button, &question] {
        auto *dialog = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // There is no second try here: the dialog must be up when the timer fires. The assertion
        // leaves just this lambda, not the test.
        ASSERT_NE(dialog, nullptr);
        question = dialog->text();
        QTest::mouseClick(dialog->button(button), Qt::LeftButton);
    });
}

class CheckInstall : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running on an unloaded script.
    void SetUp() override { ASSERT_TRUE(script.LoadIniFile(kSample + "/install.ini")); }

    Script script;
    RunState state;
    DialogQuestions questions;
};

TEST_F(CheckInstall, InstallReadsThePackageAndAsks) {
    QString question;
    answerNext(QMessageBox::Yes, question);
    Check_Install(script, state, questions);
    EXPECT_EQ(state.PACOTE, "Driver MTXR V2.10");
    EXPECT_EQ(question, "Instala Driver MTXR V2.10 ?");
    // 6 is the result for Yes.
    EXPECT_EQ(state.RESPONSE, 6);
    EXPECT_EQ(packageVersion(state.PACOTE), "2.10");
    EXPECT_EQ(packageFamily(state.PACOTE), "Driver MTXR");

    answerNext(QMessageBox::No, question);
    // No ends an installation with EndProgram, while in a removal it is an InstallError with its
    // own text.
    EXPECT_THROW(Check_Install(script, state, questions), EndProgram);
}

TEST_F(CheckInstall, RemovalNeedsTheRecordedFolderAndStopsOnNo) {
    state._MODE = Mode::Uninstall;
    try {
        // No answer is armed, so the missing folder has to be reported before any question; a
        // dialog here would wait forever.
        Check_Install(script, state, questions);
        ADD_FAILURE() << "no failure";
    } catch (const InstallError &error) {
        EXPECT_STREQ(error.what(), "Problemas no arquivo install.ini");
    }

    // With a folder recorded, the same call gets past that check and reaches the question.
    script.Save_Inst_Dir("/opt/Driver", [](const std::string &) { return true; });
    QString question;
    answerNext(QMessageBox::No, question);
    try {
        Check_Install(script, state, questions);
        ADD_FAILURE() << "no failure";
    } catch (const InstallError &error) {
        EXPECT_STREQ(error.what(), "Abortando desinstalação");
    }
    EXPECT_EQ(question, "Desinstala Driver MTXR V2.10 ?");
}

TEST(CheckInstallScript, EmptyScriptIsAProblemInBothModes) {
    for (Mode mode : {Mode::Install, Mode::Uninstall}) {
        Script script;
        script.Load("");
        RunState state;
        state._MODE = mode;
        DialogQuestions questions;
        EXPECT_THROW(Check_Install(script, state, questions), InstallError);
    }
}

TEST(Folders, SystemUserAndStagingMappings) {
    FolderInputs in;
    in.home = "/home/ana";
    in.asRoot = true;
    InstallFolders system = linuxFolders(in);
    EXPECT_EQ(system.fonts, "/usr/local/share/fonts");
    EXPECT_EQ(system.commonPrograms, "/usr/local/share/applications");
    EXPECT_EQ(system.startup, "/etc/xdg/autostart");
    EXPECT_EQ(system.programFiles, "/opt");
    EXPECT_EQ(system.system, "/usr/local/lib/i386-linux-gnu");
    EXPECT_EQ(system.system64, "/usr/local/lib/x86_64-linux-gnu");
    EXPECT_EQ(system.registryStore, "/var/lib/install/registry.sqlite");
    // The desktop stays in the user's home even as root, and falls back to "Desktop" when no
    // folder is given.
    EXPECT_EQ(system.desktop, "/home/ana/Desktop");
    EXPECT_EQ(system.temp, "/tmp");

    in.asRoot = false;
    in.xdgDataHome = "/home/ana/data";
    in.desktopDir = "/home/ana/Área de Trabalho";
    InstallFolders user = linuxFolders(in);
    EXPECT_EQ(user.fonts, "/home/ana/data/fonts");
    EXPECT_EQ(user.commonPrograms, "/home/ana/data/applications");
    EXPECT_EQ(user.startup, "/home/ana/.config/autostart");
    EXPECT_EQ(user.programFiles, "/home/ana/.local/opt");
    EXPECT_EQ(user.registryStore, "/home/ana/data/install/registry.sqlite");
    EXPECT_EQ(user.desktop, "/home/ana/Área de Trabalho");

    // desktopDir is still set from the case above, so the staging root must go in front of the
    // user's paths as well as the system ones.
    in.asRoot = true;
    in.root = "/tmp/stage";
    InstallFolders staged = linuxFolders(in);
    EXPECT_EQ(staged.fonts, "/tmp/stage/usr/local/share/fonts");
    EXPECT_EQ(staged.registryStore, "/tmp/stage/var/lib/install/registry.sqlite");
    EXPECT_EQ(staged.desktop, "/tmp/stage/home/ana/Área de Trabalho");
    // The trailing slash is dropped, so that joining the root with "/usr" does not give a double
    // slash.
    EXPECT_EQ(currentFolderInputs("/tmp/stage/").root, "/tmp/stage");

    EXPECT_EQ(hostPath("\\fontes\\mtxfont.ttf"), "/fontes/mtxfont.ttf");
}

TEST(Folders, DesktopComesFromTheUsersFolderSettings) {
    const std::string config = "/tmp/folders-config";
    std::filesystem::create_directories(config);
    std::ofstream(config + "/user-dirs.dirs") << "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Mesa\"\n";
    // These change the whole process. XDG_CONFIG_HOME is removed at the end, but HOME keeps this
    // value for tests that run later.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("HOME", "/home/bia", 1);
    // $HOME inside the settings file is replaced by the variable's value, giving /home/bia/Mesa.
    EXPECT_EQ(currentFolderInputs("").desktopDir, "/home/bia/Mesa");
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace installer
