// The installer program: installs the package whose install.ini lies beside it, or, given
// the installed folder, removes it again; unattended on request; and carries out the
// deletions put off until the restart.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clock.h"
#include "console_view.h"
#include "install_window.h"
#include "linux/linux_platform.h"
#include "qt_questions.h"
#include "u_install.h"
#include "u_log.h"

namespace {

constexpr const char *kHelp =
    "Usage: install [options] [INSTALLED_FOLDER]\n"
    "\n"
    "Installs the package whose install.ini lies in the installer's own folder. Given the\n"
    "folder of an installed package (the removal command the installation registered), it\n"
    "removes that package.\n"
    "\n"
    "Options:\n"
    "  --unattended         no window: every question takes its default answer (Yes), each\n"
    "                       message is printed on standard output, and the exit status is 1\n"
    "                       when the run failed or stopped short, 0 otherwise. A removal\n"
    "                       runs a copy of the installer to its end and ends with its\n"
    "                       status.\n"
    "  --base-folder DIR    the base folder to install into instead of the proposed one\n"
    "                       (the package's folder is made inside it)\n"
    "  --root DIR           puts every system folder, the registry store and the temporary\n"
    "                       folder under DIR (a staging install); a removal needs the same\n"
    "                       --root\n"
    "  --copy-folder DIR    (set by a removal for the copy of the installer it starts: the\n"
    "                       private folder that copy runs from)\n"
    "  --restart-deletions  deletes the files and folders whose deletion was put off until\n"
    "                       the next restart, then ends (run once at boot)\n"
    "  --help               shows this text\n"
    "\n"
    "Environment: INSTALL_LOG=LEVEL (1 to 3) writes the trace log, to INSTALL_LOG_FILE or\n"
    "install_log.txt in the temporary folder (under --root DIR when given).\n";

// An empty string stands for an option that was not given, so --root "" behaves like no --root at
// all. In the same way an empty error means the arguments parsed without complaint.
struct CommandLine {
    bool help = false;
    bool unattended = false;
    bool restartDeletions = false;
    std::string root;
    std::string baseFolder;
    std::string copyFolder;
    std::vector<std::string> arguments;
    std::string error;
};

// Reads the arguments in one pass without stopping at an error: a later error replaces an earlier
// one, and a repeated option keeps its last value. Nothing is printed here; run decides what to do
// with the result.
CommandLine parse(int argc, char **argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Takes the word after the option and moves i, so the loop does not read that word again
        // as an argument. With "--root /srv/stage" at i = 1, root becomes "/srv/stage", i is left
        // at 2 and the loop goes on at 3. An option that ends the line sets the error instead.
        auto value = [&](std::string &into) {
            if (i + 1 >= argc) {
                line.error = argument + " needs a value";
                return;
            }
            into = argv[++i];
        };
        if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--unattended") {
            line.unattended = true;
        } else if (argument == "--restart-deletions") {
            line.restartDeletions = true;
        } else if (argument == "--root") {
            value(line.root);
        } else if (argument == "--base-folder") {
            value(line.baseFolder);
        } else if (argument == "--copy-folder") {
            // Reached only when no known option matched, so the order of the tests matters: placed
            // earlier, this prefix test would reject --root and the others.
            value(line.copyFolder);
        } else if (argument.rfind("--", 0) == 0) {
            line.error = "unknown option " + argument;
        } else {
            line.arguments.push_back(argument);
        }
    }
    return line;
}

// A path that cannot be deleted does not stop the others: the queue returns the failures together,
// and any of them turns the exit status into 1.
int restartDeletions(installer::LinuxPlatform &platform) {
    const std::vector<std::string> failed = platform.restartQueue().carryOut();
    for (const std::string &path : failed) std::fprintf(stderr, "install: cannot delete %s\n", path.c_str());
    return failed.empty() ? 0 : 1;
}

}  // namespace

int run(int argc, char **argv) {
    const CommandLine line = parse(argc, argv);
    // Help is tested before the error, so "install --help --bogus" still prints the text and
    // returns 0, while "install --bogus" returns 2.
    if (line.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "install: %s (see install --help)\n", line.error.c_str());
        return 2;
    }
    // The removal's copy gets the same root, resolved: it may start in another folder.
    const std::string root = installer::canonicalFolder(line.root);
    installer::LinuxPlatform host(root);
    // The trace goes to the run's temporary folder, under the root of a staging run.
    const std::string tempFolder = host.platform().folders.temp;
    installer::logSettings() = installer::logSettingsFromEnvironment(tempFolder);
    // Made only for a traced run, and before the first trace line can need the folder, since the
    // log lies there unless INSTALL_LOG_FILE names another place.
    if (installer::logSettings().LOG__ON) host.platform().files.createFolder(tempFolder);
    if (line.restartDeletions) return restartDeletions(host);

    // A base folder as typed ("relbase/") would be registered and linked as typed: usable
    // only from this working folder.
    const std::string baseFolder = installer::canonicalFolder(line.baseFolder);
    installer::RunOptions options{line.arguments, {}, baseFolder, line.unattended, line.copyFolder};
    if (line.unattended) options.copyArguments.push_back("--unattended");
    // These are the arguments a removal hands to its copy. An unattended run with a root resolved
    // to /srv/stage gives "--unattended", "--root", "/srv/stage"; without the root the copy would
    // work on the real system folders.
    if (!root.empty()) options.copyArguments.insert(options.copyArguments.end(), {"--root", root});

    // This branch creates no QApplication and no window. The engine runs to its end inside one
    // call, whose result is the exit status.
    if (line.unattended) {
        desktop::SystemClock clock;
        installer::ConsoleView view(stdout);
        installer::DefaultAnswers answers(stdout);
        installer::Installer engine(host.platform(), answers, view, clock, options);
        return engine.Timer1Timer();
    }

    QApplication application(argc, argv);
    desktop::SystemClock clock;
    installer::DialogQuestions questions;
    installer::TF_Uninstall F_Uninstall;
    // The window, the view and the engine need one another: the window's callback runs the engine,
    // the engine shows through the view, and the view wraps the window. Declaring the empty
    // pointer first lets the callback capture it by reference and find the engine later.
    std::unique_ptr<installer::Installer> engine;
    std::unique_ptr<installer::WindowView> view;
    installer::TF_Install F_Install(
        clock, [&] { engine->Timer1Timer(); }, [](int exitCode) { QApplication::exit(exitCode); });
    view = std::make_unique<installer::WindowView>(F_Install, F_Uninstall);
    engine = std::make_unique<installer::Installer>(host.platform(), questions, *view, clock, options);
    // Shown only now because the callback dereferences engine, which is null until the line above.
    // The exit status is the code given to QApplication::exit, returned by exec.
    F_Install.show();
    return application.exec();
}

int main(int argc, char **argv) {
    // Every failure is a message and an exit code.
    try {
        return run(argc, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "install: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "install: unexpected failure\n");
    }
    // Reached only after a caught exception; a run that returns normally passes its own status
    // through.
    return 1;
}
