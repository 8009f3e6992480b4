#include "windows/shell_links.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "windows/safe_files.h"
#include "windows/wide_text.h"

namespace installer::win {

namespace {

template <typename Interface>
class Com {
public:
    Com() = default;
    Com(const Com &) = delete;
    Com &operator=(const Com &) = delete;
    ~Com() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    Interface *operator->() const { return pointer_; }
    Interface **put() { return &pointer_; }
    void **putVoid() { return reinterpret_cast<void **>(&pointer_); }

private:
    Interface *pointer_ = nullptr;
};

}  // namespace

std::string ShellLinks::createLink(const std::string &folder, const std::string &name, const std::string &program) {
    const std::wstring into = withoutTrailingSeparators(wide(folder));
    if (!makeFolders(into)) return {};
    // The run's thread may have the library started already; it stays started for the run.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(started) && started != RPC_E_CHANGED_MODE) return {};
    const std::wstring target = wide(program);
    const std::wstring workFolder = target.substr(0, target.find_last_of(L'\\'));
    Com<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid()))) return {};
    if (FAILED(link->SetPath(target.c_str())) || FAILED(link->SetWorkingDirectory(workFolder.c_str())) ||
        FAILED(link->SetArguments(L""))) {
        return {};
    }
    Com<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid()))) return {};
    const std::wstring temporary = into + L"\\" + unguessableName(L"~install-") + L".lnk";
    const std::wstring path = into + L"\\" + wide(name);
    if (FAILED(file->Save(temporary.c_str(), TRUE))) {
        DeleteFileW(temporary.c_str());
        return {};
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return {};
    }
    return utf8(path);
}

}  // namespace installer::win
