/*
 * Keeps paths as numbered values under one registry key and deletes them when asked. Each
 * operation is one registry transaction, so add reads the highest number and writes the next one
 * without another writer in between.
 */
#include "linux/restart_queue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace installer {

namespace {

// Fixed-width numbers: the names sort in the order the paths were queued.
std::string entryName(unsigned long long number) {
    // Twenty digits hold the largest 64-bit number. Without the padding "10" would sort before "9"
    // as text.
    char name[24];
    std::snprintf(name, sizeof name, "%020llu", number);
    return name;
}

// lstat looks at a link itself, so the link goes and its target stays. A path already missing
// counts as deleted; a folder that still has content fails, since rmdir takes only empty ones.
bool deleteNow(const std::string &path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    const int result = S_ISDIR(info.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
    return result == 0 || errno == ENOENT;
}

}  // namespace

bool RestartQueue::add(const std::string &path) {
    return registry_.transact(Registry::Access::Write, [&](RegistryKeys &keys) {
        if (!keys.openKey(kRestartDeletionsKey, true)) return false;
        unsigned long long next = 0;
        for (const std::string &name : keys.valueNames(kRestartDeletionsKey)) {
            // One above the highest number, not the count of entries: 0 and 3 in the queue give 4.
            next = std::max(next, std::strtoull(name.c_str(), nullptr, 10) + 1);
        }
        return keys.writeValue(kRestartDeletionsKey, entryName(next), path);
    });
}

std::vector<std::string> RestartQueue::paths() {
    std::vector<std::string> queued;
    registry_.transact(Registry::Access::Read, [&](RegistryKeys &keys) {
        for (const std::string &name : keys.valueNames(kRestartDeletionsKey)) {
            queued.push_back(keys.readValue(kRestartDeletionsKey, name).value_or(""));
        }
        return true;
    });
    return queued;
}

std::vector<std::string> RestartQueue::carryOut() {
    std::vector<std::string> failed;
    registry_.transact(Registry::Access::Write, [&](RegistryKeys &keys) {
        for (const std::string &name : keys.valueNames(kRestartDeletionsKey)) {
            const std::string path = keys.readValue(kRestartDeletionsKey, name).value_or("");
            if (!path.empty() && !deleteNow(path)) failed.push_back(path);
            keys.deleteValue(kRestartDeletionsKey, name);
        }
        // True even when some deletions failed: false would roll back the removal of the entries.
        return true;
    });
    return failed;
}

}  // namespace installer
