/*
 * Runs the installation from a one-shot timer inside the main window and shows its progress,
 * messages and report. Constructing the main window arms the timer; its first tick calls the run
 * handed in and then passes the exit code on. WindowView turns the run's calls into changes to the
 * two windows, which it holds by reference, so both must outlive it.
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
#include "qt_window_kit.h"
#include "u_install.h"
#include "u_log.h"
#include "window_description.h"

namespace installer {

namespace {

constexpr Qt::WindowFlags kFixedWithSystemMenu =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint;

void centreOnDesktop(QWidget &window) {
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        // Uses the size the window has at the call: a 400x200 window on a free area of 1920x1040
        // at the origin moves to (959-199, 519-99) = (760, 420).
        window.move(desktop.center() - window.rect().center());
    }
}

QString fromWindowsLines(const std::string &text) {
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The widget of a described control of a described window, by their described names.
template <typename Widget>
Widget *built(QWidget &window, const desktop::description::Window &description, const char *name) {
    // The name must exist in the description, as the lookup is dereferenced unchecked; a control
    // of another class than Widget gives null.
    return qobject_cast<Widget *>(
        desktop::qt::createWidget(window, description, *desktop::description::findControl(description, name)));
}

}  // namespace

TF_Install::TF_Install(desktop::Clock &clock, std::function<void()> run, std::function<void(int)> finished)
    : ProgressBar1(built<QProgressBar>(*this, windows::kInstallWindow, "ProgressBar1")),
      L_Sys(built<QLabel>(*this, windows::kInstallWindow, "L_Sys")), Timer1(clock.createTimer(desktop::Milliseconds(1000))),
      run_(std::move(run)), finished_(std::move(finished)) {
    setWindowFlags(kFixedWithSystemMenu);
    desktop::qt::applyWindow(*this, windows::kInstallWindow);
    L_Sys->adjustSize();
    // Set before FormCreate enables the timer, so the first tick finds its handler.
    Timer1->setOnTimer([this] { Timer1Timer(); });
    centreOnDesktop(*this);
    FormCreate();
}

TF_Install::~TF_Install() { _LOG(1, "<-FormDestroy"); }

void TF_Install::FormCreate() {
    setWindowTitle(QString::fromUtf8(windows::kInstallWindow.caption));
    Timer1->setEnabled(true);
}

void TF_Install::Timer1Timer() {
    // Stopped before the run, so a tick that comes due while the run shows a dialog cannot start
    // it a second time.
    Timer1->setEnabled(false);
    // However the run went, the window's program ends with 0: the messages told the outcome.
    try {
        run_();
    } catch (const std::exception &) {
        // Ends the same way.
    }
    finished_(0);
}

TF_Uninstall::TF_Uninstall()
    : Memo1(built<QPlainTextEdit>(*this, windows::kUninstallWindow, "Memo1")),
      B_OK(built<QPushButton>(*this, windows::kUninstallWindow, "B_OK")) {
    setWindowFlags(kFixedWithSystemMenu);
    desktop::qt::applyWindow(*this, windows::kUninstallWindow);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    centreOnDesktop(*this);
}

WindowView::~WindowView() { setBusy(false); }

void WindowView::showProgress(int percent, const std::string &title) {
    main_.ProgressBar1->setValue(percent);
    // The run occupies the timer's handler, so the bar is painted at once instead of waiting for
    // the event loop.
    main_.ProgressBar1->repaint();
    main_.setWindowTitle(QString::fromUtf8(title));
}

void WindowView::showSystem(const std::string &text) {
    main_.L_Sys->setText(QString::fromUtf8(text));
    main_.L_Sys->adjustSize();
}

void WindowView::setBusy(bool busy) {
    // Qt stacks override cursors; ignoring a repeated state keeps one push to one pop, and lets
    // the destructor call this unconditionally.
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
    // Empty when the user cancels.
    return QFileDialog::getExistingDirectory(&main_, QString(), QString::fromStdString(start)).toStdString();
}

void WindowView::showReport(const std::vector<std::string> &lines) {
    // The same dialog serves each report, so earlier lines go first.
    report_.Memo1->clear();
    for (const std::string &line : lines) report_.Memo1->appendPlainText(QString::fromUtf8(line));
    // Blocks until the dialog is closed.
    report_.exec();
}

}  // namespace installer
