// The unattended run: no window; messages, the uninstall report and every question with
// the answer given for it go to standard output, and every question takes its default.
#pragma once

#include <cstdio>

#include "platform/questions.h"
#include "run_view.h"

namespace installer {

class ConsoleView final : public RunView {
public:
    explicit ConsoleView(std::FILE *out) : out_(out) {}

    void showProgress(int, const std::string &) override {}
    void showSystem(const std::string &) override {}
    void setBusy(bool) override {}
    void showMessage(const std::string &text) override;
    std::string chooseFolder(const std::string &) override { return {}; }
    void showReport(const std::vector<std::string> &lines) override;

private:
    std::FILE *out_;
};

// Every question of the installer has Yes for its default.
class DefaultAnswers final : public Questions {
public:
    explicit DefaultAnswers(std::FILE *out) : out_(out) {}
    int ask(const std::string &message, unsigned buttons) override;

private:
    std::FILE *out_;
};

}  // namespace installer
