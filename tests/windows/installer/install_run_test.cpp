// install.exe run unattended in a scratch Wine prefix: the sample package installed and
// removed for real (registry entry, files in the system and fonts folders, the font's
// registration, shell links, the package's programs, the clean-up), a file in use kept
// until Wine's simulated restart and finished by the next installation, and the
// messages of a second installation.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shobjidl.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "installer_harness.h"

namespace installer_test {
namespace {

const std::wstring kInstalled = installedFolder();

std::wstring quoted(const std::wstring &text) { return L"\"" + text + L"\""; }

// The program and working folder of a shell link.
struct LinkTarget {
    std::string program;
    std::string workFolder;
};
std::optional<LinkTarget> linkTarget(const std::wstring &link) {
    IShellLinkW *shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&shellLink)))) {
        return std::nullopt;
    }
    IPersistFile *file = nullptr;
    std::optional<LinkTarget> target;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) &&
        SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
        wchar_t program[MAX_PATH] = {};
        wchar_t folder[MAX_PATH] = {};
        shellLink->GetPath(program, MAX_PATH, nullptr, 0);
        shellLink->GetWorkingDirectory(folder, MAX_PATH);
        target = LinkTarget{utf8(program), utf8(folder)};
    }
    if (file != nullptr) file->Release();
    shellLink->Release();
    return target;
}

class InstallRun : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

    void SetUp() override {
        forgetSamplePackage();
        marks_ = L"C:\\marks_" + wide(testing::UnitTest::GetInstance()->current_test_info()->name());
        removeTree(marks_);
        CreateDirectoryW(marks_.c_str(), nullptr);
        SetEnvironmentVariableW(L"INSTALLER_TEST_MARKS", marks_.c_str());
        package_ = makeSamplePackage(L"C:\\pkg");
    }
    void TearDown() override {
        forgetSamplePackage();
        restartTheSystem();
    }

    Finished install() { return runAndWait(quoted(package_ + L"\\install.exe") + L" --unattended"); }
    // The registered removal command, unattended.
    Finished remove() {
        return runAndWait(quoted(kInstalled + L"\\install.exe") + L" --unattended " + quoted(kInstalled));
    }
    std::string steps() const { return readFile(marks_ + L"\\steps.txt"); }

    std::wstring marks_;
    std::wstring package_;
};

const std::wstring kFonts = windowsFolder() + L"\\Fonts";
const std::wstring kFontsKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

struct Piece {
    std::wstring path;
    const char *what;
};

std::vector<Piece> installedPieces() {
    const std::wstring menu = knownFolder(FOLDERID_CommonPrograms) + L"\\Driver MTXR V2.10";
    return {
        {kInstalled + L"\\install.exe", "the installer's copy"},
        {kInstalled + L"\\driver\\setup64.exe", "a package file"},
        {kFonts + L"\\mtxfont.ttf", "the font"},
        {windowsFolder() + L"\\syswow64\\mtxport32.dll", "the [System32] file, in the 32-bit system folder"},
        {windowsFolder() + L"\\system32\\mtxport64.dll", "the [system64] file, in the native system folder"},
        {knownFolder(FOLDERID_Desktop) + L"\\Olvane.lnk", "the desktop link"},
        {menu + L"\\Olvane.lnk", "a Start-menu link"},
        {menu + L"\\Tillbell.lnk", "a Start-menu link"},
        {knownFolder(FOLDERID_Startup) + L"\\Tillbell.lnk", "the start-up link"},
    };
}

TEST_F(InstallRun, SamplePackage_InstallPutsEveryPieceInPlaceAndTheRemovalTakesThemAway) {
    const Finished installed = install();
    ASSERT_TRUE(installed.everythingEnded);
    EXPECT_EQ(installed.exitCode, 0u);

    // The uninstall entry, in the 32-bit view, with exactly its five values.
    EXPECT_EQ(valueNames(kSampleKey).size(), 5u);
    EXPECT_EQ(value(kSampleKey, L"DisplayName"), "Driver MTXR V2.10");
    EXPECT_EQ(value(kSampleKey, L"DisplayVersion"), "2.10");
    EXPECT_EQ(value(kSampleKey, L"Publisher"), "Vorn Diveroroze");
    EXPECT_EQ(value(kSampleKey, L"InstallLocation"), "\"" + utf8(kInstalled) + "\"");
    EXPECT_EQ(value(kSampleKey, L"UninstallString"),
              "\"" + utf8(kInstalled) + "\\install.exe\" \"" + utf8(kInstalled) + "\"");
    EXPECT_FALSE(keyExists(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Driver MTXR V2.10", KEY_WOW64_64KEY));
    // The system's own registry tool lists the same key.
    const std::string listing =
        outputOf(L"reg.exe query \"HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Driver MTXR V2.10\"");
    EXPECT_NE(listing.find("UninstallString"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Vorn Diveroroze"), std::string::npos) << listing;

    for (const Piece &piece : installedPieces()) EXPECT_TRUE(exists(piece.path)) << piece.what << ": " << utf8(piece.path);
    EXPECT_EQ(value(kFontsKey, L"mtxfont (TrueType)", KEY_WOW64_64KEY), "mtxfont.ttf");
    EXPECT_EQ(readFile(kFonts + L"\\mtxfont.ttf"), readFile(wide(INSTALLER_TEST_FONT)));

    const std::optional<LinkTarget> desktop = linkTarget(knownFolder(FOLDERID_Desktop) + L"\\Olvane.lnk");
    ASSERT_TRUE(desktop.has_value());
    EXPECT_EQ(desktop->program, utf8(kInstalled) + "\\Olvane.exe");
    EXPECT_EQ(desktop->workFolder, utf8(kInstalled));

    // The script of the package and of its installed copy end with the base folder chosen;
    // the clean-up took its file from the installed copy only.
    const std::string script = readFile(kInstalled + L"\\install.ini");
    const std::string ending = "\r\n[InstDir]\r\nC:\\Program Files\\Vorn\r\n";
    ASSERT_GT(script.size(), ending.size());
    EXPECT_EQ(script.substr(script.size() - ending.size()), ending);
    EXPECT_EQ(readFile(package_ + L"\\install.ini"), script);
    EXPECT_FALSE(exists(kInstalled + L"\\driver\\setup32.exe"));
    EXPECT_TRUE(exists(package_ + L"\\driver\\setup32.exe"));
    // Only the 64-bit program section ran, elevated, with one empty argument.
    EXPECT_EQ(steps(), "setup64.exe []\r\n");

    const Finished removed = remove();
    ASSERT_TRUE(removed.everythingEnded);
    EXPECT_EQ(removed.exitCode, 0u);
    EXPECT_EQ(steps(), "setup64.exe []\r\nremove64.exe []\r\n");
    EXPECT_FALSE(keyExists(kSampleKey));
    for (const Piece &piece : installedPieces()) EXPECT_FALSE(exists(piece.path)) << piece.what << ": " << utf8(piece.path);
    EXPECT_FALSE(exists(kInstalled));
    EXPECT_FALSE(exists(knownFolder(FOLDERID_CommonPrograms) + L"\\Driver MTXR V2.10"));
    EXPECT_EQ(value(kFontsKey, L"mtxfont (TrueType)", KEY_WOW64_64KEY), std::nullopt);
    // Nothing to report: no report file.
    EXPECT_FALSE(exists(knownFolder(FOLDERID_ProgramFiles) + L"\\Vorn\\Driver MTXR V2.10_Unistall_Log"));

    // The removal's copy ran from a private folder in the temporary folder; its file goes
    // at the restart, recorded directly in the Uninstall key.
    const std::vector<std::string> records = valueNames(kUninstallKey);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().rfind("Pending", 0), 0u);
    const std::string copy = value(kUninstallKey, wide(records.front())).value_or("");
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    EXPECT_EQ(copy.rfind(utf8(temp) + "install-", 0), 0u) << copy;
    EXPECT_EQ(copy.size(), utf8(temp).size() + std::string("install-").size() + 16 + std::string("\\install.exe").size()) << copy;
    const std::vector<std::string> renames = pendingRenames();
    EXPECT_NE(std::find(renames.begin(), renames.end(), copy), renames.end());
    EXPECT_NE(outputOf(L"reg.exe query \"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\" /v PendingFileRenameOperations")
                  .find(copy),
              std::string::npos);
    EXPECT_TRUE(exists(wide(copy)));
    restartTheSystem();
    EXPECT_FALSE(exists(wide(copy)));
}

TEST_F(InstallRun, FileInUse_IsKeptUntilTheRestartAndTheNextInstallationFinishesIt) {
    ASSERT_EQ(install().exitCode, 0u);
    const std::wstring inUse = windowsFolder() + L"\\system32\\mtxport64.dll";
    // Open without sharing its deletion, as a program that loaded it would hold it.
    HANDLE held = CreateFileW(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const Finished removed = remove();
    ASSERT_TRUE(removed.everythingEnded);
    EXPECT_EQ(removed.exitCode, 0u);
    CloseHandle(held);

    // The removal went on; the file stays until the restart, scheduled and recorded.
    EXPECT_FALSE(exists(kInstalled));
    EXPECT_FALSE(exists(windowsFolder() + L"\\syswow64\\mtxport32.dll"));
    EXPECT_TRUE(exists(inUse));
    const std::vector<std::string> renames = pendingRenames();
    EXPECT_NE(std::find(renames.begin(), renames.end(), utf8(inUse)), renames.end());
    // A remnant: the key keeps only the pending deletion.
    const std::vector<std::string> names = valueNames(kSampleKey);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.front().rfind("Pending", 0), 0u);
    EXPECT_EQ(value(kSampleKey, wide(names.front())), utf8(inUse));
    const std::string listing =
        outputOf(L"reg.exe query \"HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Driver MTXR V2.10\"");
    EXPECT_NE(listing.find(names.front()), std::string::npos) << listing;
    EXPECT_NE(listing.find(utf8(inUse)), std::string::npos) << listing;
    // The report file beside the removed folder.
    EXPECT_EQ(readFile(knownFolder(FOLDERID_ProgramFiles) + L"\\Vorn\\Driver MTXR V2.10_Unistall_Log"),
              "Operação pendente = Remoção [system64]\\sys\\mtxport64.dll\r\nLog gerado por \"install V2.5\"\r\n");

    restartTheSystem();
    EXPECT_FALSE(exists(inUse));

    // The next installation of the family finds the remnant, finds its deletion done, and
    // takes the key away before it installs.
    const Finished again = install();
    EXPECT_EQ(again.exitCode, 0u);
    EXPECT_EQ(valueNames(kSampleKey).size(), 5u);
    EXPECT_TRUE(exists(inUse));
}

TEST_F(InstallRun, SecondInstallationOfTheSameVersion_StopsBeforeCopyingAnything) {
    ASSERT_EQ(install().exitCode, 0u);
    DeleteFileW((kInstalled + L"\\README.md").c_str());
    const std::string output = outputOf(quoted(package_ + L"\\install.exe") + L" --unattended");
    EXPECT_NE(output.find("\"Driver MTXR V2.10\" já se encontra instalado\r\nAbortando..."), std::string::npos) << output;
    EXPECT_EQ(output.find("Fim da"), std::string::npos) << output;
    EXPECT_FALSE(exists(kInstalled + L"\\README.md"));
}

TEST_F(InstallRun, ALinkLeadingOutOfThePackage_StopsTheCopyBeforeAnythingIsWritten) {
    const std::wstring hostile = makeSamplePackage(L"C:\\hostile", false);
    const std::string output = outputOf(quoted(hostile + L"\\install.exe") + L" --unattended");
    EXPECT_NE(output.find("Abortando instalação\r\nCopia cancelada\r\nCaminho fora do pacote recusado \\fontes\\mtxfont.ttf"),
              std::string::npos)
        << output << "(scratch_prefix.sh plants the link)";
    EXPECT_NE(output.find("Fim da Instalação\r\ncom falhas..."), std::string::npos) << output;
    EXPECT_FALSE(exists(kInstalled));
    EXPECT_FALSE(exists(kFonts + L"\\mtxfont.ttf"));
    const char *outside = std::getenv("OSTREL_OUTSIDE_FILE");
    ASSERT_NE(outside, nullptr) << "(scratch_prefix.sh names the file the link leads to)";
    std::ifstream kept(outside, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "left alone\n");
}

}  // namespace
}  // namespace installer_test
