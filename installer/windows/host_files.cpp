/*
 * Reads, appends to and replaces files by name, and supplies the local time. Reading and appending
 * first open the name without following a link and then check the opened handle, so the checks
 * hold for the very file that is used. Failures come back as values: nullopt, false, or -1 with
 * errno set.
 */
#include "host_files.h"

#include <windows.h>

#include <cerrno>

#include "windows/safe_files.h"
#include "windows/wide_text.h"

namespace installer {

namespace {

// Empty text succeeds without a call; a write that stored fewer bytes than asked counts as failed.
bool writeAll(HANDLE file, const std::string &text) {
    DWORD written = 0;
    return text.empty() ||
           (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size());
}

}  // namespace

std::optional<std::string> readRegularFile(const std::string &path) {
    // Its type is told on a handle that reads nothing: a pipe or a device opened for
    // reading may block or act.
    const win::Handle file(CreateFileW(win::wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
    const std::optional<win::Attributes> attributes = win::attributesOf(file.get());
    if (!attributes || attributes->folder() || attributes->reparsePoint()) return std::nullopt;
    // Opens the same file again through its handle, not its name, so a file put under that name
    // meanwhile is not read.
    const win::Handle reading(ReOpenFile(file.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
    if (!reading) return std::nullopt;
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(reading.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
        // A successful read of 0 bytes is the end of the file. An empty file therefore gives an
        // empty string, while an error midway gives nullopt and drops the part already read.
        if (got == 0) return content;
        content.append(buffer, got);
    }
}

// Returns the file's size after the write, from which a caller can tell whether the log has passed
// its limit.
long long appendToLog(const std::string &path, const std::string &header, const std::string &entry) {
    const std::wstring name = win::wide(path);
    // The name itself, never what a link planted there points to.
    bool created = false;
    // With append access and no general write access, each write lands at the current end, even
    // when another process has added lines since.
    win::Handle file(CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // Opening and creating are separate steps so that `created` tells whether the header is
        // due. CREATE_NEW fails if the name has appeared in the meantime.
        file = win::Handle(CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        created = static_cast<bool>(file);
    }
    if (!file) {
        errno = EACCES;
        return -1;
    }
    const std::optional<win::Attributes> attributes = win::attributesOf(file.get());
    // A second name of another file (a hard link) would append to that file.
    if (!attributes || attributes->folder() || attributes->reparsePoint() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        win::nameCount(file.get()) != 1) {
        errno = EPERM;
        return -1;
    }
    LARGE_INTEGER size{};
    // Header and first entry go out in one write, so no other writer's line can fall between them.
    if (!writeAll(file.get(), created ? header + entry : entry) || !GetFileSizeEx(file.get(), &size)) {
        errno = EIO;
        return -1;
    }
    return size.QuadPart;
}

std::optional<std::string> readLog(const std::string &path) { return readRegularFile(path); }

bool replaceLog(const std::string &path, const std::string &text) { return win::replaceFile(win::wide(path), text); }

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's structure and not a shared buffer, so threads do not disturb each other;
    // Microsoft's version takes the result first.
    localtime_s(&local, &now);
    return local;
}

}  // namespace installer
