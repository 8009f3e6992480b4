// The log file on Windows: %TEMP%\kvexLog.log, held open between lines and guarded
// against what others can put in a shared temporary folder.
#include <windows.h>

#include <string>

#include "device/os_backend.h"
#include "ostrel.h"

namespace ostrel {

namespace {

// The file held open between lines, and which file it is.
struct HeldFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
};
HeldFile held;

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(fd)); }

void release() {
    if (held.handle != INVALID_HANDLE_VALUE) CloseHandle(held.handle);
    held = {};
}

std::wstring logPath() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) return {};
    const std::string name(kLogFileName);
    return std::wstring(folder, n) + std::wstring(name.begin(), name.end());
}

// A plain file on a disk: no folder, no link or junction, no device or pipe, and no file
// with a second name (a hard link made at the log's name writes into someone's file).
bool isPlainFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION &info) {
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) return false;
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0 &&
           info.nNumberOfLinks == 1;
}

// The temporary folder may be shared: the path must still name the held file itself, a
// plain file and not a link put in its place.
bool pathNamesHeldFile(const std::wstring &path, off_t &size) {
    if (held.handle == INVALID_HANDLE_VALUE) return false;
    HANDLE probe = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool same = isPlainFile(probe, info) && info.dwVolumeSerialNumber == held.volume &&
                      info.nFileIndexHigh == held.indexHigh && info.nFileIndexLow == held.indexLow;
    CloseHandle(probe);
    if (!same) return false;
    size = static_cast<off_t>(info.nFileSizeLow);
    if (info.nFileSizeHigh != 0) size = static_cast<off_t>(MAXLOGFILESIZE) + 1;
    return true;
}

// Never through a link or junction (the reparse point itself is opened, then refused),
// and only a plain file.
bool hold(const std::wstring &path, off_t &size) {
    release();
    HANDLE handle = CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!isPlainFile(handle, info)) {
        CloseHandle(handle);
        return false;
    }
    held = {handle, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    size = static_cast<off_t>(info.nFileSizeLow);
    if (info.nFileSizeHigh != 0) size = static_cast<off_t>(MAXLOGFILESIZE) + 1;
    return true;
}

int openHeld(off_t &size) {
    const std::wstring path = logPath();
    if (path.empty() || (!pathNamesHeldFile(path, size) && !hold(path, size))) return -1;
    return static_cast<int>(reinterpret_cast<INT_PTR>(held.handle));
}

bool lockWhole(int fd) {
    OVERLAPPED whole{};  // from offset 0
    return LockFileEx(handleOf(fd), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

void unlockWhole(int fd) {
    OVERLAPPED whole{};  // from offset 0
    UnlockFileEx(handleOf(fd), 0, MAXDWORD, MAXDWORD, &whole);
}

bool sizeOf(int fd, off_t &size) {
    LARGE_INTEGER current{};
    if (!GetFileSizeEx(handleOf(fd), &current)) return false;
    size = static_cast<off_t>(current.QuadPart);
    return true;
}

bool empty(int fd) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(handleOf(fd), start, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(fd));
}

void append(int fd, const char *bytes, std::size_t len) {
    while (len > 0) {
        // Offset all ones: every write lands at the end of the file, whoever else writes.
        OVERLAPPED atEnd{};
        atEnd.Offset = MAXDWORD;
        atEnd.OffsetHigh = MAXDWORD;
        DWORD written = 0;
        if (!WriteFile(handleOf(fd), bytes, static_cast<DWORD>(len), &written, &atEnd) || written == 0) return;
        bytes += written;
        len -= written;
    }
}

void localTime(std::time_t when, std::tm &local) { localtime_s(&local, &when); }

}  // namespace

const LogFileBackend kLogFile = {openHeld, lockWhole, unlockWhole, sizeOf, empty, append, localTime};

}  // namespace ostrel
