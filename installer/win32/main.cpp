// install.exe: installs the package whose install.ini lies beside it, or, given the
// installed folder (the removal command the installation registered), removes it again;
// unattended on request.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "clock.h"
#include "console_view.h"
#include "u_install.h"
#include "u_log.h"
#include "win32/confirmation_dialog.h"
#include "win32/install_windows.h"
#include "win32/message_dialog.h"
#include "windows/wide_text.h"
#include "windows/windows_platform.h"

namespace {

constexpr const char *kHelp =
    "Usage: install.exe [options] [INSTALLED_FOLDER]\n"
    "\n"
    "Installs the package whose install.ini lies in the installer's own folder. Given the\n"
    "folder of an installed package (the removal command the installation registered), it\n"
    "removes that package.\n"
    "\n"
    "Options:\n"
    "  --unattended         no window: every question takes its default answer (Yes), each\n"
    "                       message is printed on standard output, and the exit code is 1\n"
    "                       when the run failed or stopped short, 0 otherwise. A removal\n"
    "                       runs a copy of the installer to its end and ends with its code.\n"
    "  --base-folder DIR    the base folder to install into instead of the proposed one\n"
    "  --copy-folder DIR    (set by a removal for the copy of the installer it starts: the\n"
    "                       private folder that copy runs from)\n"
    "  --help               shows this text\n"
    "\n"
    "Environment: INSTALL_LOG=LEVEL (1 to 3) writes the trace log, to INSTALL_LOG_FILE or\n"
    "install_log.txt in the temporary folder.\n";

// What parse found on the command line. `arguments` holds the words that are no options, such as
// the installed folder; a non-empty `error` stops the program before anything is installed or
// removed.
struct CommandLine {
    bool help = false;
    bool unattended = false;
    std::string baseFolder;
    std::string copyFolder;
    std::vector<std::string> arguments;
    std::string error;
};

std::vector<std::string> argumentsOfThisProcess() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t **words = CommandLineToArgvW(GetCommandLineW(), &count);
    // Starts at 1 to skip the program's own name. If the split failed, `words` is null and the
    // list stays empty.
    for (int i = 1; words != nullptr && i < count; ++i) arguments.push_back(installer::win::utf8(words[i]));
    // All the words lie in one block, so one call frees them; a null pointer is accepted.
    LocalFree(words);
    return arguments;
}

// Reads the words from left to right. For example, "--base-folder D:\Apps --unattended C:\Pack"
// sets baseFolder to "D:\Apps" and unattended to true, and leaves "C:\Pack" in arguments. An error
// does not stop the loop, so the last one found is reported.
CommandLine parse(const std::vector<std::string> &words) {
    CommandLine line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &argument = words[i];
        auto value = [&](std::string &into) {
            if (i + 1 >= words.size()) {
                line.error = argument + " needs a value";
                return;
            }
            // Moves the loop's own index, so the value is not read again as an argument.
            into = words[++i];
        };
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            line.help = true;
        } else if (argument == "--unattended") {
            line.unattended = true;
        } else if (argument == "--base-folder") {
            value(line.baseFolder);
        } else if (argument == "--copy-folder") {
            value(line.copyFolder);
        } else if (argument.rfind("--", 0) == 0) {
            // Reached only after the known options were compared. A word with a single dash, other
            // than -h, counts as a plain argument.
            line.error = "unknown option " + argument;
        } else {
            line.arguments.push_back(argument);
        }
    }
    return line;
}

// A program of the window subsystem has a console only when its starter gave it one.
void attachToStartersConsole() {
    // An output handle that already exists, such as a redirection to a file, is kept. After
    // attaching, the C streams must be reopened, since they were set up when there was no console.
    if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

int run() {
    const CommandLine line = parse(argumentsOfThisProcess());
    // Both the help text and the error line need a console, so it is attached before either is
    // printed. Help wins when both are present.
    if (line.help || !line.error.empty()) attachToStartersConsole();
    if (line.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "install: %s (see install.exe --help)\n", line.error.c_str());
        return 2;
    }
    // The folder chooser's new dialog style needs COM in a single-threaded apartment on the thread
    // that shows it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    installer::win::WindowsPlatform host;
    // Needs the platform for its temporary folder, and comes before the installer is built so that
    // its first traced call already finds the settings.
    installer::logSettings() = installer::logSettingsFromEnvironment(host.platform().folders.temp);

    installer::RunOptions options{line.arguments, {}, line.baseFolder, line.unattended, line.copyFolder};
    // Passed on to the copy that a removal starts, so that the copy opens no window either.
    if (line.unattended) options.copyArguments.push_back("--unattended");
    // Windows keeps the file of a running program: the copy waits for the primary to end.
    options.primaryWaitsForCopy = false;

    desktop::SystemClock clock;
    if (line.unattended) {
        attachToStartersConsole();
        // Whoever started this program waits until it takes input; without a window that
        // is the first look at the message queue.
        MSG none{};
        PeekMessageW(&none, nullptr, 0, 0, PM_NOREMOVE);
        installer::ConsoleView view(stdout);
        installer::DefaultAnswers answers(stdout);
        installer::Installer engine(host.platform(), answers, view, clock, options);
        // Called directly: without a window there is no timer to wait for, and the result becomes
        // the exit code.
        const int code = engine.Timer1Timer();
        std::fflush(stdout);
        return code;
    }

    // The progress bar's class.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    installer::win32::DialogQuestions questions;
    installer::win32::TF_Uninstall F_Uninstall;
    // Declared empty first, because the needs form a circle: the main window's callback uses the
    // engine, the engine uses the view and the view uses the windows. It is filled before
    // F_Install.create enables the timer, so a tick does not meet a null pointer.
    std::unique_ptr<installer::Installer> engine;
    installer::win32::TF_Install F_Install(clock, [&] { engine->Timer1Timer(); });
    installer::win32::WindowView view(F_Install, F_Uninstall);
    engine = std::make_unique<installer::Installer>(host.platform(), questions, view, clock, options);
    // The order matters: the report window takes the main window's handle as its owner. If the
    // first creation fails, the second is not tried.
    if (!F_Install.create(SW_SHOWNORMAL) || !F_Uninstall.create(F_Install.handle())) {
        desktop::win32::showMessage(nullptr, "A janela do instalador não pode ser criada");
        return 0;
    }
    // The handle exists only now; from here on the questions open over the main window.
    questions.setOwner(F_Install.handle());
    MSG message{};
    // Delivers the window's messages until WM_QUIT gives 0; comparing with 0 also ends the loop on
    // -1, an error.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Every way the windowed run ends gives 0: the messages told the outcome.
    return 0;
}

}  // namespace

// An exception must not leave this function, as it would end the process without a message. Those
// derived from std::exception show their own text, others a fixed one.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Every failure is a message and an exit code.
    try {
        return run();
    } catch (const std::exception &error) {
        desktop::win32::showMessage(nullptr, std::string("install: ") + error.what());
    } catch (...) {
        desktop::win32::showMessage(nullptr, "install: unexpected failure");
    }
    return 0;
}
