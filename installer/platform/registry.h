// The registry the installer keeps its uninstall entries in: keys named by paths of
// backslash-separated names, compared without regard to case, each holding string values.
// All access goes through transactions: a routine's writes land whole or not at all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace installer {

// The operations inside one transaction. Paths look like "SOFTWARE\Microsoft\...\Key".
class RegistryKeys {
public:
    virtual ~RegistryKeys() = default;
    // True when the key exists; with `create`, it (and its parents) are made first.
    virtual bool openKey(const std::string &path, bool create) = 0;
    // Names in a stable order (by name, without regard to case); empty for a missing key.
    virtual std::vector<std::string> subkeyNames(const std::string &path) = 0;
    virtual std::vector<std::string> valueNames(const std::string &path) = 0;
    virtual std::optional<std::string> readValue(const std::string &path, const std::string &name) = 0;
    // False when the key is missing (or the store refuses the write).
    virtual bool writeValue(const std::string &path, const std::string &name, const std::string &data) = 0;
    virtual bool deleteValue(const std::string &path, const std::string &name) = 0;
    // Deletes the key with its values and subkeys; false when it is missing.
    virtual bool deleteKey(const std::string &path) = 0;
};

class Registry {
public:
    enum class Access { Read, Write };
    virtual ~Registry() = default;
    // Runs `work` in one transaction; it commits when `work` returns true. False when the
    // store cannot be opened, is locked past the wait, is damaged, or refuses the commit;
    // then nothing of it was written.
    virtual bool transact(Access access, const std::function<bool(RegistryKeys &)> &work) = 0;
};

}  // namespace installer
