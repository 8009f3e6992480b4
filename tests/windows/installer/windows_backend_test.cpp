// The Windows backend of the installer under Wine, on real files that the host lays out
// around it (host_shell.h): a held folder read and copied from after it was swapped, the
// script refused behind a link, a second name, a pipe or a device, an installed folder
// of another owner or that others can write to, names that lead into a case twin of the
// package or cannot be mapped, removals that meet links, and the removal's private folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host_files.h"
#include "host_shell.h"
#include "installer_harness.h"
#include "windows/windows_files.h"

namespace installer_test {
namespace {

using installer::Existing;
using installer::FolderCopy;
using installer::OpenFolder;

std::string q(const std::string &text) { return quotedForShell(text); }

std::wstring ownProgramPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

Existing replaceAll(const std::string &) { return Existing::Replace; }

class Backend : public testing::Test {
protected:
    void SetUp() override {
        root_ = L"C:\\backend\\" + wide(testing::UnitTest::GetInstance()->current_test_info()->name());
        // rm never follows a link it removes: nothing outside the scratch folder goes.
        ASSERT_TRUE(runOnHost("rm -rf " + q(host(L"")) + " && mkdir -p " + q(host(L""))));
        files_.emplace(utf8(windowsFolder() + L"\\Fonts"), utf8(at(L"fallback")));
    }

    // A path of the scratch folder, for Windows and for the host.
    std::wstring at(const std::wstring &relative) const { return relative.empty() ? root_ : root_ + L"\\" + relative; }
    std::string host(const std::wstring &relative) const { return unixPath(at(relative)); }
    void onHost(const std::string &command) { ASSERT_TRUE(runOnHost(command)) << command; }

    std::wstring root_;
    std::optional<installer::win::WindowsFiles> files_;
};

// --- the folder the program runs from ---

TEST_F(Backend, ProgramFolder_IsHeldOnlyWhereItsEntryIsTheRunningProgramItself) {
    const std::wstring own = ownProgramPath();
    const std::wstring name = own.substr(own.find_last_of(L'\\') + 1);
    const std::unique_ptr<OpenFolder> real = files_->openProgramFolder(utf8(own));
    EXPECT_FALSE(real->resolve("\\" + utf8(name)).empty());

    // A copy of the program is another file; a link of the host at its name reaches the
    // program, but not at that name.
    onHost("mkdir " + q(host(L"copy")) + " " + q(host(L"linked")) + " && cp " + q(unixPath(own)) + " " +
           q(host(L"copy\\" + name)) + " && ln -s " + q(unixPath(own)) + " " + q(host(L"linked\\" + name)) +
           " && echo text > " + q(host(L"copy\\note.txt")) + " && echo text > " + q(host(L"linked\\note.txt")));
    for (const std::wstring folder : {L"copy", L"linked"}) {
        const std::unique_ptr<OpenFolder> other = files_->openProgramFolder(utf8(at(folder + L"\\" + name)));
        EXPECT_EQ(other->resolve("\\note.txt"), "") << utf8(folder);
        EXPECT_EQ(other->readText("\\note.txt", 100), std::nullopt) << utf8(folder);
    }
}

// --- the script beneath the held folder ---

TEST_F(Backend, ReadText_GivesOnlyARegularFileOfOneNameAtItsOwnNameWithinTheLimit) {
    struct Case {
        const char *what;
        std::string layout;  // run in the package folder
        std::string entry;
        std::optional<std::string> text;
    };
    onHost("mkdir -p " + q(host(L"pkg\\sub")) + " && echo outside > " + q(host(L"outside.ini")));
    const std::string outside = q(host(L"outside.ini"));
    const std::vector<Case> cases = {
        {"a regular file", "printf '[Install]\\r\\n' > install.ini", "\\install.ini", "[Install]\r\n"},
        {"in a folder inside", "printf 'x' > sub/a.ini", "\\sub\\a.ini", "x"},
        {"as long as the limit", "printf '1234567890123456' > install.ini", "\\install.ini", "1234567890123456"},
        {"longer than the limit", "printf '12345678901234567' > install.ini", "\\install.ini", std::nullopt},
        {"a link to a file inside", "echo inside > other.ini && ln -s other.ini install.ini", "\\install.ini", std::nullopt},
        {"a link to a file outside", "ln -s " + outside + " install.ini", "\\install.ini", std::nullopt},
        {"a second name of a file outside", "ln " + outside + " install.ini", "\\install.ini", std::nullopt},
        {"a pipe", "mkfifo install.ini", "\\install.ini", std::nullopt},
        {"a device", "mknod install.ini c 1 5", "\\install.ini", std::nullopt},
        {"a folder", "mkdir install.ini", "\\install.ini", std::nullopt},
        {"not there", "true", "\\install.ini", std::nullopt},
        {"above the folder", "true", "\\..\\outside.ini", std::nullopt},
    };
    for (const Case &c : cases) {
        onHost("cd " + q(host(L"pkg")) + " && rm -rf install.ini other.ini sub/a.ini && " + c.layout);
        const std::unique_ptr<OpenFolder> package = files_->openFolder(utf8(at(L"pkg")));
        EXPECT_EQ(package->readText(c.entry, 16), c.text) << c.what;
    }
    // A second name was refused, not the file: the one outside is as it was.
    EXPECT_EQ(readFile(at(L"outside.ini")), "outside\n");
}

TEST_F(Backend, HeldFolder_SwappedAtItsPathAfterItWasOpened_IsStillTheOneReadAndCopied) {
    onHost("mkdir -p " + q(host(L"pkg\\sub")) + " && echo script > " + q(host(L"pkg\\install.ini")) + " && echo own > " +
           q(host(L"pkg\\sub\\file.txt")));
    const std::unique_ptr<OpenFolder> package = files_->openFolder(utf8(at(L"pkg")));
    // Another user renames the package folder away and puts a folder of their own at its
    // path, with a script and a file of theirs.
    onHost("mv " + q(host(L"pkg")) + " " + q(host(L"moved")) + " && mkdir -p " + q(host(L"pkg\\sub")) +
           " && echo hostile > " + q(host(L"pkg\\install.ini")) + " && echo theirs > " + q(host(L"pkg\\sub\\file.txt")) +
           " && echo planted > " + q(host(L"pkg\\planted.txt")));
    // Windows renames no folder held this way. Wine lets the host do it, and then finds
    // names beneath the handle by the folder's old path: the run notices that the folder
    // there is another and takes nothing from it.
    const std::optional<std::string> script = package->readText("\\install.ini", 100);
    EXPECT_NE(script, "hostile\n");
    EXPECT_EQ(script, std::nullopt);
    const FolderCopy copy = package->copyInto(utf8(at(L"base")), replaceAll);
    EXPECT_FALSE(copy.copied);
    EXPECT_FALSE(exists(at(L"base\\pkg")));
    EXPECT_FALSE(exists(at(L"base\\moved")));
    EXPECT_FALSE(package->copyFile("\\sub\\file.txt", utf8(at(L"copied.txt"))));
    EXPECT_FALSE(exists(at(L"copied.txt")));
}

// --- the copy of the package ---

TEST_F(Backend, CopyInto_AnExistingInstalledFolder_IsUsedOnlyWhenNoOneElseCanChangeIt) {
    struct Case {
        const char *what;
        std::string layout;       // run in the scratch folder, where base\Driver is the installed folder
        std::wstring refused;     // what the copy names as refused ("." the scratch folder), empty when it copies
    };
    const std::vector<Case> cases = {
        {"none there", "mkdir -p base", L""},
        {"one of the installer's own", "mkdir -p base/Driver", L""},
        {"one of another owner", "mkdir -p base/Driver && chown nobody base/Driver", L"base\\Driver"},
        {"one that everyone can write to", "mkdir -p base/Driver && chmod 777 base/Driver", L"base\\Driver"},
        {"a base folder that everyone can change", "mkdir -p base && chmod 777 base", L"base"},
        {"a folder above the base of another owner", "mkdir -p base && chown nobody .", L"."},
        {"no base yet, in a folder that everyone can change", "chmod 777 .", L"."},
    };
    onHost("mkdir -p " + q(host(L"medium\\Driver")) + " && echo readme > " + q(host(L"medium\\Driver\\README.md")));
    for (const Case &c : cases) {
        onHost("cd " + q(host(L"")) + " && chown root . && chmod 755 . && rm -rf base && " + c.layout);
        const std::unique_ptr<OpenFolder> package = files_->openFolder(utf8(at(L"medium\\Driver")));
        const FolderCopy copy = package->copyInto(utf8(at(L"base")), replaceAll);
        const std::wstring refused = c.refused.empty() ? L"" : c.refused == L"." ? root_ : at(c.refused);
        EXPECT_EQ(copy.copied, refused.empty()) << c.what;
        EXPECT_EQ(copy.refused, utf8(refused)) << c.what;
        EXPECT_EQ(exists(at(L"base\\Driver\\README.md")), refused.empty()) << c.what;
        if (c.layout.rfind("mkdir", 0) != 0) {
            EXPECT_FALSE(exists(at(L"base"))) << c.what;
        }
    }
    onHost("chown root " + q(host(L"")) + " && chmod 755 " + q(host(L"")));
}

TEST_F(Backend, CopyInto_StopsBeforeWritingAtASecondNameALinkIntoACaseTwinOrANameItCannotCopy) {
    struct Case {
        const char *what;
        std::string layout;  // run in the package folder
        std::string outside; // the name the copy stops at as leading out, empty when none
        bool notCopied;      // whether the copy names what it could not copy
    };
    const std::vector<Case> cases = {
        {"a second name of a file outside", "ln ../../secret.txt key.txt", "\\key.txt", false},
        {"a link into the package's case twin", "ln -s ../../DRIVER/secret.txt fonts/font.ttf", "\\fonts\\font.ttf", false},
        {"a name Windows cannot have", "printf x > 'a?b'", "", true},
        {"a name with a control character", "printf x > \"$(printf 'a\\001b')\"", "", true},
        {"a name that is no UTF-8", "printf x > \"$(printf 'bad\\377name')\"", "", true},
        {"a pipe", "mkfifo fonts/pipe", "", true},
    };
    onHost("echo secret > " + q(host(L"secret.txt")) + " && mkdir -p " + q(host(L"medium\\DRIVER")) +
           " && echo twin > " + q(host(L"medium\\DRIVER\\secret.txt")));
    for (const Case &c : cases) {
        onHost("cd " + q(host(L"medium")) + " && rm -rf Driver " + q(host(L"base")) + " && mkdir -p Driver/fonts && cd Driver && echo readme > README.md && " + c.layout);
        const std::unique_ptr<OpenFolder> package = files_->openFolder(utf8(at(L"medium\\Driver")));
        const FolderCopy copy = package->copyInto(utf8(at(L"base")), replaceAll);
        EXPECT_FALSE(copy.copied) << c.what;
        EXPECT_EQ(copy.outside, c.outside) << c.what;
        EXPECT_EQ(!copy.notCopied.empty(), c.notCopied) << c.what;
        EXPECT_FALSE(exists(at(L"base\\Driver"))) << c.what;
    }
    EXPECT_EQ(readFile(at(L"secret.txt")), "secret\n");
}

TEST_F(Backend, CopyInto_ATreeDeeperThanAnyPackage_IsRefusedBeforeAnythingIsWritten) {
    onHost("mkdir -p " + q(host(L"medium\\Driver")) + " && cd " + q(host(L"medium\\Driver")) +
           " && p=. && for i in $(seq 129); do p=$p/d; done && mkdir -p $p && echo deep > $p/file");
    const std::unique_ptr<OpenFolder> package = files_->openFolder(utf8(at(L"medium\\Driver")));
    const FolderCopy copy = package->copyInto(utf8(at(L"base")), replaceAll);
    EXPECT_FALSE(copy.copied);
    EXPECT_FALSE(exists(at(L"base\\Driver")));
    // A deep tree that a package may have is copied whole.
    onHost("cd " + q(host(L"medium\\Driver")) + " && rm -rf d && p=. && for i in $(seq 40); do p=$p/d; done && mkdir -p $p" +
           " && echo deep > $p/file");
    EXPECT_TRUE(files_->openFolder(utf8(at(L"medium\\Driver")))->copyInto(utf8(at(L"base")), replaceAll).copied);
    std::wstring deepest = at(L"base\\Driver");
    for (int level = 0; level < 40; ++level) deepest += L"\\d";
    EXPECT_EQ(readFile(deepest + L"\\file"), "deep\n");
}

TEST_F(Backend, CopyFile_RefusesASecondNameAndAPipe) {
    onHost("mkdir -p " + q(host(L"pkg")) + " && cd " + q(host(L"pkg")) + " && mkfifo pipe.ttf && echo own > single.ttf");
    const std::unique_ptr<OpenFolder> package = files_->openFolder(utf8(at(L"pkg")));
    EXPECT_TRUE(package->copyFile("\\single.ttf", utf8(at(L"single.ttf"))));
    EXPECT_EQ(readFile(at(L"single.ttf")), "own\n");
    onHost("ln " + q(host(L"pkg\\single.ttf")) + " " + q(host(L"pkg\\again.ttf")));
    for (const char *entry : {"\\single.ttf", "\\pipe.ttf"}) {
        EXPECT_FALSE(package->copyFile(entry, utf8(at(L"copied.ttf")))) << entry;
    }
    EXPECT_FALSE(exists(at(L"copied.ttf")));
}

// True when the access list of `path` lets everyone do something.
bool everyoneHasAccess(const std::wstring &path) {
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &access, nullptr,
                              &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    unsigned char everyone[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof everyone;
    CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size);
    bool found = access == nullptr;
    for (DWORD i = 0; access != nullptr && i < access->AceCount; ++i) {
        void *entry = nullptr;
        GetAce(access, i, &entry);
        if (EqualSid(&static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart, everyone)) found = true;
    }
    LocalFree(descriptor);
    return found;
}

TEST_F(Backend, CopiedFiles_KeepNoMoreAccessThanTheyHadInThePackage) {
    onHost("mkdir -p " + q(host(L"medium\\Driver")) + " && cd " + q(host(L"medium\\Driver")) +
           " && echo key > private.key && chmod 600 private.key && echo readme > README.md && chmod 644 README.md");
    const std::unique_ptr<OpenFolder> package = files_->openFolder(utf8(at(L"medium\\Driver")));
    ASSERT_TRUE(package->copyInto(utf8(at(L"base")), replaceAll).copied);
    ASSERT_TRUE(package->copyFile("\\private.key", utf8(at(L"system.key"))));
    for (const std::wstring copy : {L"base\\Driver\\private.key", L"system.key"}) {
        EXPECT_EQ(readFile(at(copy)), "key\n") << utf8(copy);
        EXPECT_FALSE(everyoneHasAccess(at(copy))) << utf8(copy);
        // Wine keeps the access list in the host's mode too: nothing for the others.
        onHost("test $(( 0$(stat -c %a " + q(host(copy)) + ") & 7 )) -eq 0");
    }
    EXPECT_EQ(readFile(at(L"base\\Driver\\README.md")), "readme\n");
    EXPECT_TRUE(everyoneHasAccess(at(L"base\\Driver\\README.md")));
}

// --- removals ---

TEST_F(Backend, DeleteFolder_LeavesWhatALinkInsideLeadsToAsItWas) {
    onHost("cd " + q(host(L"")) + " && mkdir -p installed/sub outside && echo kept > outside/kept.txt && echo kept > kept.txt" +
           " && echo gone > installed/sub/gone.txt && ln -s " + q(host(L"outside")) + " installed/folder-link && ln -s " +
           q(host(L"kept.txt")) + " installed/sub/file-link");
    EXPECT_FALSE(files_->deleteFolder(utf8(at(L"installed"))));
    EXPECT_EQ(readFile(at(L"outside\\kept.txt")), "kept\n");
    EXPECT_EQ(readFile(at(L"kept.txt")), "kept\n");
    EXPECT_FALSE(exists(at(L"installed\\sub\\gone.txt")));
    EXPECT_FALSE(files_->deleteFile(utf8(at(L"installed\\sub\\file-link"))));
    EXPECT_EQ(readFile(at(L"kept.txt")), "kept\n");
    // What a removal puts off to the restart when it cannot delete now: never what a link
    // leads to, nor a file inside a folder a link leads to.
    const std::vector<std::string> listed = files_->filesUnder(utf8(at(L"installed")));
    EXPECT_EQ(std::find(listed.begin(), listed.end(), utf8(at(L"installed\\folder-link\\kept.txt"))), listed.end());
    onHost("mkdir " + q(host(L"empty-outside")) + " && ln -s " + q(host(L"empty-outside")) + " " + q(host(L"installed\\empty-link")));
    EXPECT_FALSE(files_->removeEmptyFolder(utf8(at(L"installed\\empty-link"))));
    EXPECT_TRUE(exists(at(L"empty-outside")));
    files_->deleteAtRestart(utf8(at(L"installed\\sub\\file-link")));
    const std::vector<std::string> renames = pendingRenames();
    EXPECT_EQ(std::find(renames.begin(), renames.end(), utf8(at(L"installed\\sub\\file-link"))), renames.end());
}

TEST_F(Backend, DeleteFolder_RemovesAWholeTreeOfItsOwn) {
    onHost("cd " + q(host(L"")) + " && mkdir -p installed/a/b/c && echo x > installed/a/b/c/x && echo y > installed/y");
    SetFileAttributesW(at(L"installed\\y").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(files_->deleteFolder(utf8(at(L"installed"))));
    EXPECT_FALSE(exists(at(L"installed")));
    EXPECT_TRUE(files_->deleteFolder(utf8(at(L"installed"))));
}

TEST_F(Backend, Deletions_InAFolderOthersCanChange_AreNotMadeNowNorAtTheRestart) {
    onHost("cd " + q(host(L"")) + " && mkdir -p shared/folder && echo x > shared/file && echo y > shared/folder/y && chmod 777 shared");
    EXPECT_FALSE(files_->deleteFile(utf8(at(L"shared\\file"))));
    EXPECT_FALSE(files_->deleteFolder(utf8(at(L"shared\\folder"))));
    files_->deleteAtRestart(utf8(at(L"shared\\file")));
    EXPECT_TRUE(exists(at(L"shared\\file")));
    EXPECT_TRUE(exists(at(L"shared\\folder\\y")));
    const std::vector<std::string> renames = pendingRenames();
    EXPECT_EQ(std::find(renames.begin(), renames.end(), utf8(at(L"shared\\file"))), renames.end());
    // The same beneath a folder no one else can change.
    onHost("chmod 755 " + q(host(L"shared")));
    EXPECT_TRUE(files_->deleteFile(utf8(at(L"shared\\file"))));
    EXPECT_TRUE(files_->deleteFolder(utf8(at(L"shared\\folder"))));
    EXPECT_FALSE(exists(at(L"shared\\folder")));
}

// --- who can change a folder ---

TEST_F(Backend, FolderOthersCanChange_NamesTheFirstOfTheFolderAndThoseAboveIt) {
    struct Case {
        const char *what;
        std::string layout;  // run in the scratch folder
        std::wstring path;
        std::wstring changeable;  // "" for none
        bool scratchItself = false;
    };
    const std::vector<Case> cases = {
        {"the installer's own", "mkdir -p a/b", L"a\\b", L""},
        {"a folder above that everyone can write to", "mkdir -p a/b && chmod 777 a", L"a\\b", L"a"},
        {"the folder itself of another owner", "mkdir -p a/b && chown nobody a/b", L"a\\b", L"a\\b"},
        {"not there yet, below one that everyone can write to", "mkdir -p a && chmod 777 a", L"a\\b\\c", L"a"},
        {"the one everyone can write to only", "mkdir -p a/b && chmod 1777 a/b", L"a\\b", L"a\\b"},
    };
    for (const Case &c : cases) {
        onHost("cd " + q(host(L"")) + " && rm -rf a && " + c.layout);
        EXPECT_EQ(files_->folderOthersCanChange(utf8(at(c.path))), c.changeable.empty() ? "" : utf8(at(c.changeable))) << c.what;
    }
}

// --- the removal's private folder ---

TEST_F(Backend, PrivateFolder_InATemporaryFolderOthersCanChange_IsMadeInTheFallbackInstead) {
    onHost("mkdir -p " + q(host(L"shared")) + " " + q(host(L"fallback")) + " && chmod 777 " + q(host(L"shared")));
    const std::string folder = files_->createPrivateFolder(utf8(at(L"shared")));
    EXPECT_EQ(folder.rfind(utf8(at(L"fallback\\install-")), 0), 0u) << folder;
    EXPECT_TRUE(exists(wide(folder)));
    EXPECT_TRUE(files_->removeEmptyFolder(folder));

    onHost("mkdir -p " + q(host(L"own")));
    const std::string own = files_->createPrivateFolder(utf8(at(L"own")));
    EXPECT_EQ(own.rfind(utf8(at(L"own\\install-")), 0), 0u) << own;
    EXPECT_TRUE(files_->removeEmptyFolder(own));
}

TEST_F(Backend, PrivateFolder_HoldsOnlyACopyOfTheRunningProgramAndKeepsItFromChange) {
    onHost("mkdir -p " + q(host(L"temp")) + " && echo other > " + q(host(L"other.exe")));
    const std::string folder = files_->createPrivateFolder(utf8(at(L"temp")));
    ASSERT_FALSE(folder.empty());
    // Nothing for anyone but its owner and the system.
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(wide(folder).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &access,
                                    nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    unsigned char everyone[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof everyone;
    CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size);
    for (DWORD i = 0; access != nullptr && i < access->AceCount; ++i) {
        void *entry = nullptr;
        GetAce(access, i, &entry);
        EXPECT_FALSE(EqualSid(&static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart, everyone));
    }
    LocalFree(descriptor);

    const std::string copy = folder + "\\install.exe";
    EXPECT_FALSE(files_->copyFile(utf8(at(L"other.exe")), copy));
    EXPECT_FALSE(exists(wide(copy)));
    ASSERT_TRUE(files_->copyFile(utf8(ownProgramPath()), copy));
    EXPECT_EQ(readFile(wide(copy)), readFile(ownProgramPath()));
    // Held: no one writes to the copy or renames it, or the folder, until it is let go.
    const HANDLE writer = CreateFileW(wide(copy).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(MoveFileW(wide(folder).c_str(), at(L"renamed").c_str()));

    EXPECT_TRUE(files_->deleteFile(copy));
    EXPECT_TRUE(files_->removeEmptyFolder(folder));
    EXPECT_FALSE(exists(wide(folder)));
}

TEST_F(Backend, PrivateFolder_StillHoldingTheRunningCopy_GoesAtTheRestartAfterTheCopy) {
    onHost("mkdir -p " + q(host(L"temp")));
    const std::string folder = files_->createPrivateFolder(utf8(at(L"temp")));
    const std::string copy = folder + "\\install.exe";
    ASSERT_TRUE(files_->copyFile(utf8(ownProgramPath()), copy));
    // As a running program holds its file: the deletion waits for the restart.
    const HANDLE running = CreateFileW(wide(copy).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(files_->deleteFile(copy));
    files_->deleteAtRestart(copy);
    EXPECT_FALSE(files_->removeEmptyFolder(folder));
    CloseHandle(running);
    const std::vector<std::string> renames = pendingRenames();
    const auto file = std::find(renames.begin(), renames.end(), copy);
    const auto itsFolder = std::find(renames.begin(), renames.end(), folder);
    ASSERT_NE(file, renames.end());
    ASSERT_NE(itsFolder, renames.end());
    EXPECT_LT(file, itsFolder);
}

// --- the trace log ---

TEST_F(Backend, AppendToLog_RefusesASecondNameOfAnotherFile) {
    onHost("cd " + q(host(L"")) + " && echo root-only > other.txt && ln other.txt install_log.txt");
    EXPECT_EQ(installer::appendToLog(utf8(at(L"install_log.txt")), "header\r\n", "entry\r\n"), -1);
    EXPECT_EQ(readFile(at(L"other.txt")), "root-only\n");
    EXPECT_GT(installer::appendToLog(utf8(at(L"own_log.txt")), "header\r\n", "entry\r\n"), 0);
    EXPECT_EQ(readFile(at(L"own_log.txt")), "header\r\nentry\r\n");
}

}  // namespace
}  // namespace installer_test
