// The actions of the script's sections, and the file routines every step uses.
#include "section_actions.h"

#include <algorithm>

#include "host_names.h"
#include "u_log.h"

namespace installer {

namespace {

// Strips spaces at both ends, not tabs, and keeps those inside: "  /opt/a b " gives "/opt/a b".
// Text of spaces only returns early, because substr would throw on a start of npos.
std::string trimmed(const std::string &text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

SectionActions::SectionActions(ActionPorts ports, Script &script, bool unattended)
    : ports_(ports), script_(script), unattended_(unattended) {}

// A test on the text alone: it looks at no disk and knows nothing of links, so refuseOutsidePath
// adds the folder's own check where it has an open folder.
bool SectionActions::leavesItsFolder(const std::string &scriptEntry) const {
    // Entries begin with a backslash: without it, the name would run on from the folder's
    // own name into a sibling folder ("2\data.bin" after "/opt/Vorn/Driver").
    if (scriptEntry.empty() || scriptEntry.front() != '\\') return true;
    const std::string path = hostPath(scriptEntry);
    std::size_t start = 0;
    while (start <= path.size()) {
        // For the last name find returns npos, which min cuts to the path's length; start then
        // passes the end and the loop stops.
        const std::size_t end = std::min(path.find(ports_.separator, start), path.size());
        // Whole names are compared: "\..\x" splits into "", ".." and "x" and is refused, while a
        // file called "..data" passes.
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// Adds no separator because a script entry brings its own: "/opt/Vorn/Driver" and "\bin\port.exe"
// give "/opt/Vorn/Driver/bin/port.exe" on a host with slashes.
std::string SectionActions::join(const std::string &folder, const std::string &scriptEntry) const {
    return folder + hostPath(scriptEntry);
}

// Without a backslash find_last_of returns npos, and npos + 1 wraps to 0, so the whole text is the
// name.
std::string SectionActions::entryName(const std::string &scriptEntry) const {
    return scriptEntry.substr(scriptEntry.find_last_of('\\') + 1);
}

// Only the last extension goes: "\bin\port.2.exe" becomes "port.2" plus the link extension.
// Installing passes a host file name and removing passes the script entry; both must lead to the
// same link name, or the removal would not find the link.
std::string SectionActions::linkName(const std::string &entry) const {
    // A leading dot starts a hidden name, not an extension: ".tool" keeps it.
    const std::string name = entryName(entry);
    const std::size_t dot = name.find_last_of('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ports_.links.extension();
}

// Keeps the raw answer in the run's state and returns true for Yes alone; No, and a question
// closed without an answer (0), both count as a refusal.
bool SectionActions::ask(const std::string &message, unsigned buttons) {
    ports_.state.RESPONSE = ports_.questions.ask(message, buttons);
    return ports_.state.RESPONSE == kAnswerYes;
}

bool SectionActions::refuseOutsidePath(const std::string &header, const std::string &entry, Mode mode,
                                       OpenFolder *folder) {
    // The ".." test names the fault for the user; the guard is the resolution beneath the
    // folder, which also catches a link of the package that leads out.
    if (!leavesItsFolder(entry) && (folder == nullptr || folder->staysInside(hostPath(entry)))) return false;
    // An installation stops, a removal reports the entry and does nothing for it.
    const std::string text = "Caminho fora do pacote recusado " + header + " " + printable(entry);
    if (mode == Mode::Install) throw InstallError(text);
    ports_.state.report.push_back(text);
    return true;
}

// Walks one section: PosInFile moves the script to the header, and each GetString takes the next
// entry until one is not valid data. The reading position belongs to the shared script, so act
// must not read from it. A refused entry is skipped and the walk goes on; a missing section does
// nothing.
template <typename Act>
void SectionActions::forEachEntry(const std::string &header, OpenFolder *folder, Act act) {
    if (script_.PosInFile(header) < 0) return;
    for (;;) {
        const std::string entry = script_.GetString();
        if (!Script::IsValidData(entry)) return;
        if (refuseOutsidePath(header, entry, ports_.state._MODE, folder)) continue;
        act(entry);
    }
}

// Fonts.

void SectionActions::Install_Fonts(OpenFolder &package) {
    _LOG(2, "->Install_Fonts");
    bool copied = false;
    forEachEntry("[Fonts]", &package, [&](const std::string &entry) {
        if (!Copy2Fonts(package, entry)) throw InstallError("Erro instalando [Fonts]" + printable(entry));
        copied = true;
    });
    if (copied) ports_.files.fontsChanged(ports_.folders.fonts);
    _LOG(1, "<-Install_Fonts");
}

void SectionActions::Uninstall_Fonts() {
    _LOG(2, "->Uninstall_Fonts");
    bool removed = false;
    forEachEntry("[Fonts]", nullptr, [&](const std::string &entry) {
        const std::string name = entryName(entry);
        if (!DelFont(name)) ports_.state.report.push_back("Operação pendente = Remoção [Fonts] " + printable(name));
        removed = true;
    });
    if (removed) ports_.files.fontsChanged(ports_.folders.fonts);
    _LOG(1, "<-Uninstall_Fonts");
}

// System files.

void SectionActions::Install_System(OpenFolder &package, HostSystem system) {
    _LOG(2, "->Install_System");
    if (system.os >= COSWIN95 && system.os <= COSWIN98SE) throw InstallError("Win9x não suportado");
    bool copied = false;
    forEachEntry("[System32]", &package, [&](const std::string &entry) {
        copied = true;
        if (!Copy2System(package, entry)) throw InstallError("Erro instalando [System32] " + printable(entry));
    });
    if (system.is64) {
        forEachEntry("[system64]", &package, [&](const std::string &entry) {
            copied = true;
            if (!Copy2System64(package, entry)) throw InstallError("Erro instalando [System64]" + printable(entry));
        });
    }
    if (copied) ports_.files.librariesChanged();
    _LOG(1, "<-Install_System");
}

void SectionActions::Uninstall_System(HostSystem system) {
    _LOG(2, "->Uninstall_System");
    bool removed = false;
    forEachEntry("[system32]", nullptr, [&](const std::string &entry) {
        removed = true;
        if (!DelSystem(entryName(entry))) {
            ports_.state.report.push_back("Operação pendente = Remoção [system32]" + printable(entry));
        }
    });
    if (system.is64) {
        forEachEntry("[system64]", nullptr, [&](const std::string &entry) {
            removed = true;
            if (!DelSystem64(entryName(entry))) {
                ports_.state.report.push_back("Operação pendente = Remoção [system64]" + printable(entry));
            }
        });
    }
    if (removed) ports_.files.librariesChanged();
    _LOG(1, "<-Uninstall_System");
}

// Programs.

void SectionActions::Do_Execs(Mode _MODE, OpenFolder &package, HostSystem system) {
    _LOG(2, "->Do_Execs");
    // Windows 95 to 98 SE read the plain name, ME to XP x64 the "XP" one, everything later
    // (and a system not recognised) the "W7" one.
    std::string section = _MODE == Mode::Install ? "[exec" : "[R_exec";
    if (system.os >= COSWINME && system.os <= COSXPPRO64) {
        section += "XP";
    } else if (system.os < COSWIN95 || system.os > COSXPPRO64) {
        section += "W7";
    }
    section += system.is64 ? "64]" : "]";
    if (script_.PosInFile(section) >= 0) {
        for (;;) {
            const std::string message = script_.GetSentence();
            if (!Script::IsValidData(message)) break;
            const bool yes = ask("***ATENÇÂO***\r\n" + message, kYes | kNo);
            const std::string command = script_.GetString();
            if (!Script::IsValidData(command)) break;
            if (!yes || refuseOutsidePath(section, command, _MODE, &package)) continue;
            ports_.view.setBusy(true);
            // The program that runs is the one the entry resolves to beneath the folder; it
            // starts in the package's folder, the run's current one.
            const std::string resolved = package.resolve(hostPath(command));
            const std::string program = resolved.empty() ? join(package.path(), command) : resolved;
            if (Exec(program, "", package.path(), true)) continue;
            const std::string name = hostName(join(package.path(), command), ports_.separator);
            if (_MODE == Mode::Install) throw InstallError("Erro executando " + printable(name));
            ports_.state.report.push_back("Erro executando " + printable(name));
        }
    }
    _LOG(1, "<-Do_Execs");
}

// Links.

void SectionActions::Install_Desktop(OpenFolder &installed) {
    _LOG(2, "->Install_Desktop");
    forEachEntry("[Desktop]", &installed, [&](const std::string &entry) {
        if (!ask("Criar atalho no Desktop para " + entryName(entry) + " ?", kYes | kNo)) return;
        if (!Copy2Desktop(join(installed.path(), entry))) throw InstallError("Erro instalando [Desktop]" + printable(entry));
    });
    _LOG(1, "<-Install_Desktop");
}

void SectionActions::Install_Start(OpenFolder &installed) {
    _LOG(2, "->Install_Start");
    forEachEntry("[Start]", &installed, [&](const std::string &entry) {
        if (!ask("Adicionar " + entryName(entry) + " ao Menu Iniciar ?", kYes | kNo)) return;
        if (!Copy2Start(join(installed.path(), entry))) throw InstallError("Erro instalando [Start]" + printable(entry));
    });
    _LOG(1, "<-Install_Start");
}

void SectionActions::Install_StartUp(OpenFolder &installed) {
    _LOG(2, "->Install_StartUp");
    forEachEntry("[StartUp]", &installed, [&](const std::string &entry) {
        if (!ask("Iniciar Automaticamente " + entryName(entry) + " ?", kYes | kNo)) return;
        if (!Copy2StartUp(join(installed.path(), entry))) throw InstallError("Erro instalando [StartUp]" + printable(entry));
    });
    _LOG(1, "<-Install_StartUp");
}

void SectionActions::Uninstall_Desktop() {
    _LOG(2, "->Uninstall_Desktop");
    forEachEntry("[Desktop]", nullptr, [&](const std::string &entry) {
        const std::string link = linkName(entry);
        if (!DelDesktop(link)) ports_.state.report.push_back("Operação pendente = Remoção [Desktop] " + printable(link));
    });
    _LOG(1, "<-Uninstall_Desktop");
}

void SectionActions::Uninstall_Start() {
    _LOG(2, "->Uninstall_Start");
    forEachEntry("[Start]", nullptr, [&](const std::string &entry) {
        const std::string link = linkName(entry);
        if (!DelStart(link)) ports_.state.report.push_back("Operação pendente = Remoção [Start] " + printable(link));
    });
    DelStart(std::string(".") + ports_.separator);
    _LOG(1, "<-Uninstall_Start");
}

void SectionActions::Uninstall_StartUp() {
    _LOG(2, "->Uninstall_StartUp");
    forEachEntry("[StartUp]", nullptr, [&](const std::string &entry) {
        const std::string link = linkName(entry);
        if (!DelStartUp(link)) ports_.state.report.push_back("Operação pendente = Remoção [StartUp] " + printable(link));
    });
    _LOG(1, "<-Uninstall_StartUp");
}

void SectionActions::Proccess_CleanUp(OpenFolder &CLEANDIR) {
    _LOG(2, "->Proccess_CleanUp");
    forEachEntry("[CleanUp]", &CLEANDIR, [&](const std::string &entry) {
        if (!deleteEntry(CLEANDIR, entry)) {
            throw InstallError("Operação pendente = Remoção [CleanUp]" + printable(CLEANDIR.path() + hostPath(entry)));
        }
    });
    _LOG(1, "<-Proccess_CleanUp");
}

// Destinations.

bool SectionActions::copyEntryInto(const std::string &folder, OpenFolder &SOURCE, const std::string &ENTRY) {
    // Only the last name survives, so "\a\x.dll" and "\b\x.dll" would share one destination and
    // the later copy would replace the earlier. DESTFILE is a member, set before the copy so that
    // the caller can log it even after a failure.
    DESTFILE = folder + ports_.separator + entryName(ENTRY);
    // When the folder cannot be made, the copy is not tried and the result is false.
    return ports_.files.createFolder(folder) && SOURCE.copyFile(hostPath(ENTRY), DESTFILE);
}

bool SectionActions::Copy2Fonts(OpenFolder &SOURCE, const std::string &ENTRY) {
    _LOG(2, "->Copy2Fonts");
    const bool ok = copyEntryInto(ports_.folders.fonts, SOURCE, ENTRY);
    _LOG(1, "<-Copy2Fonts " + DESTFILE);
    return ok;
}

// Takes a bare file name, not a script entry; the fonts folder is put in front. False means the
// deletion was put off.
bool SectionActions::DelFont(const std::string &FILENAME) {
    _LOG(2, "->DelFont");
    const bool result = _DelFile(ports_.folders.fonts + ports_.separator + FILENAME);
    _LOG(1, "<-DelFont " + FILENAME);
    return result;
}

bool SectionActions::Copy2System(OpenFolder &SOURCE, const std::string &ENTRY) {
    _LOG(2, "->Copy2System");
    const bool ok = copyEntryInto(ports_.folders.system, SOURCE, ENTRY);
    _LOG(1, "<-Copy2System " + DESTFILE);
    return ok;
}

bool SectionActions::DelSystem(const std::string &FILENAME) {
    _LOG(2, "->DelSystem");
    const bool result = _DelFile(ports_.folders.system + ports_.separator + FILENAME);
    _LOG(1, "<-DelSystem " + FILENAME);
    return result;
}

bool SectionActions::Copy2System64(OpenFolder &SOURCE, const std::string &ENTRY) {
    _LOG(2, "->Copy2System64");
    const bool ok = copyEntryInto(ports_.folders.system64, SOURCE, ENTRY);
    _LOG(1, "<-Copy2System64 " + DESTFILE);
    return ok;
}

bool SectionActions::DelSystem64(const std::string &FILENAME) {
    _LOG(2, "->DelSystem64");
    const bool result = _DelFile(ports_.folders.system64 + ports_.separator + FILENAME);
    _LOG(1, "<-DelSystem64 " + FILENAME);
    return result;
}

// Here FILENAME is the full path of the installed program the link leads to, whereas DelDesktop
// takes the link's own name.
bool SectionActions::Copy2Desktop(const std::string &FILENAME) {
    _LOG(2, "->Copy2Desktop");
    DESTFILE = ports_.links.createLink(ports_.folders.desktop, linkName(hostName(FILENAME, ports_.separator)), FILENAME);
    _LOG(1, "<-Copy2Desktop " + DESTFILE);
    // createLink returns an empty path on failure, so the path serves as both log text and result.
    return !DESTFILE.empty();
}

bool SectionActions::DelDesktop(const std::string &FILENAME) {
    _LOG(2, "->DelDesktop");
    const bool result = _DelFile(ports_.folders.desktop + ports_.separator + FILENAME);
    _LOG(1, "<-DelDesktop " + FILENAME);
    return result;
}

bool SectionActions::Copy2StartUp(const std::string &FILENAME) {
    _LOG(2, "->Copy2StartUp");
    DESTFILE = ports_.links.createLink(ports_.folders.startup, linkName(hostName(FILENAME, ports_.separator)), FILENAME);
    _LOG(1, "<-Copy2StartUp " + DESTFILE);
    return !DESTFILE.empty();
}

bool SectionActions::DelStartUp(const std::string &FILENAME) {
    _LOG(2, "->DelStartUp");
    const bool result = _DelFile(ports_.folders.startup + ports_.separator + FILENAME);
    _LOG(1, "<-DelStartUp " + FILENAME);
    return result;
}

bool SectionActions::Copy2Start(const std::string &FILENAME) {
    _LOG(2, "->Copy2Start");
    // PACOTE must be set before this runs, and to the same name again at removal: DelStart builds
    // the same folder from it.
    DESTFILE = ports_.links.createLink(ports_.folders.commonPrograms + ports_.separator + ports_.state.PACOTE,
                                          linkName(hostName(FILENAME, ports_.separator)), FILENAME);
    _LOG(1, "<-Copy2Start " + DESTFILE);
    return !DESTFILE.empty();
}

bool SectionActions::DelStart(const std::string &FILENAME) {
    _LOG(2, "->DelStart");
    const std::string folder = ports_.folders.commonPrograms + ports_.separator + ports_.state.PACOTE;
    // "./" (with the host's separator) stands for the folder itself; any other name is a link
    // inside it.
    const bool result = FILENAME == std::string(".") + ports_.separator ? ports_.files.removeEmptyFolder(folder)
                                                                             : _DelFile(folder + ports_.separator + FILENAME);
    _LOG(1, "<-DelStart " + FILENAME);
    return result;
}

// Files.

std::unique_ptr<OpenFolder> SectionActions::CopyFiles(OpenFolder &FROMFOLDER, const std::string &TOFOLDER) {
    _LOG(1, "->CopyFiles");
    // Like the platform's copy, an interactive run asks before replacing a file; unattended,
    // and after "Sim para todos", files are replaced without a question.
    bool YESTOALL = false;
    auto existing = [&](const std::string &path) {
        if (unattended_ || YESTOALL) return Existing::Replace;
        ports_.state.RESPONSE = ports_.questions.ask("O arquivo \"" + printable(path) + "\" já existe. Substituir ?",
                                                     kYes | kYesToAll | kNo | kCancel);
        switch (ports_.state.RESPONSE) {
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
    FolderCopy copy = FROMFOLDER.copyInto(TOFOLDER, existing);
    if (!copy.outside.empty()) {
        std::string entry = copy.outside;
        std::replace(entry.begin(), entry.end(), ports_.separator, '\\');
        throw InstallError("Copia cancelada\r\nCaminho fora do pacote recusado " + printable(entry));
    }
    if (!copy.refused.empty()) {
        throw InstallError("Copia cancelada\r\nA pasta \"" + printable(copy.refused) +
                           "\" pode ser alterada por outros usuários");
    }
    if (!copy.notCopied.empty()) {
        std::string names;
        for (const std::string &name : copy.notCopied) names += "\r\nNão copiado: " + printable(name);
        throw InstallError("Copia cancelada" + names);
    }
    if (!copy.copied) throw InstallError("Copia cancelada");
    _LOG(1, "<-CopyFiles " + TOFOLDER);
    return std::move(copy.folder);
}

// The counterpart of _DelFile for an entry beneath an opened folder: the check and the deletion go
// through that folder, so links cannot lead them out of it. Only the postponed deletion uses the
// full path.
bool SectionActions::deleteEntry(OpenFolder &folder, const std::string &entry) {
    _LOG(2, "->_DelFile");
    const std::string path = join(folder.path(), entry);
    bool result = true;
    if (folder.fileExists(hostPath(entry))) result = folder.deleteFile(hostPath(entry));
    if (!result) DelFileLater(path);
    _LOG(1, "<-_DelFile " + path);
    return result;
}

// A file that is not there counts as deleted. False means that it could not go now and has been
// put off, so callers need only report it.
bool SectionActions::_DelFile(const std::string &_FILE) {
    _LOG(2, "->_DelFile");
    bool result = true;
    if (ports_.files.fileExists(_FILE)) result = ports_.files.deleteFile(_FILE);
    if (!result) DelFileLater(_FILE);
    _LOG(1, "<-_DelFile " + _FILE);
    return result;
}

// Two steps belong together: the platform queues the deletion itself, and the pending operation is
// recorded under the package's name.
void SectionActions::DelFileLater(const std::string &FILENAME) {
    _LOG(2, "->DelFileLater");
    ports_.files.deleteAtRestart(FILENAME);
    ports_.pending.RegPendingOperation(ports_.state.PACOTE, FILENAME);
    _LOG(1, "<-DelFileLater " + FILENAME);
}

bool SectionActions::__DelDir(const std::string &_DIR) {
    _LOG(2, "->__DelDir");
    const bool result = ports_.files.deleteFolder(_DIR);
    _LOG(1, "<-__DelDir " + _DIR);
    return result;
}

// Used when a folder could not be deleted whole: clears what it can now and queues the rest,
// working from the files up to the folder itself.
void SectionActions::DelDirLater(const std::string &_DIR, bool _DELFILES) {
    _LOG(2, "->DelDirLater");
    std::string folder = trimmed(_DIR);
    if (folder.empty() || folder.back() != ports_.separator) folder += ports_.separator;
    // The trailing separator marks the record as a folder.
    ports_.pending.RegPendingOperation(ports_.state.PACOTE, folder);
    // The separator was wanted only for the record; the file calls below get the path without it.
    folder.pop_back();
    if (_DELFILES) {
        for (const std::string &file : ports_.files.filesUnder(folder)) _DelFile(file);
    }
    const std::vector<std::string> subfolders = ports_.files.foldersUnder(folder);
    // foldersUnder lists a folder before those inside it, so walking backwards takes the inner
    // ones first: a, a/b, a/b/c is handled as a/b/c, a/b, a. Those that fail are queued in that
    // order too, since a queued folder goes only once empty.
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
        if (!__DelDir(*it)) ports_.files.deleteAtRestart(*it);
    }
    ports_.files.deleteAtRestart(folder);
    _LOG(1, "<-DelDirLater " + folder);
}

// A missing folder counts as deleted; false means that DelDirLater has taken over.
bool SectionActions::_DelDir(const std::string &_DIR, bool _DELFILES) {
    _LOG(2, "->_DelDir");
    bool result = true;
    if (ports_.files.folderExists(_DIR)) {
        result = __DelDir(_DIR);
        if (!result) DelDirLater(_DIR, _DELFILES);
    }
    _LOG(1, "<-_DelDir " + _DIR);
    return result;
}

bool SectionActions::DelDir(const std::string &_DIR) {
    _LOG(2, "->DelDir");
    const bool result = _DelDir(_DIR, true);
    if (!result) ports_.state.report.push_back("Operação pendente = Remoção " + printable(_DIR));
    _LOG(1, "<-DelDir " + _DIR);
    return result;
}

bool SectionActions::Exec(const std::string &EXECUTEFILE, const std::string &PARAMSTRING, const std::string &STARTINSTRING,
                     bool WAIT_RESULT, bool elevated, const std::vector<std::string> &moreArguments) {
    _LOG(2, "->Exec");
    // PARAMSTRING goes in as a single argument, not split at spaces, ahead of moreArguments.
    std::vector<std::string> arguments{PARAMSTRING};
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    const auto process = ports_.programs.start(EXECUTEFILE, arguments,
                                                   STARTINSTRING, elevated);
    // Without WAIT_RESULT, true says only that the start was accepted.
    bool result = process.has_value();
    if (result) {
        ports_.clock.sleep(desktop::Milliseconds(100));
        // The wait can still turn the result false, when the elevation is declined after the start
        // had returned a handle.
        if (WAIT_RESULT) result = ports_.programs.wait(*process);
    }
    _LOG(1, "<-Exec " + EXECUTEFILE);
    return result;
}

}  // namespace installer
