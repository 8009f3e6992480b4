// The run: the mode, the removal's self-copy, the install and removal sequences with their
// progress, the folders they open once for the section actions, the check for an installed
// version, the folder choice and the last message.
#include "u_install.h"

#include <filesystem>
#include <optional>

#include "host_names.h"
#include "u_io.h"
#include "u_log.h"

namespace installer {

namespace {

constexpr const char *kRestart = "***É NECESSÁRIO REINICIAR O COMPUTADOR***";

// The installed folder as the system names it (absolute, links resolved, no trailing
// separator): the primary copy is looked for by that path, and the report goes beside it.
std::string canonicalFolder(const std::string &folder, char separator) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    // weakly_canonical resolves the part of the path that exists and keeps the rest, so a folder
    // that is not there still gets a name. Should it fail, the absolute path is used. The trimming
    // below stops at one character, which leaves the root "/" whole.
    std::string canonical = error ? folder : std::filesystem::weakly_canonical(absolute, error).string();
    if (error) canonical = absolute.string();
    while (canonical.size() > 1 && canonical.back() == separator) canonical.pop_back();
    return canonical;
}

}  // namespace

// actions_ keeps references to state_, registration_ and script_, so it is tied to this very
// object. It also reads options_.unattended, so options_ must be initialised before it; that order
// follows the declarations in the class, not this list.
Installer::Installer(Platform &platform, Questions &questions, RunView &view, desktop::Clock &clock, RunOptions options)
    : platform_(platform), questions_(questions), view_(view), clock_(clock), options_(std::move(options)),
      registration_(platform.registry, state_, platform.separator),
      actions_({platform.files, platform.links, platform.programs, platform.folders, platform.separator, questions, view, clock,
                state_, registration_},
               script_, options_.unattended) {}

// Ends the run by throwing, so nothing after a call to it is executed and the open folders are
// released on the way out. Timer1Timer turns the exception into the exit code.
void Installer::endProgram(bool failed) { throw EndProgram{failed ? 1 : 0}; }

// Runs the whole job and returns the exit code: the one carried by EndProgram when a step ended
// the run early, otherwise 1 if failed_ was set and 0 if not.
int Installer::Timer1Timer() {
    OS = platform_.system.operatingSystem();
    IS64 = platform_.system.is64();
    view_.showSystem("Detectado " + platform_.system.describe(OS) + (IS64 ? "-64" : "-32"));
    try {
        Des_Install();
    } catch (const EndProgram &end) {
        return end.exitCode;
    }
    return failed_ ? 1 : 0;
}

void Installer::SetBG(int POS) {
    // The hyphen is part of the title, not a sign: 30 is shown as the title followed by " -30%".
    view_.showProgress(POS, std::string(F_TITLE) + " -" + std::to_string(POS) + "%");
}

// Counts the running programs that match by the name hostName gives or by whole path, ignoring
// ASCII case. A caller that passes a full path, as Des_Install does, counts only that very file.
int Installer::TASK_EXIST(const std::string &NAME) {
    auto upper = [](std::string text) {
        for (char &c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return text;
    };
    const std::string wanted = upper(NAME);
    int count = 0;
    for (const std::string &path : platform_.programs.runningPrograms()) {
        if (upper(hostName(path, platform_.separator)) == wanted || upper(path) == wanted) ++count;
    }
    return count;
}

void Installer::Des_Install() {
    _LOG(2, "->Des_Install");
    SetBG(0);
    state_.HASPENDING = false;
    const std::string program = platform_.programName;
    const std::string self = std::string(1, platform_.separator);
    // The folder the program was started from, opened once before anything is read from
    // it: whatever is put at its path afterwards is not what the run reads or copies.
    const std::string ownProgram = platform_.programs.ownProgramPath();
    SOURCEDIR = parentFolder(ownProgram, platform_.separator);
    if (SOURCEDIR.empty()) SOURCEDIR = self;
    package_ = platform_.files.openProgramFolder(ownProgram);
    if (package_->resolve(self).empty()) {
        view_.showMessage("A pasta do pacote \"" + printable(SOURCEDIR) + "\" não é a do programa");
        endProgram(true);
    }
    refuseChangeable(SOURCEDIR);
    state_._MODE = Mode::Install;
    modeWord_ = "Instalação";
    if (!options_.arguments.empty()) {
        state_._MODE = Mode::Uninstall;
        modeWord_ = "Desinstalação";
        const std::string installed = canonicalFolder(options_.arguments.front(), platform_.separator);
        if (platform_.files.folderExists(installed)) {
            const bool primaryWaits = options_.unattended && options_.primaryWaitsForCopy;
            const bool secondary = !options_.copyFolder.empty() && SOURCEDIR == canonicalFolder(options_.copyFolder, platform_.separator);
            if (!secondary) {
                // The primary copy, in the installed folder: a copy elsewhere removes it. Its
                // folder is new, private and named by chance, so no one can hold it ready.
                const std::string folder = platform_.files.createPrivateFolder(platform_.selfCopyFolder);
                const std::string copy = folder + platform_.separator + program;
                if (folder.empty() || !package_->copyFile(self + program, copy)) {
                    if (!folder.empty()) platform_.files.deleteFolder(folder);
                    view_.showMessage("Falha na cópia secundária de " + program);
                    endProgram(true);
                }
                std::vector<std::string> copyArguments = options_.copyArguments;
                copyArguments.insert(copyArguments.end(), {"--copy-folder", folder});
                if (primaryWaits) waitForCopy(copy, installed, copyArguments);
                // The copy keeps this program's rights: it removes what this program installed.
                if (!actions_.Exec(copy, installed, "", false, false, copyArguments)) {
                    platform_.files.deleteFolder(folder);
                    view_.showMessage("Falha na execução da cópia secundária de " + program);
                    endProgram(true);
                }
                actions_._DelFile(copy);
                platform_.files.removeEmptyFolder(folder);
                endProgram(false);
            }
            // The secondary copy waits for the primary to be gone. It looks for the primary's
            // own program file: other programs of the same name are no concern of this run.
            // When the primary waits for this copy instead, the system deletes the file and
            // folder of a running program all the same.
            const std::string primary = installed + platform_.separator + program;
            for (int pass = 0; pass < 20 && !primaryWaits; ++pass) {
                if (TASK_EXIST(primary) > 0) clock_.sleep(desktop::Milliseconds(100));
            }
            if (!primaryWaits && TASK_EXIST(primary) > 0) {
                view_.showMessage("Falha na finalização da cópia primária de " + program);
                endProgram(true);
            }
            SOURCEDIR = installed;
            package_ = platform_.files.openFolder(SOURCEDIR);
            refuseChangeable(SOURCEDIR);
        }
    }
    clock_.sleep(desktop::Milliseconds(100));
    bool ok = false;
    try {
        ok = Instala();
    } catch (const std::exception &) {
        // Whatever escapes the run makes it one that failed.
        ok = false;
    }
    std::string message = "Fim da " + modeWord_ + "\r\n";
    if (!ok) message += "com falhas...\r\n";
    if (state_.HASPENDING) message += kRestart;
    view_.showMessage(message);
    failed_ = failed_ || !ok;
    _LOG(1, "<-Des_Install");
}

// Starts the secondary copy, waits for its end and passes its exit code on as this program's own.
// It never returns: each path ends in an exception.
void Installer::waitForCopy(const std::string &copy, const std::string &installed,
                            const std::vector<std::string> &copyArguments) {
    // The installed folder goes first because a removal takes its first argument as the folder to
    // remove.
    std::vector<std::string> arguments{installed};
    arguments.insert(arguments.end(), copyArguments.begin(), copyArguments.end());
    const std::string folder = copy.substr(0, copy.find_last_of(platform_.separator));
    const auto process = platform_.programs.start(copy, arguments, "", false);
    if (!process) {
        platform_.files.deleteFolder(folder);
        view_.showMessage("Falha na execução da cópia secundária de " + platform_.programName);
        endProgram(true);
    }
    // The command's exit status is the removal's own.
    const std::optional<int> code = platform_.programs.exitCode(*process);
    actions_._DelFile(copy);
    platform_.files.removeEmptyFolder(folder);
    // A copy that yields no exit code counts as failed.
    throw EndProgram{code.value_or(1)};
}

bool Installer::Instala() {
    _LOG(2, "->Instala");
    bool result = true;
    // A caller that drives the steps itself names the folder in SOURCEDIR.
    if (!package_) package_ = openFolder(SOURCEDIR);
    try {
        // Read beneath the folder opened at the start: a link at its name, a second name of
        // another file, anything but a regular file, or a script past the limit is none.
        const std::string scriptName = std::string(1, platform_.separator) + "install.ini";
        const std::optional<std::string> text = package_->readText(scriptName, kScriptLimit);
        if (text) script_.Load(*text);
        if (!text) {
            view_.showMessage("\"install.ini\" não encontrado");
            // The run itself counts as done, but nothing was installed or removed.
            failed_ = true;
        } else {
            Check_Install(script_, state_, questions_);
            if (state_._MODE != Mode::Install) {
                Uninstall();
            } else {
                Install();
            }
        }
    } catch (const SyntaxError &error) {
        view_.showMessage(error.what());
        endProgram(true);
    } catch (const std::runtime_error &error) {
        view_.showMessage(std::string("Abortando instalação\r\n") + error.what());
        result = false;
    }
    SetBG(100);
    _LOG(1, "<-Instala");
    return result;
}

void Installer::Install() {
    _LOG(2, "->Install...");
    view_.setBusy(true);
    CheckEnv();
    const std::string TARGETBASEDIR = Select_Inst_Dir();
    SetBG(10);
    TARGETDIR = TARGETBASEDIR + platform_.separator + hostName(SOURCEDIR, platform_.separator);
    refuseCopyIntoItself(TARGETBASEDIR);
    // The package's folder, opened at the start, and after the copy the installed one,
    // opened once: the script's rewrite and every entry of it work beneath them.
    OpenFolder &package = *package_;
    const std::string scriptName = std::string(1, platform_.separator) + "install.ini";
    const std::string scriptPath = SOURCEDIR + scriptName;
    if (!script_.Save_Inst_Dir(TARGETBASEDIR, [&](const std::string &text) { return package.writeFile(scriptName, text); })) {
        throw InstallError("Erro gravando " + printable(scriptPath));
    }
    SetBG(20);
    std::unique_ptr<OpenFolder> installed = actions_.CopyFiles(package, TARGETBASEDIR);
    // The folder the copy went to, by the path the platform knows it by: the typed one may
    // lead elsewhere by now.
    if (installed && !installed->path().empty()) TARGETDIR = installed->path();
    // Registered once the copy is whole: a copy that stopped leaves no entry behind.
    registration_.Uninstall_KeyInstall(state_.PACOTE, TARGETDIR, platform_.programName);
    if (!installed) installed = openFolder(TARGETDIR);
    SetBG(30);
    actions_.Install_Fonts(package);
    SetBG(40);
    actions_.Install_System(package, system());
    SetBG(50);
    view_.setBusy(false);
    actions_.Do_Execs(Mode::Install, package, system());
    SetBG(60);
    view_.setBusy(false);
    actions_.Install_Desktop(*installed);
    SetBG(70);
    actions_.Install_Start(*installed);
    SetBG(75);
    actions_.Install_StartUp(*installed);
    SetBG(80);
    actions_.Proccess_CleanUp(*installed);
    SetBG(90);
    view_.setBusy(false);
}

void Installer::Uninstall() {
    _LOG(2, "->Uninstall....");
    view_.setBusy(true);
    TARGETDIR = SOURCEDIR;
    std::unique_ptr<OpenFolder> package = std::move(package_);
    if (!package) package = openFolder(SOURCEDIR);
    SetBG(10);
    std::exception_ptr failure;
    try {
        actions_.Uninstall_Fonts();
        SetBG(20);
        actions_.Uninstall_System(system());
        SetBG(30);
        actions_.Uninstall_Desktop();
        SetBG(40);
        actions_.Uninstall_Start();
        SetBG(50);
        actions_.Uninstall_StartUp();
        SetBG(60);
        actions_.Do_Execs(Mode::Uninstall, *package, system());
        SetBG(70);
        // The folder is let go before it goes: Windows deletes no folder held open.
        package.reset();
        actions_.DelDir(TARGETDIR);
        SetBG(75);
        registration_.Uninstall_KeyRemove(state_.PACOTE);
        SetBG(80);
    } catch (const std::runtime_error &) {
        failure = std::current_exception();
    }
    view_.setBusy(false);
    if (!state_.report.empty()) saveReport();
    SetBG(90);
    if (failure) std::rethrow_exception(failure);
}

void Installer::saveReport() {
    std::vector<std::string> &lines = state_.report;
    lines.push_back("Log gerado por \"install V2.5\"");
    // The report lies beside the installed folder, not in it, so the removal does not take it: for
    // "/opt/apps/pkg" and "Foo V1.0" it is "/opt/apps/Foo V1.0_Unistall_Log".
    const std::string file = parentFolder(SOURCEDIR, platform_.separator) + platform_.separator + state_.PACOTE + "_Unistall_Log";
    std::string text;
    for (const std::string &line : lines) text += line + "\r\n";
    const bool written = platform_.files.writeText(file, text);
    // Added after the text was built, so these two lines are shown to the user but are not in the
    // saved file.
    lines.push_back(written ? "   ***Relatorio gravado em:***" : "   ***Não foi possível gravar o relatório em:***");
    lines.push_back("   " + file);
    view_.showReport(lines);
}

void Installer::refuseCopyIntoItself(const std::string &TARGETBASEDIR) {
    // Copying the package into a folder inside it would copy the copy again, until the disk
    // is full; the platform's own copy refuses that as well.
    const std::string source = platform_.files.canonical(SOURCEDIR);
    const std::string target = platform_.files.canonical(TARGETBASEDIR) + platform_.separator + hostName(source, platform_.separator);
    // The trailing separator keeps a neighbour from matching: "/a/pkg2" does not begin with
    // "/a/pkg/", while "/a/pkg/sub/pkg" does and is refused. The root already ends in one and gets
    // no second.
    const std::string sourceFolder = source == std::string(1, platform_.separator) ? source : source + platform_.separator;
    if (target == source || target.rfind(sourceFolder, 0) == 0) {
        throw InstallError("Copia cancelada\r\nA pasta de instalação \"" + TARGETBASEDIR + "\" fica dentro da pasta do pacote \"" +
                           SOURCEDIR + "\"");
    }
}

void Installer::refuseChangeable(const std::string &folder) {
    const std::string changeable = platform_.files.folderOthersCanChange(folder);
    if (changeable.empty()) return;
    view_.showMessage("A pasta \"" + printable(changeable) + "\" pode ser alterada por outros usuários");
    endProgram(true);
}

// Decides whether the installation may go on. With no entry for the package's family it simply
// returns. An entry without pending deletions is an installed version and ends the run; one with
// them is finished off first and then removed.
void Installer::CheckEnv() {
    _LOG(2, "->CheckEnv");
    const std::string &PACOTE = state_.PACOTE;
    const std::string family = packageFamily(PACOTE);
    if (PACOTE.find('V') == std::string::npos || family.empty()) {
        throw InstallError("O nome do pacote \"" + PACOTE + "\" não traz a versão depois de um \"V\"");
    }
    const std::string UKEY = registration_.Uninstall_KeyExists(family);
    if (UKEY.empty()) {
        _LOG(1, "<-CheckEnv");
        return;
    }
    std::vector<std::string> pending;
    if (!registration_.ListPendingOperation(UKEY, pending)) {
        // Byte by byte: a prefix is the smaller, so 2.10 comes before 2.9.
        const std::string newVersion = packageVersion(PACOTE);
        // Only the five characters packageVersion keeps are compared, so "V1.2.34" and "V1.2.35"
        // both count as "1.2.3" and are taken as already installed.
        const std::string installedVersion = packageVersion(UKEY);
        std::string message;
        if (newVersion == installedVersion) {
            message = "\"" + PACOTE + "\" já se encontra instalado";
        } else if (newVersion > installedVersion) {
            message = "É necessário desinstalar \"" + UKEY + "\"";
        } else {
            message = "Existe uma versão mais recente=\"" + UKEY + "\" já instalada";
        }
        view_.showMessage(message + "\r\nAbortando...");
        endProgram(true);
    }
    // A remnant of a removal: finish its deletions.
    state_.HASPENDING = false;
    for (const std::string &name : pending) {
        // The path must be read before its record is removed. A trailing separator marks a folder:
        // "/opt/x/" goes to _DelDir and "/opt/x" to _DelFile.
        const std::string path = registration_.ReadPendingOperation(UKEY, name);
        registration_.Uninstall_ValueNameRemove(UKEY, name);
        const bool gone = !path.empty() && path.back() == platform_.separator ? actions_._DelDir(path, false) : actions_._DelFile(path);
        if (!gone) state_.HASPENDING = true;
    }
    if (state_.HASPENDING) {
        view_.showMessage(std::string("Não é possivel continuar com a instalação\r\nExistem Operações Pendentes\r\n") +
                          kRestart);
        endProgram(true);
    }
    // Reached only when every pending deletion succeeded, so the entry is not dropped while
    // something is left to delete.
    registration_.Uninstall_KeyRemove(UKEY);
    _LOG(1, "<-CheckEnv");
}

std::string Installer::Select_Inst_Dir() {
    _LOG(2, "->Select_Inst_Dir");
    const std::string defaultFolder = platform_.folders.programFiles + platform_.separator + "Vorn";
    // Remembers whether this call made the default folder, so that one which was already there is
    // never removed below.
    const bool created = !platform_.files.folderExists(defaultFolder) && platform_.files.createFolder(defaultFolder);
    std::string selected = options_.baseFolder.empty() ? defaultFolder : options_.baseFolder;
    for (;;) {
        // Yes and Abort leave the loop; No opens the chooser and the question is asked again with
        // the folder chosen.
        state_.RESPONSE = questions_.ask("Usar \"" + selected + "\" Como diretório de instalação?", kYes | kNo | kAbort);
        if (state_.RESPONSE == kAnswerYes || state_.RESPONSE == kAnswerAbort) break;
        // A cancelled chooser keeps the folder asked about: an empty one would install
        // into the top of the file system.
        const std::string chosen = view_.chooseFolder(selected);
        if (!chosen.empty()) selected = chosen;
    }
    // Stands before the abort test because endProgram throws: a default folder made here goes even
    // when the user chose another and then aborted.
    if (selected != defaultFolder && created) platform_.files.removeEmptyFolder(defaultFolder);
    if (state_.RESPONSE == kAnswerAbort) endProgram(true);
    _LOG(1, "<-Select_Inst_Dir " + selected);
    return selected;
}

// Single steps.

void Installer::Install_Fonts() { actions_.Install_Fonts(*openFolder(SOURCEDIR)); }
void Installer::Uninstall_Fonts() { actions_.Uninstall_Fonts(); }
// The opened folder is a temporary that lives to the end of the full expression, so it stays open
// for the whole call and is released afterwards. Each single step opens its folder anew, where
// Install shares one.
void Installer::Install_System() { actions_.Install_System(*openFolder(SOURCEDIR), system()); }
void Installer::Uninstall_System() { actions_.Uninstall_System(system()); }
void Installer::Do_Execs(Mode _MODE) { actions_.Do_Execs(_MODE, *openFolder(SOURCEDIR), system()); }
// The link steps resolve their entries beneath TARGETDIR, which Install sets after the folder
// choice, so it must be set before they are called alone.
void Installer::Install_Desktop() { actions_.Install_Desktop(*openFolder(TARGETDIR)); }
void Installer::Uninstall_Desktop() { actions_.Uninstall_Desktop(); }
void Installer::Install_Start() { actions_.Install_Start(*openFolder(TARGETDIR)); }
void Installer::Uninstall_Start() { actions_.Uninstall_Start(); }
void Installer::Install_StartUp() { actions_.Install_StartUp(*openFolder(TARGETDIR)); }
void Installer::Uninstall_StartUp() { actions_.Uninstall_StartUp(); }
void Installer::Proccess_CleanUp(const std::string &CLEANDIR) { actions_.Proccess_CleanUp(*openFolder(CLEANDIR)); }
bool Installer::DelFont(const std::string &FILENAME) { return actions_.DelFont(FILENAME); }
bool Installer::DelSystem(const std::string &FILENAME) { return actions_.DelSystem(FILENAME); }
bool Installer::DelSystem64(const std::string &FILENAME) { return actions_.DelSystem64(FILENAME); }
bool Installer::DelDesktop(const std::string &FILENAME) { return actions_.DelDesktop(FILENAME); }
bool Installer::DelStartUp(const std::string &FILENAME) { return actions_.DelStartUp(FILENAME); }
bool Installer::DelStart(const std::string &FILENAME) { return actions_.DelStart(FILENAME); }
void Installer::CopyFiles(const std::string &FROMFOLDER, const std::string &TOFOLDER) {
    // Only the source is opened; the destination goes on as a path. Install passes the base folder
    // here, not TARGETDIR.
    actions_.CopyFiles(*openFolder(FROMFOLDER), TOFOLDER);
}
bool Installer::DelDir(const std::string &_DIR) { return actions_.DelDir(_DIR); }
bool Installer::Exec(const std::string &EXECUTEFILE, const std::string &PARAMSTRING, const std::string &STARTINSTRING,
                     bool WAIT_RESULT, bool elevated, const std::vector<std::string> &moreArguments) {
    return actions_.Exec(EXECUTEFILE, PARAMSTRING, STARTINSTRING, WAIT_RESULT, elevated, moreArguments);
}

}  // namespace installer
