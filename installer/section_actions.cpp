// The actions of the script's sections, and the file routines every step uses.
#include <algorithm>

#include "u_install.h"
#include "u_io.h"
#include "u_log.h"

namespace installer {

namespace {

std::string trimmed(const std::string &text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool Installer::leavesItsFolder(const std::string &scriptEntry) const {
    const std::string path = hostPath(scriptEntry);
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(platform_.separator, start), path.size());
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string Installer::join(const std::string &folder, const std::string &scriptEntry) const {
    return folder + hostPath(scriptEntry);
}

std::string Installer::fileName(const std::string &path) const {
    const std::string host = hostPath(path);
    return host.substr(host.find_last_of(platform_.separator) + 1);
}

std::string Installer::parentFolder(const std::string &path) const {
    const std::size_t last = path.find_last_of(platform_.separator);
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string Installer::linkName(const std::string &entry) const {
    const std::string name = fileName(entry);
    const std::size_t dot = name.find_last_of('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + platform_.links.extension();
}

bool Installer::ask(const std::string &message, unsigned buttons) {
    state_.RESPONSE = questions_.ask(message, buttons);
    return state_.RESPONSE == kAnswerYes;
}

bool Installer::refuseOutsidePath(const std::string &header, const std::string &entry, Mode mode) {
    if (!leavesItsFolder(entry)) return false;
    // A ".." would reach past the package's folders: an installation stops, a removal
    // reports the entry and deletes nothing for it.
    const std::string text = "Caminho fora do pacote recusado " + header + " " + entry;
    if (mode == Mode::Install) throw InstallError(text);
    state_.report.push_back(text);
    return true;
}

template <typename Act>
void Installer::forEachEntry(const std::string &header, Act act) {
    if (script_.PosInFile(header) < 0) return;
    for (;;) {
        const std::string entry = script_.GetString();
        if (!Script::IsValidData(entry)) return;
        if (refuseOutsidePath(header, entry, state_._MODE)) continue;
        act(entry);
    }
}

// Fonts.

void Installer::Install_Fonts() {
    _LOG(2, "->Install_Fonts");
    bool copied = false;
    forEachEntry("[Fonts]", [&](const std::string &entry) {
        if (!Copy2Fonts(join(SOURCEDIR, entry))) throw InstallError("Erro instalando [Fonts]" + entry);
        copied = true;
    });
    if (copied) platform_.files.fontsChanged(platform_.folders.fonts);
    _LOG(1, "<-Install_Fonts");
}

void Installer::Uninstall_Fonts() {
    _LOG(2, "->Uninstall_Fonts");
    bool removed = false;
    forEachEntry("[Fonts]", [&](const std::string &entry) {
        const std::string name = fileName(entry);
        if (!DelFont(name)) state_.report.push_back("Operação pendente = Remoção [Fonts] " + name);
        removed = true;
    });
    if (removed) platform_.files.fontsChanged(platform_.folders.fonts);
    _LOG(1, "<-Uninstall_Fonts");
}

// System files.

void Installer::Install_System() {
    _LOG(2, "->Install_System");
    if (OS >= COSWIN95 && OS <= COSWIN98SE) throw InstallError("Win9x não suportado");
    bool copied = false;
    forEachEntry("[System32]", [&](const std::string &entry) {
        copied = true;
        if (!Copy2System(join(SOURCEDIR, entry))) throw InstallError("Erro instalando [System32] " + entry);
    });
    if (IS64) {
        forEachEntry("[system64]", [&](const std::string &entry) {
            copied = true;
            if (!Copy2System64(join(SOURCEDIR, entry))) throw InstallError("Erro instalando [System64]" + entry);
        });
    }
    if (copied) platform_.files.librariesChanged();
    _LOG(1, "<-Install_System");
}

void Installer::Uninstall_System() {
    _LOG(2, "->Uninstall_System");
    bool removed = false;
    forEachEntry("[system32]", [&](const std::string &entry) {
        removed = true;
        if (!DelSystem(fileName(entry))) state_.report.push_back("Operação pendente = Remoção [system32]" + entry);
    });
    if (IS64) {
        forEachEntry("[system64]", [&](const std::string &entry) {
            removed = true;
            if (!DelSystem64(fileName(entry))) state_.report.push_back("Operação pendente = Remoção [system64]" + entry);
        });
    }
    if (removed) platform_.files.librariesChanged();
    _LOG(1, "<-Uninstall_System");
}

// Programs.

void Installer::Do_Execs(Mode _MODE) {
    _LOG(2, "->Do_Execs");
    // Windows 95 to 98 SE read the plain name, ME to XP x64 the "XP" one, everything later
    // (and a system not recognised) the "W7" one.
    std::string section = _MODE == Mode::Install ? "[exec" : "[R_exec";
    if (OS >= COSWINME && OS <= COSXPPRO64) {
        section += "XP";
    } else if (OS < COSWIN95 || OS > COSXPPRO64) {
        section += "W7";
    }
    section += IS64 ? "64]" : "]";
    if (script_.PosInFile(section) >= 0) {
        for (;;) {
            const std::string message = script_.GetSentence();
            if (!Script::IsValidData(message)) break;
            const bool yes = ask("***ATENÇÂO***\r\n" + message, kYes | kNo);
            const std::string command = script_.GetString();
            if (!Script::IsValidData(command)) break;
            if (!yes || refuseOutsidePath(section, command, _MODE)) continue;
            view_.setBusy(true);
            const std::string program = join(SOURCEDIR, command);
            if (Exec(program, "", "", true)) continue;
            if (_MODE == Mode::Install) throw InstallError("Erro executando " + fileName(program));
            state_.report.push_back("Erro executando " + fileName(program));
        }
    }
    _LOG(1, "<-Do_Execs");
}

// Links.

void Installer::Install_Desktop() {
    _LOG(2, "->Install_Desktop");
    forEachEntry("[Desktop]", [&](const std::string &entry) {
        if (!ask("Criar atalho no Desktop para " + fileName(entry) + " ?", kYes | kNo)) return;
        if (!Copy2Desktop(join(TARGETDIR, entry))) throw InstallError("Erro instalando [Desktop]" + entry);
    });
    _LOG(1, "<-Install_Desktop");
}

void Installer::Install_Start() {
    _LOG(2, "->Install_Start");
    forEachEntry("[Start]", [&](const std::string &entry) {
        if (!ask("Adicionar " + fileName(entry) + " ao Menu Iniciar ?", kYes | kNo)) return;
        if (!Copy2Start(join(TARGETDIR, entry))) throw InstallError("Erro instalando [Start]" + entry);
    });
    _LOG(1, "<-Install_Start");
}

void Installer::Install_StartUp() {
    _LOG(2, "->Install_StartUp");
    forEachEntry("[StartUp]", [&](const std::string &entry) {
        if (!ask("Iniciar Automaticamente " + fileName(entry) + " ?", kYes | kNo)) return;
        if (!Copy2StartUp(join(TARGETDIR, entry))) throw InstallError("Erro instalando [StartUp]" + entry);
    });
    _LOG(1, "<-Install_StartUp");
}

void Installer::Uninstall_Desktop() {
    _LOG(2, "->Uninstall_Desktop");
    forEachEntry("[Desktop]", [&](const std::string &entry) {
        const std::string link = linkName(entry);
        if (!DelDesktop(link)) state_.report.push_back("Operação pendente = Remoção [Desktop] " + link);
    });
    _LOG(1, "<-Uninstall_Desktop");
}

void Installer::Uninstall_Start() {
    _LOG(2, "->Uninstall_Start");
    forEachEntry("[Start]", [&](const std::string &entry) {
        const std::string link = linkName(entry);
        if (!DelStart(link)) state_.report.push_back("Operação pendente = Remoção [Start] " + link);
    });
    DelStart(std::string(".") + platform_.separator);
    _LOG(1, "<-Uninstall_Start");
}

void Installer::Uninstall_StartUp() {
    _LOG(2, "->Uninstall_StartUp");
    forEachEntry("[StartUp]", [&](const std::string &entry) {
        const std::string link = linkName(entry);
        if (!DelStartUp(link)) state_.report.push_back("Operação pendente = Remoção [StartUp] " + link);
    });
    _LOG(1, "<-Uninstall_StartUp");
}

void Installer::Proccess_CleanUp(const std::string &CLEANDIR) {
    _LOG(2, "->Proccess_CleanUp");
    forEachEntry("[CleanUp]", [&](const std::string &entry) {
        if (!_DelFile(join(CLEANDIR, entry))) {
            throw InstallError("Operação pendente = Remoção [CleanUp]" + CLEANDIR + hostPath(entry));
        }
    });
    _LOG(1, "<-Proccess_CleanUp");
}

// Destinations.

namespace {

bool copyInto(Files &files, const std::string &folder, char separator, const std::string &file, const std::string &name) {
    return files.createFolder(folder) && files.copyFile(file, folder + separator + name);
}

}  // namespace

bool Installer::Copy2Fonts(const std::string &FILENAME) {
    _LOG(2, "->Copy2Fonts");
    DESTFILE = platform_.folders.fonts + platform_.separator + fileName(FILENAME);
    const bool ok = copyInto(platform_.files, platform_.folders.fonts, platform_.separator, FILENAME, fileName(FILENAME));
    _LOG(1, "<-Copy2Fonts " + DESTFILE);
    return ok;
}

bool Installer::DelFont(const std::string &FILENAME) {
    return _DelFile(platform_.folders.fonts + platform_.separator + FILENAME);
}

bool Installer::Copy2System(const std::string &FILENAME) {
    _LOG(2, "->Copy2System");
    DESTFILE = platform_.folders.system + platform_.separator + fileName(FILENAME);
    const bool ok = copyInto(platform_.files, platform_.folders.system, platform_.separator, FILENAME, fileName(FILENAME));
    _LOG(1, "<-Copy2System " + DESTFILE);
    return ok;
}

bool Installer::DelSystem(const std::string &FILENAME) {
    return _DelFile(platform_.folders.system + platform_.separator + FILENAME);
}

bool Installer::Copy2System64(const std::string &FILENAME) {
    _LOG(2, "->Copy2System64");
    DESTFILE = platform_.folders.system64 + platform_.separator + fileName(FILENAME);
    const bool ok = copyInto(platform_.files, platform_.folders.system64, platform_.separator, FILENAME, fileName(FILENAME));
    _LOG(1, "<-Copy2System64 " + DESTFILE);
    return ok;
}

bool Installer::DelSystem64(const std::string &FILENAME) {
    return _DelFile(platform_.folders.system64 + platform_.separator + FILENAME);
}

bool Installer::Copy2Desktop(const std::string &FILENAME) {
    _LOG(2, "->Copy2Desktop");
    DESTFILE = platform_.links.createLink(platform_.folders.desktop, FILENAME);
    _LOG(1, "<-Copy2Desktop " + DESTFILE);
    return !DESTFILE.empty();
}

bool Installer::DelDesktop(const std::string &FILENAME) {
    return _DelFile(platform_.folders.desktop + platform_.separator + FILENAME);
}

bool Installer::Copy2StartUp(const std::string &FILENAME) {
    _LOG(2, "->Copy2StartUp");
    DESTFILE = platform_.links.createLink(platform_.folders.startup, FILENAME);
    _LOG(1, "<-Copy2StartUp " + DESTFILE);
    return !DESTFILE.empty();
}

bool Installer::DelStartUp(const std::string &FILENAME) {
    return _DelFile(platform_.folders.startup + platform_.separator + FILENAME);
}

bool Installer::Copy2Start(const std::string &FILENAME) {
    _LOG(2, "->Copy2Start");
    DESTFILE = platform_.links.createLink(platform_.folders.commonPrograms + platform_.separator + state_.PACOTE, FILENAME);
    _LOG(1, "<-Copy2Start " + DESTFILE);
    return !DESTFILE.empty();
}

bool Installer::DelStart(const std::string &FILENAME) {
    const std::string folder = platform_.folders.commonPrograms + platform_.separator + state_.PACOTE;
    if (FILENAME == std::string(".") + platform_.separator) return platform_.files.removeEmptyFolder(folder);
    return _DelFile(folder + platform_.separator + FILENAME);
}

// Files.

void Installer::CopyFiles(const std::string &FROMFOLDER, const std::string &TOFOLDER) {
    _LOG(1, "->CopyFiles");
    if (!platform_.files.copyFolder(FROMFOLDER, TOFOLDER)) throw InstallError("Copia cancelada");
    _LOG(1, "<-CopyFiles " + TOFOLDER);
}

bool Installer::_DelFile(const std::string &_FILE) {
    _LOG(2, "->_DelFile");
    bool result = true;
    if (platform_.files.fileExists(_FILE)) result = platform_.files.deleteFile(_FILE);
    if (!result) DelFileLater(_FILE);
    _LOG(1, "<-_DelFile " + _FILE);
    return result;
}

void Installer::DelFileLater(const std::string &FILENAME) {
    _LOG(2, "->DelFileLater");
    platform_.files.deleteAtRestart(FILENAME);
    registration_.RegPendingOperation(state_.PACOTE, FILENAME);
    _LOG(1, "<-DelFileLater " + FILENAME);
}

bool Installer::__DelDir(const std::string &_DIR) {
    _LOG(2, "->__DelDir");
    const bool result = platform_.files.deleteFolder(_DIR);
    _LOG(1, "<-__DelDir " + _DIR);
    return result;
}

void Installer::DelDirLater(const std::string &_DIR, bool _DELFILES) {
    _LOG(2, "->DelDirLater");
    std::string folder = trimmed(_DIR);
    if (folder.empty() || folder.back() != platform_.separator) folder += platform_.separator;
    // The trailing separator marks the record as a folder.
    registration_.RegPendingOperation(state_.PACOTE, folder);
    folder.pop_back();
    if (_DELFILES) {
        for (const std::string &file : platform_.files.filesUnder(folder)) _DelFile(file);
    }
    const std::vector<std::string> subfolders = platform_.files.foldersUnder(folder);
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
        if (!__DelDir(*it)) platform_.files.deleteAtRestart(*it);
    }
    platform_.files.deleteAtRestart(folder);
    _LOG(1, "<-DelDirLater " + folder);
}

bool Installer::_DelDir(const std::string &_DIR, bool _DELFILES) {
    _LOG(2, "->_DelDir");
    bool result = true;
    if (platform_.files.folderExists(_DIR)) {
        result = __DelDir(_DIR);
        if (!result) DelDirLater(_DIR, _DELFILES);
    }
    _LOG(1, "<-_DelDir " + _DIR);
    return result;
}

bool Installer::DelDir(const std::string &_DIR) {
    _LOG(2, "->DelDir");
    const bool result = _DelDir(_DIR, true);
    if (!result) state_.report.push_back("Operação pendente = Remoção " + _DIR);
    _LOG(1, "<-DelDir " + _DIR);
    return result;
}

bool Installer::Exec(const std::string &EXECUTEFILE, const std::string &PARAMSTRING, const std::string &STARTINSTRING,
                     bool WAIT_RESULT, bool elevated, const std::vector<std::string> &moreArguments) {
    _LOG(2, "->Exec");
    std::vector<std::string> arguments{PARAMSTRING};
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    const auto process = platform_.programs.start(EXECUTEFILE, arguments,
                                                   STARTINSTRING.empty() ? currentFolder_ : STARTINSTRING, elevated);
    bool result = process.has_value();
    if (result) {
        clock_.sleep(desktop::Milliseconds(100));
        if (WAIT_RESULT) result = platform_.programs.wait(*process);
    }
    _LOG(1, "<-Exec " + EXECUTEFILE);
    return result;
}

}  // namespace installer
