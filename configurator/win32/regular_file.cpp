#include <windows.h>

#include "regular_file.h"

namespace configurator {

RegularFile::RegularFile(const std::string &path) : path_(path) {
    // Looking first spares a device or a pipe the side effects of an open; the type of the
    // open file is the check that counts.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return;
    }
    handle_ = reinterpret_cast<long long>(file);
    open_ = true;
}

RegularFile::~RegularFile() {
    if (open_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::string RegularFile::openPath() const { return path_; }

}  // namespace configurator
