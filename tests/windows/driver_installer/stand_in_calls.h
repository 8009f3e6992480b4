// The stand-in tools' side of the Windows driver installer tests: a folder the stand-ins
// record to and take their exit codes from (VARASET_STAND_IN), and its records read back.
#pragma once

#include <string>
#include <vector>

namespace varaset::test {

struct ToolCall {
    std::string tool;    // the stand-in's own path
    std::string line;    // its command line as it got it
    std::string folder;  // its working folder
    std::vector<std::string> arguments;  // as CommandLineToArgvW reads the line
};

// A fresh folder under the test's temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string &name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &entry) const { return path_ + "\\" + entry; }

private:
    std::string path_;
};

// The stand-ins' folder, named in this process's environment (and so in its children's).
class StandInRecord {
public:
    StandInRecord();
    // The exit code the stand-in called `toolName` ("pnputil.exe") ends with from now on.
    void setExitCode(const std::string &toolName, int code) const;
    std::vector<ToolCall> calls() const;
    void clear() const;

private:
    ScratchFolder folder_;
};

// The program beside this test program, and the stand-in there.
std::string besideThisProgram(const std::string &name);
bool copyFile(const std::string &from, const std::string &to);
bool makeFolder(const std::string &path);
bool writeFile(const std::string &path, const std::string &content);

}  // namespace varaset::test
