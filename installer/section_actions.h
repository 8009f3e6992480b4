// The actions of the script's sections, both ways, and the file routines every step uses.
// They work beneath the folders the run opened for them and reach the host only through
// the ports they are given; the run calls them, they know nothing of the run.
#pragma once

#include <string>
#include <vector>

#include "clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/links.h"
#include "platform/programs.h"
#include "platform/questions.h"
#include "run_state.h"
#include "run_view.h"
#include "u_compiler.h"
#include "u_io.h"
#include "uninstall_registry.h"

namespace installer {

// What the actions reach: the host's files, links and programs with its folders, the
// questions, the busy pointer, the clock, the run's state (the mode, the package's name,
// the last answer and the report's lines) and the uninstall entry that records the
// deletions put off.
struct ActionPorts {
    Files &files;
    Links &links;
    Programs &programs;
    const InstallFolders &folders;
    char separator;  // between the names of a path
    Questions &questions;
    RunView &view;  // only its busy pointer, while a program runs
    desktop::Clock &clock;
    RunState &state;
    UninstallRegistration &pending;
};

// The Windows version code and the word size the program and system-file sections go by.
struct HostSystem {
    int os = COSUNKNOWN;
    bool is64 = false;
};

class SectionActions {
public:
    // Unattended, the copy replaces existing files without a question.
    SectionActions(ActionPorts ports, Script &script, bool unattended);

    // Sections. An installing one takes the folder its entries are resolved beneath: the
    // package's for the files it copies and the programs it runs, the installed one for the
    // links and the clean-up.
    void Install_Fonts(OpenFolder &package);
    void Uninstall_Fonts();
    void Install_System(OpenFolder &package, HostSystem system);
    void Uninstall_System(HostSystem system);
    void Do_Execs(Mode _MODE, OpenFolder &package, HostSystem system);
    void Install_Desktop(OpenFolder &installed);
    void Uninstall_Desktop();
    void Install_Start(OpenFolder &installed);
    void Uninstall_Start();
    void Install_StartUp(OpenFolder &installed);
    void Uninstall_StartUp();
    void Proccess_CleanUp(OpenFolder &CLEANDIR);

    // The removal of one name from a destination folder.
    bool DelFont(const std::string &FILENAME);
    bool DelSystem(const std::string &FILENAME);
    bool DelSystem64(const std::string &FILENAME);
    bool DelDesktop(const std::string &FILENAME);
    bool DelStartUp(const std::string &FILENAME);
    bool DelStart(const std::string &FILENAME);

    // File routines.
    // The copy opened, when the platform opened it as it made it; null otherwise.
    std::unique_ptr<OpenFolder> CopyFiles(OpenFolder &FROMFOLDER, const std::string &TOFOLDER);
    bool _DelFile(const std::string &_FILE);
    bool _DelDir(const std::string &_DIR, bool _DELFILES);
    bool DelDir(const std::string &_DIR);
    // Starts a program elevated (unless `elevated` is false), waiting for its end when asked.
    bool Exec(const std::string &EXECUTEFILE, const std::string &PARAMSTRING, const std::string &STARTINSTRING,
              bool WAIT_RESULT, bool elevated = true, const std::vector<std::string> &moreArguments = {});

private:
    // True when the entry has a ".." component or does not begin with a backslash.
    bool leavesItsFolder(const std::string &scriptEntry) const;
    // Refuses an entry that leaves its folder, by its text or, beneath `folder` (when
    // given), through a link: an InstallError when installing, a report line when removing
    // (true, the entry is skipped).
    bool refuseOutsidePath(const std::string &header, const std::string &entry, Mode mode, OpenFolder *folder);
    std::string join(const std::string &folder, const std::string &scriptEntry) const;
    // The last name of a script entry, after its last backslash.
    std::string entryName(const std::string &scriptEntry) const;
    std::string linkName(const std::string &entry) const;
    bool ask(const std::string &message, unsigned buttons);
    // Reads the list under `header`, calling `act` on each entry; `folder`, when given, is
    // the one its entries must stay beneath.
    template <typename Act>
    void forEachEntry(const std::string &header, OpenFolder *folder, Act act);

    // Destinations: the copies take the script's ENTRY beneath the folder SOURCE, the links
    // the installed program's path.
    bool copyEntryInto(const std::string &folder, OpenFolder &SOURCE, const std::string &ENTRY);
    bool Copy2Fonts(OpenFolder &SOURCE, const std::string &ENTRY);
    bool Copy2System(OpenFolder &SOURCE, const std::string &ENTRY);
    bool Copy2System64(OpenFolder &SOURCE, const std::string &ENTRY);
    bool Copy2Desktop(const std::string &FILENAME);
    bool Copy2StartUp(const std::string &FILENAME);
    bool Copy2Start(const std::string &FILENAME);

    // _DelFile for a script entry, resolved beneath its folder.
    bool deleteEntry(OpenFolder &folder, const std::string &entry);
    void DelFileLater(const std::string &FILENAME);
    bool __DelDir(const std::string &_DIR);
    void DelDirLater(const std::string &_DIR, bool _DELFILES);

    ActionPorts ports_;
    Script &script_;
    bool unattended_;
    // The destination path a routine last computed; nothing reads it back.
    std::string DESTFILE;
};

}  // namespace installer
