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
    // Entries begin with a backslash: without it, the name would run on from the folder's
    // own name into a sibling folder ("2\data.bin" after "/opt/Vorn/Driver").
    if (scriptEntry.empty() || scriptEntry.front() != '\\') return true;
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

std::string Installer::entryName(const std::string &scriptEntry) const {
    return scriptEntry.substr(scriptEntry.find_last_of('\\') + 1);
}

std::string Installer::hostName(const std::string &path) const {
    return path.substr(path.find_last_of(platform_.separator) + 1);
}

std::string Installer::parentFolder(const std::string &path) const {
    const std::size_t last = path.find_last_of(platform_.separator);
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string Installer::linkName(const std::string &entry) const {
    // A leading dot starts a hidden name, not an extension: ".tool" keeps it.
    const std::string name = entryName(entry);
    const std::size_t dot = name.find_last_of('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + platform_.links.extension();
}

bool Installer::ask(const std::string &message, unsigned buttons) {
    state_.RESPONSE = questions_.ask(message, buttons);
    return state_.RESPONSE == kAnswerYes;
}

bool Installer::refuseOutsidePath(const std::string &header, const std::string &entry, Mode mode,
                                  const std::string &folder) {
    // The ".." test names the fault for the user; the guard is the resolution beneath the
    // folder, which also catches a link of the package that leads out.
    if (!leavesItsFolder(entry) && (folder.empty() || platform_.files.staysBeneath(folder, hostPath(entry)))) return false;
    // An installation stops, a removal reports the entry and does nothing for it.
    const std::string text = "Caminho fora do pacote recusado " + header + " " + entry;
    if (mode == Mode::Install) throw InstallError(text);
    state_.report.push_back(text);
    return true;
}

template <typename Act>
void Installer::forEachEntry(const std::string &header, const std::string &folder, Act act) {
    if (script_.PosInFile(header) < 0) return;
    for (;;) {
        const std::string entry = script_.GetString();
        if (!Script::IsValidData(entry)) return;
        if (refuseOutsidePath(header, entry, state_._MODE, folder)) continue;
        act(entry);
    }
}

// Fonts.

void Installer::Install_Fonts() {
    _LOG(2, "->Install_Fonts");
    bool copied = false;
    forEachEntry("[Fonts]", SOURCEDIR, [&](const std::string &entry) {
        if (!Copy2Fonts(SOURCEDIR, entry)) throw InstallError("Erro instalando [Fonts]" + entry);
        copied = true;
    });
    if (copied) platform_.files.fontsChanged(platform_.folders.fonts);
    _LOG(1, "<-Install_Fonts");
}

void Installer::Uninstall_Fonts() {
    _LOG(2, "->Uninstall_Fonts");
    bool removed = false;
    forEachEntry("[Fonts]", "", [&](const std::string &entry) {
        const std::string name = entryName(entry);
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
    forEachEntry("[System32]", SOURCEDIR, [&](const std::string &entry) {
        copied = true;
        if (!Copy2System(SOURCEDIR, entry)) throw InstallError("Erro instalando [System32] " + entry);
    });
    if (IS64) {
        forEachEntry("[system64]", SOURCEDIR, [&](const std::string &entry) {
            copied = true;
            if (!Copy2System64(SOURCEDIR, entry)) throw InstallError("Erro instalando [System64]" + entry);
        });
    }
    if (copied) platform_.files.librariesChanged();
    _LOG(1, "<-Install_System");
}

void Installer::Uninstall_System() {
    _LOG(2, "->Uninstall_System");
    bool removed = false;
    forEachEntry("[system32]", "", [&](const std::string &entry) {
        removed = true;
        if (!DelSystem(entryName(entry))) state_.report.push_back("Operação pendente = Remoção [system32]" + entry);
    });
    if (IS64) {
        forEachEntry("[system64]", "", [&](const std::string &entry) {
            removed = true;
            if (!DelSystem64(entryName(entry))) state_.report.push_back("Operação pendente = Remoção [system64]" + entry);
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
            if (!yes || refuseOutsidePath(section, command, _MODE, SOURCEDIR)) continue;
            view_.setBusy(true);
            // The program that runs is the one the entry resolves to beneath the folder.
            const std::string resolved = platform_.files.resolveBeneath(SOURCEDIR, hostPath(command));
            const std::string program = resolved.empty() ? join(SOURCEDIR, command) : resolved;
            if (Exec(program, "", "", true)) continue;
            const std::string name = hostName(join(SOURCEDIR, command));
            if (_MODE == Mode::Install) throw InstallError("Erro executando " + name);
            state_.report.push_back("Erro executando " + name);
        }
    }
    _LOG(1, "<-Do_Execs");
}

// Links.

void Installer::Install_Desktop() {
    _LOG(2, "->Install_Desktop");
    forEachEntry("[Desktop]", TARGETDIR, [&](const std::string &entry) {
        if (!ask("Criar atalho no Desktop para " + entryName(entry) + " ?", kYes | kNo)) return;
        if (!Copy2Desktop(join(TARGETDIR, entry))) throw InstallError("Erro instalando [Desktop]" + entry);
    });
    _LOG(1, "<-Install_Desktop");
}

void Installer::Install_Start() {
    _LOG(2, "->Install_Start");
    forEachEntry("[Start]", TARGETDIR, [&](const std::string &entry) {
        if (!ask("Adicionar " + entryName(entry) + " ao Menu Iniciar ?", kYes | kNo)) return;
        if (!Copy2Start(join(TARGETDIR, entry))) throw InstallError("Erro instalando [Start]" + entry);
    });
    _LOG(1, "<-Install_Start");
}

void Installer::Install_StartUp() {
    _LOG(2, "->Install_StartUp");
    forEachEntry("[StartUp]", TARGETDIR, [&](const std::string &entry) {
        if (!ask("Iniciar Automaticamente " + entryName(entry) + " ?", kYes | kNo)) return;
        if (!Copy2StartUp(join(TARGETDIR, entry))) throw InstallError("Erro instalando [StartUp]" + entry);
    });
    _LOG(1, "<-Install_StartUp");
}

void Installer::Uninstall_Desktop() {
    _LOG(2, "->Uninstall_Desktop");
    forEachEntry("[Desktop]", "", [&](const std::string &entry) {
        const std::string link = linkName(entry);
        if (!DelDesktop(link)) state_.report.push_back("Operação pendente = Remoção [Desktop] " + link);
    });
    _LOG(1, "<-Uninstall_Desktop");
}

void Installer::Uninstall_Start() {
    _LOG(2, "->Uninstall_Start");
    forEachEntry("[Start]", "", [&](const std::string &entry) {
        const std::string link = linkName(entry);
        if (!DelStart(link)) state_.report.push_back("Operação pendente = Remoção [Start] " + link);
    });
    DelStart(std::string(".") + platform_.separator);
    _LOG(1, "<-Uninstall_Start");
}

void Installer::Uninstall_StartUp() {
    _LOG(2, "->Uninstall_StartUp");
    forEachEntry("[StartUp]", "", [&](const std::string &entry) {
        const std::string link = linkName(entry);
        if (!DelStartUp(link)) state_.report.push_back("Operação pendente = Remoção [StartUp] " + link);
    });
    _LOG(1, "<-Uninstall_StartUp");
}

void Installer::Proccess_CleanUp(const std::string &CLEANDIR) {
    _LOG(2, "->Proccess_CleanUp");
    forEachEntry("[CleanUp]", CLEANDIR, [&](const std::string &entry) {
        if (!deleteEntry(CLEANDIR, entry)) {
            throw InstallError("Operação pendente = Remoção [CleanUp]" + CLEANDIR + hostPath(entry));
        }
    });
    _LOG(1, "<-Proccess_CleanUp");
}

// Destinations.

bool Installer::copyEntryInto(const std::string &folder, const std::string &SOURCE, const std::string &ENTRY) {
    DESTFILE = folder + platform_.separator + entryName(ENTRY);
    return platform_.files.createFolder(folder) && platform_.files.copyFileBeneath(SOURCE, hostPath(ENTRY), DESTFILE);
}

bool Installer::Copy2Fonts(const std::string &SOURCE, const std::string &ENTRY) {
    _LOG(2, "->Copy2Fonts");
    const bool ok = copyEntryInto(platform_.folders.fonts, SOURCE, ENTRY);
    _LOG(1, "<-Copy2Fonts " + DESTFILE);
    return ok;
}

bool Installer::DelFont(const std::string &FILENAME) {
    _LOG(2, "->DelFont");
    const bool result = _DelFile(platform_.folders.fonts + platform_.separator + FILENAME);
    _LOG(1, "<-DelFont " + FILENAME);
    return result;
}

bool Installer::Copy2System(const std::string &SOURCE, const std::string &ENTRY) {
    _LOG(2, "->Copy2System");
    const bool ok = copyEntryInto(platform_.folders.system, SOURCE, ENTRY);
    _LOG(1, "<-Copy2System " + DESTFILE);
    return ok;
}

bool Installer::DelSystem(const std::string &FILENAME) {
    _LOG(2, "->DelSystem");
    const bool result = _DelFile(platform_.folders.system + platform_.separator + FILENAME);
    _LOG(1, "<-DelSystem " + FILENAME);
    return result;
}

bool Installer::Copy2System64(const std::string &SOURCE, const std::string &ENTRY) {
    _LOG(2, "->Copy2System64");
    const bool ok = copyEntryInto(platform_.folders.system64, SOURCE, ENTRY);
    _LOG(1, "<-Copy2System64 " + DESTFILE);
    return ok;
}

bool Installer::DelSystem64(const std::string &FILENAME) {
    _LOG(2, "->DelSystem64");
    const bool result = _DelFile(platform_.folders.system64 + platform_.separator + FILENAME);
    _LOG(1, "<-DelSystem64 " + FILENAME);
    return result;
}

bool Installer::Copy2Desktop(const std::string &FILENAME) {
    _LOG(2, "->Copy2Desktop");
    DESTFILE = platform_.links.createLink(platform_.folders.desktop, linkName(hostName(FILENAME)), FILENAME);
    _LOG(1, "<-Copy2Desktop " + DESTFILE);
    return !DESTFILE.empty();
}

bool Installer::DelDesktop(const std::string &FILENAME) {
    _LOG(2, "->DelDesktop");
    const bool result = _DelFile(platform_.folders.desktop + platform_.separator + FILENAME);
    _LOG(1, "<-DelDesktop " + FILENAME);
    return result;
}

bool Installer::Copy2StartUp(const std::string &FILENAME) {
    _LOG(2, "->Copy2StartUp");
    DESTFILE = platform_.links.createLink(platform_.folders.startup, linkName(hostName(FILENAME)), FILENAME);
    _LOG(1, "<-Copy2StartUp " + DESTFILE);
    return !DESTFILE.empty();
}

bool Installer::DelStartUp(const std::string &FILENAME) {
    _LOG(2, "->DelStartUp");
    const bool result = _DelFile(platform_.folders.startup + platform_.separator + FILENAME);
    _LOG(1, "<-DelStartUp " + FILENAME);
    return result;
}

bool Installer::Copy2Start(const std::string &FILENAME) {
    _LOG(2, "->Copy2Start");
    DESTFILE = platform_.links.createLink(platform_.folders.commonPrograms + platform_.separator + state_.PACOTE,
                                          linkName(hostName(FILENAME)), FILENAME);
    _LOG(1, "<-Copy2Start " + DESTFILE);
    return !DESTFILE.empty();
}

bool Installer::DelStart(const std::string &FILENAME) {
    _LOG(2, "->DelStart");
    const std::string folder = platform_.folders.commonPrograms + platform_.separator + state_.PACOTE;
    const bool result = FILENAME == std::string(".") + platform_.separator ? platform_.files.removeEmptyFolder(folder)
                                                                             : _DelFile(folder + platform_.separator + FILENAME);
    _LOG(1, "<-DelStart " + FILENAME);
    return result;
}

// Files.

void Installer::CopyFiles(const std::string &FROMFOLDER, const std::string &TOFOLDER) {
    _LOG(1, "->CopyFiles");
    // Like the platform's copy, an interactive run asks before replacing a file; unattended,
    // and after "Sim para todos", files are replaced without a question.
    auto existing = [&](const std::string &path) {
        if (options_.unattended || YESTOALL) return Existing::Replace;
        state_.RESPONSE = questions_.ask("O arquivo \"" + path + "\" já existe. Substituir ?", kYes | kYesToAll | kNo | kCancel);
        switch (state_.RESPONSE) {
        case kAnswerYesToAll:
            YESTOALL = true;
            return Existing::Replace;
        case kAnswerYes:
            return Existing::Replace;
        case kAnswerNo:
            return Existing::Keep;
        default:
            return Existing::Cancel;
        }
    };
    const FolderCopy copy = platform_.files.copyFolder(FROMFOLDER, TOFOLDER, existing);
    if (!copy.outside.empty()) {
        std::string entry = copy.outside;
        std::replace(entry.begin(), entry.end(), platform_.separator, '\\');
        throw InstallError("Copia cancelada\r\nCaminho fora do pacote recusado " + entry);
    }
    if (!copy.copied) throw InstallError("Copia cancelada");
    _LOG(1, "<-CopyFiles " + TOFOLDER);
}

bool Installer::deleteEntry(const std::string &folder, const std::string &entry) {
    _LOG(2, "->_DelFile");
    const std::string path = join(folder, entry);
    bool result = true;
    if (platform_.files.fileExistsBeneath(folder, hostPath(entry))) {
        result = platform_.files.deleteFileBeneath(folder, hostPath(entry));
    }
    if (!result) DelFileLater(path);
    _LOG(1, "<-_DelFile " + path);
    return result;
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
