// The installer's engine: the actions of the script's sections, both ways, and the run
// from the first tick to the last message. It reaches the host only through the
// platform's interfaces, the questions, the run's view and the clock.
#pragma once

#include <string>
#include <vector>

#include "clock.h"
#include "platform/platform.h"
#include "platform/questions.h"
#include "run_state.h"
#include "run_view.h"
#include "u_compiler.h"
#include "uninstall_registry.h"

namespace installer {

inline constexpr const char *VERSION = "V2.5";
inline constexpr const char *F_TITLE = "Instalação VORN V2.5";

struct RunOptions {
    std::vector<std::string> arguments;      // the command line's arguments (the installed folder)
    std::vector<std::string> copyArguments;  // options the removal's copy is started with as well
    std::string baseFolder;                  // the base folder to propose, empty for the default
    bool unattended = false;                 // no one at the screen: a removal's primary waits for its copy
    std::string copyFolder;                  // given to a removal's copy: the private folder it runs from
};

class Installer {
public:
    Installer(Platform &platform, Questions &questions, RunView &view, desktop::Clock &clock, RunOptions options);

    // The first tick's work: detects the system, runs Des_Install; the exit code, 0 when
    // the run did what it was asked to, 1 when it failed or stopped short.
    int Timer1Timer();

    // Run flow.
    void Des_Install();
    bool Instala();
    void Install();
    void Uninstall();
    void CheckEnv();
    std::string Select_Inst_Dir();
    void SetBG(int POS);
    int TASK_EXIST(const std::string &NAME);

    // Section actions.
    void Install_Fonts();
    void Uninstall_Fonts();
    void Install_System();
    void Uninstall_System();
    void Do_Execs(Mode _MODE);
    void Install_Desktop();
    void Uninstall_Desktop();
    void Install_Start();
    void Uninstall_Start();
    void Install_StartUp();
    void Uninstall_StartUp();
    void Proccess_CleanUp(const std::string &CLEANDIR);

    // Destination routines.
    // The copies take the script's ENTRY beneath the folder SOURCE.
    bool Copy2Fonts(const std::string &SOURCE, const std::string &ENTRY);
    bool DelFont(const std::string &FILENAME);
    bool Copy2System(const std::string &SOURCE, const std::string &ENTRY);
    bool DelSystem(const std::string &FILENAME);
    bool Copy2System64(const std::string &SOURCE, const std::string &ENTRY);
    bool DelSystem64(const std::string &FILENAME);
    bool Copy2Desktop(const std::string &FILENAME);
    bool DelDesktop(const std::string &FILENAME);
    bool Copy2StartUp(const std::string &FILENAME);
    bool DelStartUp(const std::string &FILENAME);
    bool Copy2Start(const std::string &FILENAME);
    bool DelStart(const std::string &FILENAME);

    // File routines.
    void CopyFiles(const std::string &FROMFOLDER, const std::string &TOFOLDER);
    bool _DelFile(const std::string &_FILE);
    void DelFileLater(const std::string &FILENAME);
    bool __DelDir(const std::string &_DIR);
    void DelDirLater(const std::string &_DIR, bool _DELFILES);
    bool _DelDir(const std::string &_DIR, bool _DELFILES);
    bool DelDir(const std::string &_DIR);
    // Starts a program elevated (unless `elevated` is false), waiting for its end when asked.
    bool Exec(const std::string &EXECUTEFILE, const std::string &PARAMSTRING, const std::string &STARTINSTRING,
              bool WAIT_RESULT, bool elevated = true, const std::vector<std::string> &moreArguments = {});

    RunState &state() { return state_; }
    Script &script() { return script_; }
    std::string SOURCEDIR;
    std::string TARGETDIR;
    int OS = -1;
    bool IS64 = false;
    bool YESTOALL = false;
    std::string DESTFILE;

private:
    // True when the entry has a ".." component or does not begin with a backslash.
    bool leavesItsFolder(const std::string &scriptEntry) const;
    // Refuses an entry that leaves its folder, by its text or, beneath `folder` (when not
    // empty), through a link: an InstallError when installing, a report line when
    // removing (true, the entry is skipped).
    bool refuseOutsidePath(const std::string &header, const std::string &entry, Mode mode, const std::string &folder);
    std::string join(const std::string &folder, const std::string &scriptEntry) const;
    // The last name of a script entry (after its last backslash) and of a host path (after
    // its last separator: a host name may hold a backslash).
    std::string entryName(const std::string &scriptEntry) const;
    std::string hostName(const std::string &path) const;
    bool copyEntryInto(const std::string &folder, const std::string &SOURCE, const std::string &ENTRY);
    // _DelFile for a script entry, resolved beneath its folder.
    bool deleteEntry(const std::string &folder, const std::string &entry);
    std::string parentFolder(const std::string &path) const;
    std::string linkName(const std::string &entry) const;
    bool ask(const std::string &message, unsigned buttons);
    // Reads the list under `header`, calling `act` on each entry.
    template <typename Act>
    void forEachEntry(const std::string &header, const std::string &folder, Act act);
    [[noreturn]] void endProgram(bool failed);
    void saveReport();
    // Unattended, the primary copy runs the secondary to its end and ends with its status.
    [[noreturn]] void waitForCopy(const std::string &copy, const std::string &installed,
                                  const std::vector<std::string> &copyArguments);
    // Stops an installation whose package folder would be copied into itself.
    void refuseCopyIntoItself(const std::string &TARGETBASEDIR);

    Platform &platform_;
    Questions &questions_;
    RunView &view_;
    desktop::Clock &clock_;
    RunOptions options_;
    RunState state_;
    Script script_;
    UninstallRegistration registration_;
    std::string modeWord_;
    std::string currentFolder_;
    bool failed_ = false;
};

}  // namespace installer
