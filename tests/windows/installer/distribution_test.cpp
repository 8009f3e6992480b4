// The Windows distribution (<build>/distribution/MTX-R410) installed and removed by its
// own install.exe in the scratch prefix: the tools with Ostrel.dll beside them, the
// manual, their links and the uninstall entry, and nothing of them left after the removal.
#include <gtest/gtest.h>

#include "installer_harness.h"

namespace installer_test {
namespace {

const std::wstring kKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ferramentas MTXR V1.0";

std::wstring installedTools() { return knownFolder(FOLDERID_ProgramFiles) + L"\\Vorn\\MTX-R410"; }

// Copies the files that lie directly in `from`; folders in it, the entries "." and ".." among
// them, are passed over. When `from` cannot be listed, `to` stays empty, and the test's first
// assertion reports the missing install.exe.
void copyTree(const std::wstring &from, const std::wstring &to) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((from + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // FindFirstFileW has already delivered the first entry, so the body runs before the next one
    // is fetched.
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            copyFile(from + L"\\" + found.cFileName, to + L"\\" + found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

class Distribution : public testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier run may have left. RegDeleteTreeW takes no flag for the registry
        // view, so the 32-bit view is named in the path.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ferramentas MTXR V1.0");
        removeTree(installedTools());
        removeTree(L"C:\\dist");
        // CreateDirectoryW makes one level only, so the parent must exist before copyTree makes
        // the folder below it.
        CreateDirectoryW(L"C:\\dist", nullptr);
        copyTree(wide(INSTALLER_DISTRIBUTION), L"C:\\dist\\MTX-R410");
    }
    void TearDown() override {
        forgetSamplePackage();
        restartTheSystem();
    }
};

TEST_F(Distribution, InstallsTheToolsWithTheirLinksAndTheRemovalTakesThemAway) {
    ASSERT_TRUE(exists(L"C:\\dist\\MTX-R410\\install.exe")) << "build the target distribution first";
    // The distribution may come without Olvane.exe. This is noted before the installation, and its
    // three pieces are expected only when it was there.
    const bool withConfigurator = exists(L"C:\\dist\\MTX-R410\\Olvane.exe");
    const Finished installed = runAndWait(L"\"C:\\dist\\MTX-R410\\install.exe\" --unattended");
    ASSERT_TRUE(installed.everythingEnded);
    EXPECT_EQ(installed.exitCode, 0u);

    const std::wstring tools = installedTools();
    EXPECT_EQ(value(kKey, L"DisplayVersion"), "1.0");
    EXPECT_EQ(value(kKey, L"UninstallString"), "\"" + utf8(tools) + "\\install.exe\" \"" + utf8(tools) + "\"");
    // One list serves both checks: every piece must exist after the installation and be gone after
    // the removal.
    std::vector<std::wstring> pieces = {
        tools + L"\\Tillbell.exe",
        tools + L"\\Ostrel.dll",
        tools + L"\\Manual.txt",
        knownFolder(FOLDERID_Desktop) + L"\\Tillbell.lnk",
        knownFolder(FOLDERID_CommonPrograms) + L"\\Ferramentas MTXR V1.0\\Tillbell.lnk",
        knownFolder(FOLDERID_CommonPrograms) + L"\\Ferramentas MTXR V1.0\\Manual.lnk",
    };
    if (withConfigurator) {
        pieces.push_back(tools + L"\\Olvane.exe");
        pieces.push_back(knownFolder(FOLDERID_Desktop) + L"\\Olvane.lnk");
        pieces.push_back(knownFolder(FOLDERID_CommonPrograms) + L"\\Ferramentas MTXR V1.0\\Olvane.lnk");
    }
    for (const std::wstring &piece : pieces) EXPECT_TRUE(exists(piece)) << utf8(piece);
    EXPECT_EQ(readFile(tools + L"\\Manual.txt"), readFile(L"C:\\dist\\MTX-R410\\Manual.txt"));

    // The registered UninstallString with --unattended put between the program and the folder.
    const Finished removed = runAndWait(L"\"" + tools + L"\\install.exe\" --unattended \"" + tools + L"\"");
    // The checks for absence mean something only once every process of the removal has ended.
    ASSERT_TRUE(removed.everythingEnded);
    EXPECT_EQ(removed.exitCode, 0u);
    EXPECT_FALSE(keyExists(kKey));
    for (const std::wstring &piece : pieces) EXPECT_FALSE(exists(piece)) << utf8(piece);
    EXPECT_FALSE(exists(tools));
    EXPECT_FALSE(exists(knownFolder(FOLDERID_CommonPrograms) + L"\\Ferramentas MTXR V1.0"));
}

}  // namespace
}  // namespace installer_test
