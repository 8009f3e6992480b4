// Pictures read from a file, on Windows: a plain file only, read at offsets.
#include <windows.h>

#include "graphics/image_source.h"

namespace ostrel::image {

namespace {

// FileInput keeps the handle in its int member fd_. Widening through INT_PTR sign-extends it,
// which restores the value that open() narrowed.
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(fd)); }

}  // namespace

std::unique_ptr<FileInput> FileInput::open(const char *path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    // A folder, a pipe or a device is refused.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // No FileInput owns the handle yet, so this path has to close it itself.
        CloseHandle(file);
        return nullptr;
    }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return std::unique_ptr<FileInput>(new FileInput(static_cast<int>(reinterpret_cast<INT_PTR>(file)), size));
}

FileInput::~FileInput() { CloseHandle(handleOf(fd_)); }

// Succeeds only when all count bytes arrive; reaching the end of the file earlier returns false. A
// count of 0 succeeds without reading.
bool FileInput::readAt(std::uint64_t offset, void *into, std::size_t count) {
    auto *at = static_cast<unsigned char *>(into);
    while (count > 0) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(offset);
        where.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        // ReadFile takes a 32-bit count, so larger requests go in pieces of at most 1 GiB.
        const DWORD wanted = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        if (!ReadFile(handleOf(fd_), at, wanted, &got, &where) || got == 0) return false;
        at += got;
        offset += got;
        count -= got;
    }
    return true;
}

}  // namespace ostrel::image
