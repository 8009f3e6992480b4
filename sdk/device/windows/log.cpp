// The diagnostic log on Windows: %TEMP%\kvexLog.log, one shared, always-on file of
// time-stamped lines, with the same line format, guards and size limit as elsewhere.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "device/log_file.h"
#include "ostrel.h"

namespace ostrel::logfile {

namespace {

constexpr const wchar_t *kLogFileName = L"kvexLog.log";
constexpr std::size_t kStampLen = 20;  // "YYYY-MM-DD hh:mm:ss "
constexpr std::size_t kMaxTextLen = kLineCapacity - kStampLen - 4;  // brackets and CR LF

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
    return std::wstring(folder, n) + kLogFileName;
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

// The stamp changes once a second; lines within that second reuse it.
std::size_t formatStamp(char *out) {
    static std::time_t stampTime = -1;
    static char stamp[kStampLen + 1];
    static std::size_t stampLen = 0;
    const std::time_t now = std::time(nullptr);
    if (now != stampTime) {
        std::tm local{};
        localtime_s(&local, &now);
        int n = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900,
                              local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        stampLen = n > 0 ? static_cast<std::size_t>(n) : 0;
        stampTime = now;
    }
    std::memcpy(out, stamp, stampLen);
    return stampLen;
}

}  // namespace

int open(off_t &size) {
    const std::wstring path = logPath();
    if (path.empty() || (!pathNamesHeldFile(path, size) && !hold(path, size))) {
        std::puts("DoLog() ab fp==NULL!");
        std::fflush(stdout);
        return -1;
    }
    return static_cast<int>(reinterpret_cast<INT_PTR>(held.handle));
}

bool emptiedAtLimit(int fd, off_t &size) {
    if (size <= static_cast<off_t>(MAXLOGFILESIZE)) return false;
    // Another process may have emptied the file since `size` was taken, and written fresh
    // lines: decide again under the lock, and keep the console's slowness outside it.
    const HANDLE file = handleOf(fd);
    OVERLAPPED whole{};
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    LARGE_INTEGER current{};
    const off_t now = GetFileSizeEx(file, &current) ? static_cast<off_t>(current.QuadPart) : size;
    const bool over = now > static_cast<off_t>(MAXLOGFILESIZE);
    LARGE_INTEGER start{};
    const bool failed = over && (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file));
    if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    if (!over) {
        size = now;
        return false;
    }
    std::printf("DoLog() fileSize>MAXLOGFILESIZE ! fileSize=%d\r\n", static_cast<int>(now));
    if (failed) std::puts("DoLog() w+ fp==NULL!");
    std::fflush(stdout);
    size = 0;
    return true;
}

std::size_t formatLine(char (&line)[kLineCapacity], const char *text, int len) {
    std::size_t used = formatStamp(line);
    const std::size_t textLen = static_cast<std::size_t>(len) < kMaxTextLen ? static_cast<std::size_t>(len) : kMaxTextLen;
    line[used++] = '[';
    std::memcpy(line + used, text, textLen);
    used += textLen;
    line[used++] = ']';
    line[used++] = '\r';
    line[used++] = '\n';
    return used;
}

void writeWhole(int fd, const char *bytes, std::size_t len) {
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

}  // namespace ostrel::logfile

extern "C" {
OSTREL_API char gLogBuf[OSTREL_BUF_SIZE] = {0};
}

extern "C" OSTREL_API void DoLog(const char *text, int len) {
    namespace logfile = ostrel::logfile;
    if (text == nullptr || len <= 0) return;
    off_t size = 0;
    const int fd = logfile::open(size);
    if (fd < 0 || logfile::emptiedAtLimit(fd, size)) return;
    char line[logfile::kLineCapacity];
    // One write per line: lines of several processes never mix.
    logfile::writeWhole(fd, line, logfile::formatLine(line, text, len));
}
