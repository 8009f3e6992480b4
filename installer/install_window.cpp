/*
 * Shows a run in a small fixed window, whose constructor starts a one-second timer; the first tick
 * stops the timer, calls run_ and then finished_. WindowView carries progress, messages and the
 * folder question to that window, and the report to a second, modal one. The run works inside the
 * timer's handler, so it holds up the event loop except while a dialog is open.
 */
#include "install_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "message_dialog.h"
#include "u_install.h"
#include "u_log.h"

namespace installer {

namespace {

constexpr Qt::WindowFlags kFixedWithSystemMenu =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint;

void centreOnDesktop(QWidget &window) {
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        // rect() starts at 0,0, so the difference is the top left corner; the size must be set
        // before. A 279 by 184 window on a free area of 1920 by 1040 at 0,0 goes to 959-139,
        // 519-91, that is 820, 428.
        window.move(desktop.center() - window.rect().center());
    }
}

QString fromWindowsLines(const std::string &text) {
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

TF_Install::TF_Install(desktop::Clock &clock, std::function<void()> run, std::function<void(int)> finished)
    : ProgressBar1(new QProgressBar(this)), L_Sys(new QLabel(this)), Timer1(clock.createTimer(desktop::Milliseconds(1000))),
      run_(std::move(run)), finished_(std::move(finished)) {
    setObjectName(QStringLiteral("F_Install"));
    setWindowFlags(kFixedWithSystemMenu);
    setFixedSize(279, 184);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(7, 152, 266, 23);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    L_Sys->setObjectName(QStringLiteral("L_Sys"));
    L_Sys->move(13, 66);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(16);
    font.setBold(true);
    L_Sys->setFont(font);
    L_Sys->setStyleSheet(QStringLiteral("color: black"));
    // Set before FormCreate enables the timer, so that the first tick finds its handler.
    Timer1->setOnTimer([this] { Timer1Timer(); });
    centreOnDesktop(*this);
    FormCreate();
}

TF_Install::~TF_Install() { _LOG(1, "<-FormDestroy"); }

void TF_Install::FormCreate() {
    setWindowTitle(QString::fromUtf8(F_TITLE));
    Timer1->setEnabled(true);
}

void TF_Install::Timer1Timer() {
    // A modal dialog opened by run_ spins its own event loop, where a timer still enabled could
    // tick and start a second run.
    Timer1->setEnabled(false);
    // However the run went, the window's program ends with 0: the messages told the outcome.
    try {
        run_();
    } catch (const std::exception &) {
        // Ends the same way.
    }
    finished_(0);
}

TF_Uninstall::TF_Uninstall() : Memo1(new QPlainTextEdit(this)), B_OK(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("F_Uninstall"));
    setWindowFlags(kFixedWithSystemMenu);
    setFixedSize(375, 217);
    setWindowTitle(QString::fromUtf8("***Relatório de desinstalação***"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 8, 360, 161);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setGeometry(150, 181, 75, 25);
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    centreOnDesktop(*this);
}

// Gives back the wait cursor when a run ended while busy.
WindowView::~WindowView() { setBusy(false); }

void WindowView::showProgress(int percent, const std::string &title) {
    main_.ProgressBar1->setValue(percent);
    // A queued paint event could wait until the run returns; repaint() draws the bar at once.
    main_.ProgressBar1->repaint();
    main_.setWindowTitle(QString::fromUtf8(title));
}

void WindowView::showSystem(const std::string &text) {
    main_.L_Sys->setText(QString::fromUtf8(text));
    // No layout sizes the label, so a longer text would be cut off without this.
    main_.L_Sys->adjustSize();
}

void WindowView::setBusy(bool busy) {
    // Override cursors form a stack. Acting only on a change keeps one push to one pop, so two
    // calls with true and one with false leave no wait cursor behind.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void WindowView::showMessage(const std::string &text) { desktop::showMessage(&main_, fromWindowsLines(text)); }

std::string WindowView::chooseFolder(const std::string &start) {
    // A cancelled dialog gives an empty string.
    return QFileDialog::getExistingDirectory(&main_, QString(), QString::fromStdString(start)).toStdString();
}

void WindowView::showReport(const std::vector<std::string> &lines) {
    // The same window serves every report, so lines of an earlier one must go first.
    report_.Memo1->clear();
    for (const std::string &line : lines) report_.Memo1->appendPlainText(QString::fromUtf8(line));
    report_.exec();
}

}  // namespace installer
