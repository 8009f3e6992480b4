// The real files of the platform, but the folder of the engine's own program (a file the
// test or fuzz target chose, not the running program) is opened as the package's without
// the check that it holds the running program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace installer::test {

// Decorates another `Files`: calls go straight to the wrapped object and its results come back
// unchanged, so a test works on whatever that object works on. The exception is
// `openProgramFolder`, which is turned into a plain `openFolder` on the program's parent folder,
// so the wrapped object's own `openProgramFolder` is never reached. No state is kept between
// calls.
class FilesOfProgramAt final : public Files {
public:
    explicit FilesOfProgramAt(Files &real) : real_(real) {}
    bool fileExists(const std::string &path) override { return real_.fileExists(path); }
    bool folderExists(const std::string &path) override { return real_.folderExists(path); }
    bool createFolder(const std::string &path) override { return real_.createFolder(path); }
    std::string createPrivateFolder(const std::string &parent) override { return real_.createPrivateFolder(parent); }
    bool copyFile(const std::string &from, const std::string &to) override { return real_.copyFile(from, to); }
    std::unique_ptr<OpenFolder> openFolder(const std::string &path) override { return real_.openFolder(path); }
    std::unique_ptr<OpenFolder> openProgramFolder(const std::string &programPath) override {
        // Cuts at the last slash: "/pkg/Driver/install" opens "/pkg/Driver". The path needs a
        // folder before that slash, since "/install" leaves an empty string, and a bare "install"
        // is passed whole because `substr` takes `npos` as the full length.
        return real_.openFolder(programPath.substr(0, programPath.find_last_of('/')));
    }
    std::string folderOthersCanChange(const std::string &path) override { return real_.folderOthersCanChange(path); }
    bool deleteFile(const std::string &path) override { return real_.deleteFile(path); }
    bool deleteFolder(const std::string &path) override { return real_.deleteFolder(path); }
    bool removeEmptyFolder(const std::string &path) override { return real_.removeEmptyFolder(path); }
    std::vector<std::string> filesUnder(const std::string &folder) override { return real_.filesUnder(folder); }
    std::vector<std::string> foldersUnder(const std::string &folder) override { return real_.foldersUnder(folder); }
    // Neither suppressed nor recorded here, like the two change notices below: a test that reaches
    // them gets the wrapped object's real effect.
    void deleteAtRestart(const std::string &path) override { real_.deleteAtRestart(path); }
    void fontsChanged(const std::string &fontsFolder) override { real_.fontsChanged(fontsFolder); }
    void librariesChanged() override { real_.librariesChanged(); }
    bool writeText(const std::string &path, const std::string &text) override { return real_.writeText(path, text); }
    std::string canonical(const std::string &path) override { return real_.canonical(path); }

private:
    // Borrowed, not owned: the wrapped object must outlive this one.
    Files &real_;
};

}  // namespace installer::test
