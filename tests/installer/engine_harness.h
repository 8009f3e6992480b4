// The installer's engine in the test's own process, on the real Linux platform inside a
// staging root, with a clock moved by hand. The program file the engine believes it runs
// from is the test's choice.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "files_of_program_at.h"
#include "linux/linux_platform.h"
#include "manual_clock.h"
#include "run_view.h"
#include "staging.h"
#include "u_install.h"

namespace installer::test {

// The real programs, but this program's own path is the one given.
class ProgramAt final : public Programs {
public:
    ProgramAt(Programs &real, std::string own) : real_(real), own_(std::move(own)) {}
    std::optional<long> start(const std::string &program, const std::vector<std::string> &arguments,
                              const std::string &workFolder, bool elevated) override {
        return real_.start(program, arguments, workFolder, elevated);
    }
    bool wait(long handle) override { return real_.wait(handle); }
    std::optional<int> exitCode(long handle) override { return real_.exitCode(handle); }
    std::vector<std::string> runningPrograms() override { return real_.runningPrograms(); }
    std::string ownProgramPath() override { return own_; }

private:
    Programs &real_;
    std::string own_;
};

// What the run showed, in order.
class RecordingView final : public RunView {
public:
    void showProgress(int percent, const std::string &text) override {
        progress.push_back(percent);
        title = text;
    }
    void showSystem(const std::string &text) override { system = text; }
    void setBusy(bool) override {}
    void showMessage(const std::string &text) override { messages.push_back(text); }
    std::string chooseFolder(const std::string &) override { return {}; }
    void showReport(const std::vector<std::string> &lines) override { report = lines; }

    std::vector<int> progress;
    std::string title;
    std::string system;
    std::vector<std::string> messages;
    std::vector<std::string> report;
};

// Answers from a list (Yes once it is used up), keeping the questions.
class ListedAnswers final : public Questions {
public:
    int ask(const std::string &message, unsigned) override {
        asked.push_back(message);
        if (answers.empty()) return kAnswerYes;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<int> answers;
    std::vector<std::string> asked;
};

inline FolderInputs stagedInputs(const Stage &stage) {
    FolderInputs inputs;
    inputs.asRoot = true;
    inputs.home = stage.home;
    inputs.root = stage.root;
    return inputs;
}

// The platform of a staging root, with the engine's own program at `ownProgram`.
struct StagedPlatform {
    StagedPlatform(const Stage &stage, const std::string &ownProgram)
        : host(stagedInputs(stage)), programs(host.platform().programs, ownProgram), files(host.platform().files),
          platform{host.platform().registry, files, host.platform().links, programs,
                   host.platform().system,   host.platform().folders, '/', "install",
                   host.platform().selfCopyFolder} {}

    LinuxPlatform host;
    ProgramAt programs;
    FilesOfProgramAt files;
    Platform platform;
};

}  // namespace installer::test
