// Varaset: installs the MTX-R410's CUPS driver and adds its print queue, once the user has
// accepted the installation terms.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <optional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "installation.h"
#include "instalador.h"
#include "message_dialog.h"
#include "linux/administrator.h"
#include "linux/driver_removal.h"
#include "tool_command_line.h"
#include "linux/linux_driver_platform.h"

namespace {

// The option names stand without dashes, as the parser takes them. runsWithoutWindow spells two of
// them again with the dashes, so a renamed option has to change in both places.
constexpr const char *kUnattended = "unattended";
constexpr const char *kUninstall = "uninstall";
constexpr const char *kNetwork = "network";

// Before the application exists: a run without the window needs no display.
bool runsWithoutWindow(int argc, char **argv) {
    // The scan starts at 1 because argv[0] is the program itself. It reads the raw arguments,
    // since the parser runs only once the application exists, and the kind of application depends
    // on this answer.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--unattended") || argument == QStringLiteral("--uninstall")) return true;
    }
    return false;
}

// The link names the running binary whatever the current folder or argv[0] is. With the error code
// given, a failed read throws nothing and yields an empty path.
std::filesystem::path programPath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

// The package's files are looked for beside the program: /opt/varaset/Varaset gives
// /opt/varaset/Driver.
std::string driverFolder() { return (programPath().parent_path() / "Driver").string(); }

}  // namespace

// The order matters: the options are checked first, then root is obtained, and only then is the
// platform built and something installed or removed. The exit status is 2 for a bad host, 1 when
// root cannot be had, and otherwise that of the run that did the work.
int main(int argc, char **argv) {
    const std::unique_ptr<QCoreApplication> application =
        desktop::createToolApplication(argc, argv, runsWithoutWindow(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("Varaset"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Driver installer for the MTX-R410: installs the udev rule that gives access to the printer on USB, the "
        "printer's CUPS filter and PPD, and adds the print queue \"Vorn_Printer_MTX-R410\" (made the default printer "
        "when there is none). Needs root: started by a user, it runs itself again through pkexec."));
    parser.addHelpOption();
    parser.addOption({QString::fromLatin1(kNetwork),
                      QStringLiteral("The printer is on the network at HOST (TCP port 9100) instead of on USB."),
                      QStringLiteral("HOST")});
    parser.addOption({QString::fromLatin1(kUnattended),
                      QStringLiteral("Install without the window: accepts the terms, prints the messages, and exits "
                                     "with status 1 when the installation fails.")});
    parser.addOption({QString::fromLatin1(kUninstall),
                      QStringLiteral("Remove what the installation put in, without the window: the print queue, the "
                                     "filter, the PPD and the udev rule. Prints what it removed, and exits with "
                                     "status 1 when a part cannot be removed.")});
    // For --help or an unknown option, process() ends the program itself, so nothing below runs.
    parser.process(*application);
    const bool uninstall = parser.isSet(QString::fromLatin1(kUninstall));
    // Removal counts as unattended, so its errors go to stderr and no dialog is opened.
    const bool unattended = uninstall || parser.isSet(QString::fromLatin1(kUnattended));

    // Without --network the host keeps its default, which stands for the USB connection.
    varaset::Connection connection;
    if (parser.isSet(QString::fromLatin1(kNetwork))) {
        connection.networkHost = parser.value(QString::fromLatin1(kNetwork)).toStdString();
        // The host is checked before root is asked for, so a mistyped name costs the user no
        // password prompt.
        if (!varaset::LinuxDriverPlatform::isHostName(connection.networkHost)) {
            std::fprintf(stderr, "Varaset: --network needs a host name or an IPv4 address, not \"%s\"\n",
                         connection.networkHost.c_str());
            return 2;
        }
    }
    // The second run gets the same arguments, unparsed, and so takes the same path through main
    // with root's rights. Its exit code becomes this run's own; without a code, the refusal is
    // told on stderr or in a dialog.
    if (::geteuid() != 0) {
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
        if (const std::optional<int> code = varaset::runAsAdministrator(programPath().string(), arguments)) return *code;
        if (unattended) {
            std::fprintf(stderr, "%s: %s\n", uninstall ? "Erro na Remoção" : "Erro na Instalação",
                         varaset::kNeedsAdministrator);
        } else {
            desktop::messageDialog(nullptr, QStringLiteral("Erro na Instalação"),
                                   QString::fromUtf8(varaset::kNeedsAdministrator), desktop::MessageType::Error,
                                   desktop::Ok, desktop::mrOk);
        }
        return 1;
    }

    varaset::LinuxLayout layout;
    layout.driverFolder = driverFolder();
    const varaset::LinuxDriverPlatform platform(layout, connection);
    // Removal is tested first, so --uninstall wins when --unattended is given too.
    if (uninstall) return varaset::uninstallUnattended(platform, stdout, stderr);
    if (unattended) return varaset::installUnattended(platform, stdout, stderr);

    // The window is given the platform built above, which is declared first and so outlives it.
    varaset::TForm1 Form1(platform);
    Form1.show();
    return QCoreApplication::exec();
}
