#include "stand_in_calls.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace varaset::test {

namespace {

// With length -1 the count includes the terminating zero, which the resize drops: "LPT1:" gives 6
// and ends as 5 characters.
std::wstring wide(const std::string &utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), n);
    text.resize(static_cast<std::size_t>(n - 1));
    return text;
}

std::string utf8(const std::wstring &text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), n, nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(n - 1));
    return bytes;
}

// Works from the inside out, because RemoveDirectoryW removes only empty folders. A path that does
// not exist is left as it is.
void removeTree(const std::wstring &path) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                removeTree(child);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string &name) {
    wchar_t temporary[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temporary);
    static int counter = 0;
    path_ = utf8(temporary) + "varaset-" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    // Process ids are reused, so an earlier run that was cut short may have left a folder of this
    // name.
    removeTree(wide(path_));
    CreateDirectoryW(wide(path_).c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { removeTree(wide(path_)); }

StandInRecord::StandInRecord() : folder_("stand-in") {
    SetEnvironmentVariableW(L"VARASET_STAND_IN", wide(folder_.path()).c_str());
}

void StandInRecord::setExitCode(const std::string &toolName, int code) const {
    writeFile(folder_ / (toolName + ".exit"), std::to_string(code));
}

// The exit files stay, so codes already set still apply.
void StandInRecord::clear() const { DeleteFileW(wide(folder_ / "calls.txt").c_str()); }

// Without calls.txt no line is read and the list is empty. A block counts only once its "end" line
// is reached.
std::vector<ToolCall> StandInRecord::calls() const {
    std::vector<ToolCall> calls;
    std::ifstream in(std::filesystem::path(wide(folder_ / "calls.txt")), std::ios::binary);
    std::string line;
    ToolCall call;
    while (std::getline(in, line)) {
        const auto value = [&](const char *key) { return line.substr(std::string(key).size()); };
        if (line.rfind("tool=", 0) == 0) call.tool = value("tool=");
        else if (line.rfind("line=", 0) == 0) call.line = value("line=");
        else if (line.rfind("folder=", 0) == 0) call.folder = value("folder=");
        else if (line.rfind("arg=", 0) == 0) call.arguments.push_back(value("arg="));
        else if (line == "end") {
            calls.push_back(call);
            // Without this reset the next call would also carry this one's arguments.
            call = {};
        }
    }
    return calls;
}

std::string besideThisProgram(const std::string &name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self(path);
    return utf8(self.substr(0, self.find_last_of(L'\\') + 1)) + name;
}

bool copyFile(const std::string &from, const std::string &to) {
    // FALSE lets the copy replace an existing file.
    return CopyFileW(wide(from).c_str(), wide(to).c_str(), FALSE) != FALSE;
}

bool makeFolder(const std::string &path) { return CreateDirectoryW(wide(path).c_str(), nullptr) != FALSE; }

bool writeFile(const std::string &path, const std::string &content) {
    std::ofstream out(std::filesystem::path(wide(path)), std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

}  // namespace varaset::test
