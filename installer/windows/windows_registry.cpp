#include "windows/windows_registry.h"

#include "windows/wide_text.h"

namespace installer::win {

namespace {

class Key {
public:
    Key() = default;
    explicit Key(HKEY key) : key_(key) {}
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    ~Key() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    HKEY get() const { return key_; }
    HKEY *put() { return &key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

struct KeyPath {
    HKEY root = nullptr;
    std::wstring subkey;
};

KeyPath split(const std::string &path) {
    static const struct {
        const char *name;
        HKEY root;
    } kRoots[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}, {"HKEY_USERS", HKEY_USERS}};
    std::string rest = path;
    while (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
    KeyPath key;
    for (const auto &root : kRoots) {
        const std::string name = root.name;
        if (rest.compare(0, name.size(), name) == 0 && (rest.size() == name.size() || rest[name.size()] == '\\')) {
            key.root = root.root;
            rest.erase(0, name.size());
            break;
        }
    }
    // A package key of an empty name is the Uninstall key itself.
    while (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    key.subkey = wide(rest);
    return key;
}

class WindowsKeys final : public RegistryKeys {
public:
    WindowsKeys(REGSAM view, bool write) : view_(view), write_(write) {}

    bool openKey(const std::string &path, bool create) override {
        const KeyPath key = split(path);
        if (key.root == nullptr) return false;
        Key opened;
        if (create && write_) {
            return RegCreateKeyExW(key.root, key.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_READ | KEY_WRITE | view_, nullptr, opened.put(), nullptr) == ERROR_SUCCESS;
        }
        return open(key, KEY_READ, opened);
    }

    std::vector<std::string> subkeyNames(const std::string &path) override {
        std::vector<std::string> names;
        Key key;
        if (!open(split(path), KEY_ENUMERATE_SUB_KEYS, key)) return names;
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD size = 256;
            if (RegEnumKeyExW(key.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.push_back(utf8(std::wstring(name, size)));
        }
        return names;
    }

    std::vector<std::string> valueNames(const std::string &path) override {
        std::vector<std::string> names;
        Key key;
        if (!open(split(path), KEY_QUERY_VALUE, key)) return names;
        for (DWORD index = 0;; ++index) {
            wchar_t name[16384];
            DWORD size = 16384;
            if (RegEnumValueW(key.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.push_back(utf8(std::wstring(name, size)));
        }
        return names;
    }

    std::optional<std::string> readValue(const std::string &path, const std::string &name) override {
        Key key;
        if (!open(split(path), KEY_QUERY_VALUE, key)) return std::nullopt;
        const std::wstring value = wide(name);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &got) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        data.resize(got / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0') data.pop_back();
        return utf8(data);
    }

    bool writeValue(const std::string &path, const std::string &name, const std::string &data) override {
        Key key;
        if (!write_ || !open(split(path), KEY_SET_VALUE, key)) return false;
        const std::wstring text = wide(data);
        return RegSetValueExW(key.get(), wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

    bool deleteValue(const std::string &path, const std::string &name) override {
        Key key;
        if (!write_ || !open(split(path), KEY_SET_VALUE, key)) return false;
        return RegDeleteValueW(key.get(), wide(name).c_str()) == ERROR_SUCCESS;
    }

    bool deleteKey(const std::string &path) override {
        const KeyPath key = split(path);
        if (!write_ || key.root == nullptr || key.subkey.empty()) return false;
        {
            Key opened;
            if (!open(key, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE, opened)) return false;
            if (RegDeleteTreeW(opened.get(), nullptr) != ERROR_SUCCESS) return false;
        }
        return RegDeleteKeyExW(key.root, key.subkey.c_str(), view_, 0) == ERROR_SUCCESS;
    }

private:
    bool open(const KeyPath &key, REGSAM access, Key &opened) const {
        return key.root != nullptr &&
               RegOpenKeyExW(key.root, key.subkey.c_str(), 0, access | view_, opened.put()) == ERROR_SUCCESS;
    }

    REGSAM view_;
    bool write_;
};

}  // namespace

bool WindowsRegistry::transact(Access access, const std::function<bool(RegistryKeys &)> &work) {
    WindowsKeys keys(view_, access == Access::Write);
    return work(keys);
}

}  // namespace installer::win
