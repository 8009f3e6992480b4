// The installer's run, from the first tick to the last message: the mode, the removal's
// self-copy, the check for an installed version, the folder choice, and the sections in
// their order, carried out by the section actions on the folders the run opened once. It
// reaches the host only through the platform's interfaces, the questions, the run's view
// and the clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "platform/platform.h"
#include "platform/questions.h"
#include "run_state.h"
#include "run_view.h"
#include "section_actions.h"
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
    // Unattended, the primary runs the copy to its end and ends with its status, where the
    // system deletes the file of a running program (Linux). Where it does not (Windows),
    // the copy waits for the primary to end, as in a windowed run.
    bool primaryWaitsForCopy = true;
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

    // One step on its own, for a caller that drives the steps itself: each opens the folder
    // it works beneath (SOURCEDIR, TARGETDIR or the one given) for that step alone. The run
    // opens them once and calls the actions.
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
    bool DelFont(const std::string &FILENAME);
    bool DelSystem(const std::string &FILENAME);
    bool DelSystem64(const std::string &FILENAME);
    bool DelDesktop(const std::string &FILENAME);
    bool DelStartUp(const std::string &FILENAME);
    bool DelStart(const std::string &FILENAME);
    void CopyFiles(const std::string &FROMFOLDER, const std::string &TOFOLDER);
    bool DelDir(const std::string &_DIR);
    bool Exec(const std::string &EXECUTEFILE, const std::string &PARAMSTRING, const std::string &STARTINSTRING,
              bool WAIT_RESULT, bool elevated = true, const std::vector<std::string> &moreArguments = {});

    RunState &state() { return state_; }
    Script &script() { return script_; }
    std::string SOURCEDIR;
    std::string TARGETDIR;
    int OS = -1;
    bool IS64 = false;

private:
    HostSystem system() const { return {OS, IS64}; }
    std::unique_ptr<OpenFolder> openFolder(const std::string &path) { return platform_.files.openFolder(path); }
    [[noreturn]] void endProgram(bool failed);
    void saveReport();
    // Unattended, the primary copy runs the secondary to its end and ends with its status.
    [[noreturn]] void waitForCopy(const std::string &copy, const std::string &installed,
                                  const std::vector<std::string> &copyArguments);
    // Stops an installation whose package folder would be copied into itself.
    void refuseCopyIntoItself(const std::string &TARGETBASEDIR);
    // Ends the run when `folder`, or one above it, could be changed by another user.
    void refuseChangeable(const std::string &folder);

    Platform &platform_;
    Questions &questions_;
    RunView &view_;
    desktop::Clock &clock_;
    RunOptions options_;
    RunState state_;
    Script script_;
    UninstallRegistration registration_;
    SectionActions actions_;
    // The package's folder (the installed one, for a removal), opened once at the start.
    std::unique_ptr<OpenFolder> package_;
    std::string modeWord_;
    bool failed_ = false;
};

}  // namespace installer
