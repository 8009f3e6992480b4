// The registry kept in one SQLite database file. Every transaction is one SQLite
// transaction, so a crash never leaves half a key; installers running at the same time
// take turns on the database's own lock.
#pragma once

#include <memory>
#include <string>

#include "platform/registry.h"

namespace installer {

class SqliteRegistry final : public Registry {
public:
    // The file is created (with its folder) on the first write. Another installer's
    // transaction is waited for up to `busyWaitMs`.
    explicit SqliteRegistry(std::string path, int busyWaitMs = 10000);
    ~SqliteRegistry() override;

    bool transact(Access access, const std::function<bool(RegistryKeys &)> &work) override;

    const std::string &path() const { return path_; }

private:
    std::string path_;
    int busyWaitMs_;
};

}  // namespace installer
