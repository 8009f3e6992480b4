// The installer's windows, offscreen, driven as a user would: its questions answered by
// clicks, the last message read, the uninstall report window closed with its button.
#include <QAbstractButton>
#include <QFileDialog>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "install_window.h"
#include "qt_questions.h"

namespace installer::test {
namespace {

namespace fs = std::filesystem;
using desktop::Milliseconds;

// Answers every modal window as it shows: questions with the listed buttons (Yes once the
// list is used up), messages with OK, the uninstall report with its button; keeps the
// texts it saw.
class ScriptedUser {
public:
    // `folder` is what the user picks in the folder chooser.
    explicit ScriptedUser(std::deque<QMessageBox::StandardButton> answers, std::string folder = {})
        : answers_(std::move(answers)), folder_(std::move(folder)) {
        // Each modal window runs its own event loop while the engine's call waits, and this timer
        // fires inside that loop. That is how a window gets its click although the test is still
        // blocked in the clock's advance.
        QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
        poll_.start(1);
    }

    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::string report;
    // The folder the chooser showed when it opened, read before the pick changes it.
    std::string chooserStart;

private:
    // Deals with at most one window per timeout. The order of the branches matters: a message box
    // with an OK button is a message, any other message box a question.
    void answer() {
        QWidget *modal = QApplication::activeModalWidget();
        // A window can still be the active one at the next timeout. A second click on it would use
        // up an answer meant for the next question.
        if (modal == nullptr || modal == handled_) return;
        // Set before the click, so that a timeout arriving while the click is handled finds the
        // window already taken.
        handled_ = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (box->button(QMessageBox::Ok) != nullptr) {
                messages.push_back(box->text().toStdString());
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                return;
            }
            questions.push_back(box->text().toStdString());
            // With the list {Yes, No}, a third question finds the list empty and gets Yes.
            QMessageBox::StandardButton button = QMessageBox::Yes;
            if (!answers_.empty()) {
                button = answers_.front();
                answers_.pop_front();
            }
            // A listed answer must be a button the box offers, as button() gives null for any
            // other.
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        } else if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
            chooserStart = chooser->directory().absolutePath().toStdString();
            chooser->setDirectory(QString::fromStdString(folder_));
            chooser->selectFile(QString::fromStdString(folder_));
            // accept() is a protected slot of QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(chooser, "accept");
        } else if (modal->objectName() == "F_Uninstall") {
            // The cast is unchecked and rests on the object name tested above.
            auto *uninstall = static_cast<TF_Uninstall *>(modal);
            report = uninstall->Memo1->toPlainText().toStdString();
            QTest::mouseClick(uninstall->B_OK, Qt::LeftButton);
        }
    }

    std::deque<QMessageBox::StandardButton> answers_;
    std::string folder_;
    QTimer poll_;
    // Becomes null when the window is destroyed, so a later window at the same address is not
    // taken for one already answered.
    QPointer<QWidget> handled_;
};

// One interactive run: the windows, the real question dialog, and the first tick.
struct WindowRun {
    // The window's callbacks use the engine, which is made only in the body, once the platform,
    // questions and view it refers to exist. This works because nothing ticks until a test
    // advances the manual clock.
    WindowRun(Stage &stage, const std::string &ownProgram, RunOptions options = {})
        : staged(stage, ownProgram),
          main(clock, [this] { engine->Timer1Timer(); }, [this](int code) { exitCode = code; }),
          view(main, report) {
        engine = std::make_unique<Installer>(staged.platform, questions, view, clock, std::move(options));
        main.show();
    }
    // Returns only when the whole run is over, windows included, so a ScriptedUser must exist
    // before the call.
    void firstTick() { clock.advance(Milliseconds(1000)); }

    StagedPlatform staged;
    desktop::test::ManualClock clock;
    DialogQuestions questions;
    TF_Uninstall report;
    TF_Install main;
    WindowView view;
    std::unique_ptr<Installer> engine;
    // Empty until the run ends, which tells a run still waiting from one that ended with code 0.
    std::optional<int> exitCode;
};

class InstallWindow : public ::testing::Test {
protected:
    void SetUp() override { stage.preparePackage(false); }
    Stage stage{"window"};
};

// Declining is no failure: the code is 0, no closing message appears and no store is written.
TEST_F(InstallWindow, NoToTheFirstQuestionEndsAtOnce) {
    WindowRun run(stage, stage.medium + "/install");
    EXPECT_EQ(run.main.size(), QSize(279, 184));
    EXPECT_EQ(run.main.ProgressBar1->geometry(), QRect(7, 152, 266, 23));
    EXPECT_EQ(run.main.windowTitle(), "Instalação VORN V2.5");
    EXPECT_TRUE(run.main.Timer1->isEnabled());

    ScriptedUser user({QMessageBox::No});
    // One millisecond short of the timer's second; the next advance completes it.
    run.clock.advance(Milliseconds(999));
    EXPECT_FALSE(run.exitCode.has_value()) << "the run starts on the first tick";
    run.clock.advance(Milliseconds(1));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.main.Timer1->isEnabled());
    EXPECT_EQ(user.questions, std::vector<std::string>{"Instala Driver MTXR V2.10 ?"});
    EXPECT_TRUE(user.messages.empty());
    EXPECT_TRUE(run.main.L_Sys->text().startsWith("Detectado Linux ")) << run.main.L_Sys->text().toStdString();
    EXPECT_TRUE(run.main.L_Sys->text().endsWith("-64"));
    EXPECT_EQ(run.main.L_Sys->pos(), QPoint(13, 66));
    EXPECT_FALSE(exists(stage.store()));
}

// Abort comes after the first Yes, yet still ends with code 0, without a closing message, files or
// keys.
TEST_F(InstallWindow, AbortInTheFolderQuestionEndsAtOnce) {
    WindowRun run(stage, stage.medium + "/install");
    ScriptedUser user({QMessageBox::Yes, QMessageBox::Abort});
    run.firstTick();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(user.questions, (std::vector<std::string>{"Instala Driver MTXR V2.10 ?", "Usar \"" + stage.base() +
                                                                                         "\" Como diretório de instalação?"}));
    EXPECT_TRUE(user.messages.empty());
    EXPECT_FALSE(exists(stage.installed()));
    EXPECT_TRUE(stage.packageKeys().empty());
}

TEST_F(InstallWindow, NoInTheFolderQuestionOpensTheChooser) {
    const std::string picked = stage.dir + "/escolhida";
    fs::create_directories(picked);
    WindowRun run(stage, stage.medium + "/install");
    // The No turns down the proposed folder; the question about the picked one comes after the
    // list is used up and gets Yes.
    ScriptedUser user({QMessageBox::Yes, QMessageBox::No}, picked);
    run.firstTick();
    // Stops the test here if the third question never came, since its index is read below.
    ASSERT_GE(user.questions.size(), 3u);
    EXPECT_EQ(user.chooserStart, stage.base());
    EXPECT_EQ(user.questions[2], "Usar \"" + picked + "\" Como diretório de instalação?");
    EXPECT_TRUE(exists(picked + "/Driver/Olvane"));
    EXPECT_FALSE(exists(stage.base())) << "the proposed folder, made for the question, goes again";
    EXPECT_EQ(user.messages, std::vector<std::string>{"Fim da Instalação\n"});
}

TEST_F(InstallWindow, RefusedProgramIsNotRun) {
    WindowRun run(stage, stage.medium + "/install");
    // Yes to the package, Yes to the folder, No to the program. The last No skips that program
    // alone: the run still reaches 100%, makes the desktop entry and registers its values.
    ScriptedUser user({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No});
    run.firstTick();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_GE(user.questions.size(), 3u);
    EXPECT_EQ(user.questions[2], "***ATENÇÂO***\nInstalar o driver USB da impressora?");
    EXPECT_FALSE(exists(stage.medium + "/setup64.ran"));
    EXPECT_EQ(user.messages, std::vector<std::string>{"Fim da Instalação\n"});
    EXPECT_EQ(run.main.ProgressBar1->value(), 100);
    EXPECT_EQ(run.main.windowTitle(), "Instalação VORN V2.5 -100%");
    EXPECT_TRUE(exists(stage.root + stage.home + "/Desktop/Olvane.desktop"));
    EXPECT_EQ(stage.values("Driver MTXR V2.10").size(), 5u);
}

// Installs without windows first, then removes through them with one file held in place, so that
// the removal has something to report.
TEST_F(InstallWindow, RemovalShowsItsReport) {
    {
        StagedPlatform staged(stage, stage.medium + "/install");
        ListedAnswers answers;
        RecordingView view;
        desktop::test::ManualClock clock;
        // The engine is called directly here, without a window or timer, and hands back its exit
        // code.
        ASSERT_EQ(Installer(staged.platform, answers, view, clock, {}).Timer1Timer(), 0);
    }
    const std::string stuck = stage.installed() + "/Olvane";
    if (!stage.holdFile(stuck, true)) GTEST_SKIP() << "no way here to keep a file from root";

    std::filesystem::create_directories(stage.root + "/tmp/install-0");
    // The removal runs from a folder outside the installed one, as its copy would. The options
    // name the installed folder first and the copy's folder last; the false keeps the run
    // interactive.
    WindowRun run(stage, stage.root + "/tmp/install-0/install",
                  {{stage.installed()}, {}, {}, false, stage.root + "/tmp/install-0"});
    // With no answers listed, both removal questions get Yes.
    ScriptedUser user({});
    run.firstTick();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(user.questions, (std::vector<std::string>{"Desinstala Driver MTXR V2.10 ?",
                                                        "***ATENÇÂO***\nRemover o driver USB da impressora?"}));
    const std::string file = stage.base() + "/Driver MTXR V2.10_Unistall_Log";
    // One stuck file leaves the removal of the whole installed folder pending. The last two lines
    // tell where the report was saved.
    EXPECT_EQ(user.report, "Operação pendente = Remoção " + stage.installed() +
                               "\nLog gerado por \"install V2.5\"\n   ***Relatorio gravado em:***\n   " + file);
    EXPECT_EQ(run.report.size(), QSize(375, 217));
    EXPECT_EQ(run.report.windowTitle(), "***Relatório de desinstalação***");
    EXPECT_EQ(run.report.B_OK->geometry(), QRect(150, 181, 75, 25));
    // A pending removal still ends with code 0; the closing message asks for a restart instead.
    EXPECT_EQ(user.messages, std::vector<std::string>{"Fim da Desinstalação\n***É NECESSÁRIO REINICIAR O COMPUTADOR***"});
    EXPECT_TRUE(exists(file));
}

}  // namespace
}  // namespace installer::test
