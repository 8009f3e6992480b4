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

#include "host_shell.h"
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
// Reads the link through COM, which SetUpTestSuite must have initialised on this thread. Gives
// nothing when the shell object cannot be made or the link cannot be loaded, so a missing link
// shows as an empty optional.
std::optional<LinkTarget> linkTarget(const std::wstring &link) {
    IShellLinkW *shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&shellLink)))) {
        return std::nullopt;
    }
    IPersistFile *file = nullptr;
    std::optional<LinkTarget> target;
    // The order matters: Load is called only once the file interface is there. The path and folder
    // are asked of the shell object afterwards, as it is the same object that was loaded.
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) &&
        SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
        wchar_t program[MAX_PATH] = {};
        wchar_t folder[MAX_PATH] = {};
        shellLink->GetPath(program, MAX_PATH, nullptr, 0);
        shellLink->GetWorkingDirectory(folder, MAX_PATH);
        target = LinkTarget{utf8(program), utf8(folder)};
    }
    // The interface is null when the query failed, but must be released when only the loading
    // failed.
    if (file != nullptr) file->Release();
    shellLink->Release();
    return target;
}

// Each test starts from a prefix without the sample package and with a freshly made package
// folder, runs install.exe from it through install(), and may run the installed copy through
// remove().
class InstallRun : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

    void SetUp() override {
        // A run that was broken off may have left its installation behind, so the clean-up comes
        // before the test as well as after it.
        forgetSamplePackage();
        // The folder carries the test's name, so the steps of one test do not mix with those of
        // another.
        marks_ = L"C:\\marks_" + wide(testing::UnitTest::GetInstance()->current_test_info()->name());
        removeTree(marks_);
        CreateDirectoryW(marks_.c_str(), nullptr);
        // Child processes inherit the variable, so it has to be set before install() or remove()
        // starts any. steps() reads its text from the folder named here.
        SetEnvironmentVariableW(L"INSTALLER_TEST_MARKS", marks_.c_str());
        package_ = makeSamplePackage(L"C:\\pkg");
    }
    void TearDown() override {
        forgetSamplePackage();
        // Carries out the deletions still waiting for a restart, so that they do not strike the
        // files of the next test.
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
// The test reads this key in the 64-bit view, while the uninstall entry is in the 32-bit one.
const std::wstring kFontsKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

struct Piece {
    std::wstring path;
    const char *what;
};

// The pieces checked twice in the sample test, present after the installation and absent after the
// removal. The text in `what` only serves the failure message.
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
    // The same key must not exist in the 64-bit view, so the entry was not written twice.
    EXPECT_FALSE(keyExists(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Driver MTXR V2.10", KEY_WOW64_64KEY));
    // The system's own registry tool lists the same key.
    const std::string listing =
        outputOf(L"reg.exe query \"HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Driver MTXR V2.10\"");
    EXPECT_NE(listing.find("UninstallString"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Vorn Diveroroze"), std::string::npos) << listing;

    for (const Piece &piece : installedPieces()) EXPECT_TRUE(exists(piece.path)) << piece.what << ": " << utf8(piece.path);
    // The value holds the bare file name, without the Fonts folder.
    EXPECT_EQ(value(kFontsKey, L"mtxfont (TrueType)", KEY_WOW64_64KEY), "mtxfont.ttf");
    EXPECT_EQ(readFile(kFonts + L"\\mtxfont.ttf"), readFile(wide(INSTALLER_TEST_FONT)));

    const std::optional<LinkTarget> desktop = linkTarget(knownFolder(FOLDERID_Desktop) + L"\\Olvane.lnk");
    // Fatal, because the optional is dereferenced below.
    ASSERT_TRUE(desktop.has_value());
    EXPECT_EQ(desktop->program, utf8(kInstalled) + "\\Olvane.exe");
    EXPECT_EQ(desktop->workFolder, utf8(kInstalled));

    // The script of the package and of its installed copy end with the base folder chosen;
    // the clean-up took its file from the installed copy only.
    const std::string script = readFile(kInstalled + L"\\install.ini");
    const std::string ending = "\r\n[InstDir]\r\nC:\\Program Files\\Vorn\r\n";
    // Guards the subtraction below: with a script shorter than the ending, the unsigned difference
    // would wrap round and substr would throw.
    ASSERT_GT(script.size(), ending.size());
    EXPECT_EQ(script.substr(script.size() - ending.size()), ending);
    // Comparing the whole text shows that both scripts got the same ending and differ nowhere
    // else.
    EXPECT_EQ(readFile(package_ + L"\\install.ini"), script);
    EXPECT_FALSE(exists(kInstalled + L"\\driver\\setup32.exe"));
    EXPECT_TRUE(exists(package_ + L"\\driver\\setup32.exe"));
    // Only the 64-bit program section ran, elevated, with one empty argument.
    EXPECT_EQ(steps(), "setup64.exe []\r\n");

    const Finished removed = remove();
    ASSERT_TRUE(removed.everythingEnded);
    EXPECT_EQ(removed.exitCode, 0u);
    // Both programs write to one file, so the text also shows the order: the removal's program
    // came after the installation's.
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
    // Fatal, because front() needs an element. Exactly one record means that only the copy of the
    // installer is left to delete.
    ASSERT_EQ(records.size(), 1u);
    // rfind with position 0 can match only at the very start, so the result 0 means "begins with".
    // The same form is used for the names and paths below.
    EXPECT_EQ(records.front().rfind("Pending", 0), 0u);
    const std::string copy = value(kUninstallKey, wide(records.front())).value_or("");
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its path with a backslash, so the folder's name follows directly.
    EXPECT_EQ(copy.rfind(utf8(temp) + "install-", 0), 0u) << copy;
    // Fixes the length of the varying part: after the temporary path come 8 characters of
    // "install-", 16 that vary and 12 of "\install.exe", 36 in all.
    EXPECT_EQ(copy.size(), utf8(temp).size() + std::string("install-").size() + 16 + std::string("\\install.exe").size()) << copy;
    const std::vector<std::string> renames = pendingRenames();
    EXPECT_NE(std::find(renames.begin(), renames.end(), copy), renames.end());
    // The system's registry tool must show the same path, so the check does not rest on the
    // harness's own reading alone.
    EXPECT_NE(outputOf(L"reg.exe query \"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\" /v PendingFileRenameOperations")
                  .find(copy),
              std::string::npos);
    // Still there before the restart and gone after it, which shows that the restart deleted the
    // copy and not the removal itself.
    EXPECT_TRUE(exists(wide(copy)));
    restartTheSystem();
    EXPECT_FALSE(exists(wide(copy)));
    // Its private folder goes at the same restart, after it.
    EXPECT_FALSE(exists(wide(copy.substr(0, copy.find_last_of('\\')))));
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
    // Closed only after the removal has ended, so the file was in use throughout, and before the
    // restart, which could not delete it otherwise.
    CloseHandle(held);

    // The removal went on; the file stays until the restart, scheduled and recorded.
    EXPECT_FALSE(exists(kInstalled));
    EXPECT_FALSE(exists(windowsFolder() + L"\\syswow64\\mtxport32.dll"));
    EXPECT_TRUE(exists(inUse));
    const std::vector<std::string> renames = pendingRenames();
    EXPECT_NE(std::find(renames.begin(), renames.end(), utf8(inUse)), renames.end());
    // A remnant: the key keeps only the pending deletion.
    const std::vector<std::string> names = valueNames(kSampleKey);
    // One value instead of five: the entry's own values are gone, and only the record of the file
    // still to be deleted keeps the key alive.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.front().rfind("Pending", 0), 0u);
    // The record's data is the full path of the file, the same that stands among the pending
    // renames.
    EXPECT_EQ(value(kSampleKey, wide(names.front())), utf8(inUse));
    const std::string listing =
        outputOf(L"reg.exe query \"HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Driver MTXR V2.10\"");
    EXPECT_NE(listing.find(names.front()), std::string::npos) << listing;
    EXPECT_NE(listing.find(utf8(inUse)), std::string::npos) << listing;
    // The report file beside the removed folder.
    EXPECT_EQ(readFile(knownFolder(FOLDERID_ProgramFiles) + L"\\Vorn\\Driver MTXR V2.10_Unistall_Log"),
              "Operação pendente = Remoção [system64]\\sys\\mtxport64.dll\r\nLog gerado por \"install V2.5\"\r\n");

    // The deletion is done now, but the record in the key remains for the next installation to
    // find.
    restartTheSystem();
    EXPECT_FALSE(exists(inUse));

    // The next installation of the family finds the remnant, finds its deletion done, and
    // takes the key away before it installs.
    const Finished again = install();
    EXPECT_EQ(again.exitCode, 0u);
    // A leftover Pending value would make this six.
    EXPECT_EQ(valueNames(kSampleKey).size(), 5u);
    EXPECT_TRUE(exists(inUse));
}

TEST_F(InstallRun, SecondInstallationOfTheSameVersion_StopsBeforeCopyingAnything) {
    ASSERT_EQ(install().exitCode, 0u);
    // The missing file is the probe: had the second installation copied anything over the first,
    // README.md would be back.
    DeleteFileW((kInstalled + L"\\README.md").c_str());
    const std::string output = outputOf(quoted(package_ + L"\\install.exe") + L" --unattended");
    EXPECT_NE(output.find("\"Driver MTXR V2.10\" já se encontra instalado\r\nAbortando..."), std::string::npos) << output;
    // The closing message is absent, so the run broke off instead of going through to its end.
    EXPECT_EQ(output.find("Fim da"), std::string::npos) << output;
    EXPECT_FALSE(exists(kInstalled + L"\\README.md"));
}

TEST_F(InstallRun, ALinkLeadingOutOfThePackage_StopsTheCopyBeforeAnythingIsWritten) {
    const std::wstring hostile = makeSamplePackage(L"C:\\hostile", false);
    const std::string output = outputOf(quoted(hostile + L"\\install.exe") + L" --unattended");
    // The message must give the refused file by its path within the package, not by the place the
    // link leads to.
    EXPECT_NE(output.find("Abortando instalação\r\nCopia cancelada\r\nCaminho fora do pacote recusado \\fontes\\mtxfont.ttf"),
              std::string::npos)
        << output << "(scratch_prefix.sh plants the link)";
    EXPECT_NE(output.find("Fim da Instalação\r\ncom falhas..."), std::string::npos) << output;
    // The copy had not begun when the link was refused, so not even the installation folder was
    // made.
    EXPECT_FALSE(exists(kInstalled));
    EXPECT_FALSE(exists(kFonts + L"\\mtxfont.ttf"));
    const char *outside = std::getenv("OSTREL_OUTSIDE_FILE");
    ASSERT_NE(outside, nullptr) << "(scratch_prefix.sh names the file the link leads to)";
    // Opened in binary mode so that the line end is compared as it is stored. The unchanged
    // content shows that nothing was written through the link.
    std::ifstream kept(outside, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "left alone\n");
}

// The host lays out what Windows programs cannot make under Wine (host_shell.h).
std::string onHost(const std::wstring &path) { return quotedForShell(unixPath(path)); }

TEST_F(InstallRun, AScriptThatIsALinkASecondNameOrAPipe_IsNoScriptAndNothingIsInstalled) {
    const std::wstring elsewhere = L"C:\\elsewhere";
    // A good script is kept elsewhere for the links to lead to, so a refusal can come only from
    // the kind of file at the script's name and not from its content.
    ASSERT_TRUE(runOnHost("mkdir -p " + onHost(elsewhere) + " && cp " + onHost(package_ + L"\\install.ini") + " " +
                          onHost(elsewhere + L"\\install.ini")));
    const std::string script = onHost(package_ + L"\\install.ini");
    const std::string outside = onHost(elsewhere + L"\\install.ini");
    // A symbolic link, a second name of the same file and a named pipe, in turn. Opening a pipe
    // for reading can wait for a writer without end, so the installer also has to come back at
    // all.
    for (const std::string &layout : {"ln -s " + outside + " " + script, "ln " + outside + " " + script, "mkfifo " + script}) {
        // The name is freed first, because ln and mkfifo refuse one that exists. Removing a link
        // leaves the file elsewhere in place for the next round.
        ASSERT_TRUE(runOnHost("rm -f " + script + " && " + layout)) << layout;
        const std::string output = outputOf(quoted(package_ + L"\\install.exe") + L" --unattended");
        EXPECT_NE(output.find("\"install.ini\" não encontrado"), std::string::npos) << layout << "\n" << output;
        EXPECT_FALSE(exists(kInstalled)) << layout;
        EXPECT_FALSE(keyExists(kSampleKey)) << layout;
    }
    // The other folder lies outside the package, and another test uses the same path, so it is
    // removed here.
    ASSERT_TRUE(runOnHost("rm -rf " + script + " " + onHost(elsewhere)));
}

TEST_F(InstallRun, ANameTheSystemCannotHold_StopsTheCopyNamingItAndNothingIsInstalled) {
    // A Unix name may hold a question mark and a Windows name may not, so only the host can make
    // this file.
    const std::string odd = onHost(package_ + L"\\fontes") + "/a?b";
    ASSERT_TRUE(runOnHost("printf x > " + odd));
    const std::string output = outputOf(quoted(package_ + L"\\install.exe") + L" --unattended");
    // The text is checked up to the colon; how the name after it is written is left open.
    EXPECT_NE(output.find("Copia cancelada\r\nNão copiado: "), std::string::npos) << output;
    EXPECT_NE(output.find("Fim da Instalação\r\ncom falhas..."), std::string::npos) << output;
    EXPECT_FALSE(exists(kInstalled));
    EXPECT_FALSE(keyExists(kSampleKey));
    // Removed through the host, where the file has the name it was made with.
    ASSERT_TRUE(runOnHost("rm -f " + odd));
}

TEST_F(InstallRun, AProgramReachedThroughALinkAtItsName_IsNotThePackagesOwnAndReadsNothing) {
    // The installer of the package is a link of the host to an installer elsewhere: the
    // folder the link lies in is not the folder of the running program.
    const std::wstring elsewhere = L"C:\\elsewhere";
    const std::string program = onHost(package_ + L"\\install.exe");
    // The program is moved and not copied, so the link is all that remains at its old name and the
    // real file lies in another folder.
    ASSERT_TRUE(runOnHost("mkdir -p " + onHost(elsewhere) + " && mv " + program + " " + onHost(elsewhere + L"\\install.exe") +
                          " && ln -s " + onHost(elsewhere + L"\\install.exe") + " " + program));
    const std::string output = outputOf(quoted(package_ + L"\\install.exe") + L" --unattended");
    EXPECT_NE(output.find("A pasta do pacote \"" + utf8(package_) + "\" não é a do programa"), std::string::npos) << output;
    // This heading is absent, so the run stopped before it announced the package.
    EXPECT_EQ(output.find("Instala Driver"), std::string::npos) << output;
    EXPECT_FALSE(exists(kInstalled));
    ASSERT_TRUE(runOnHost("rm -rf " + program + " " + onHost(elsewhere)));
}

TEST_F(InstallRun, AnInstalledFolderThatIsNotTheInstallersAlone_StopsTheCopyNamingIt) {
    // unixPath has Wine map only the drive, so this works although the folder does not exist yet.
    const std::string installed = onHost(kInstalled);
    // The two ways in which others could change the folder: it belongs to another user, or its
    // mode lets everyone write.
    for (const std::string &change : {"chown nobody " + installed, "chmod 777 " + installed}) {
        // Builds the folder anew for each case, with a file of its own in it. The change of owner
        // or mode comes last, after the file is written.
        ASSERT_TRUE(runOnHost("rm -rf " + installed + " && mkdir -p " + installed + " && echo theirs > " + installed +
                              "/README.md && " + change))
            << change;
        const std::string output = outputOf(quoted(package_ + L"\\install.exe") + L" --unattended");
        EXPECT_NE(output.find("Copia cancelada\r\nA pasta \"" + utf8(kInstalled) + "\" pode ser alterada por outros usuários"),
                  std::string::npos)
            << change << "\n" << output;
        // README.md is also a file of the package, so its old content shows that nothing was
        // copied over it.
        EXPECT_EQ(readFile(kInstalled + L"\\README.md"), "theirs\n") << change;
        EXPECT_FALSE(exists(kInstalled + L"\\install.exe")) << change;
        EXPECT_FALSE(keyExists(kSampleKey)) << change;
    }
    // The folder has no registry entry and was made by the host, so the test takes it away itself.
    ASSERT_TRUE(runOnHost("rm -rf " + installed));
}

TEST_F(InstallRun, APackageFolderThatEveryoneCanChange_StopsTheRunBeforeItsScriptIsRead) {
    // Everything inside the package is unchanged; the mode of the folder alone has to stop the
    // run.
    ASSERT_TRUE(runOnHost("chmod 777 " + onHost(package_)));
    const std::string output = outputOf(quoted(package_ + L"\\install.exe") + L" --unattended");
    EXPECT_NE(output.find("A pasta \"" + utf8(package_) + "\" pode ser alterada por outros usuários"), std::string::npos) << output;
    EXPECT_EQ(output.find("Instala Driver"), std::string::npos) << output;
    EXPECT_FALSE(exists(kInstalled));
    // Gives the folder an ordinary mode again, so that the clean-up and the next test's package do
    // not meet the open one.
    ASSERT_TRUE(runOnHost("chmod 755 " + onHost(package_)));
}

TEST_F(InstallRun, ThePackageFolderSwappedWhenItsScriptIsRead_IsNeverTheOneInstalled) {
    // A second process of the host waits for the installer to open the script, then puts a
    // folder of its own, with a file of its own, at the package's path.
    const std::wstring theirs = L"C:\\pkg\\theirs";
    const std::wstring ready = L"C:\\pkg\\watching";
    // The second folder is a full copy of the package with one file changed and one added. Either
    // of them in the installed folder would betray that it was copied from there.
    ASSERT_TRUE(runOnHost("cp -r " + onHost(package_) + " " + onHost(theirs) + " && echo theirs > " +
                          onHost(theirs + L"\\README.md") + " && echo planted > " + onHost(theirs + L"\\planted.txt")));
    // Its arguments are the package, the other folder and the file that reports readiness. The
    // watch is set before that file is made, so no opening of the script after it can be missed.
    // The read blocks until the first event; then the package is moved to ".orig" and the other
    // folder takes its name.
    const std::string watcher =
        "import ctypes, os, sys\n"
        "libc = ctypes.CDLL(None, use_errno=True)\n"
        "fd = libc.inotify_init()\n"
        "libc.inotify_add_watch(fd, os.path.join(sys.argv[1], 'install.ini').encode(), 0x20)\n"
        "open(sys.argv[3], 'w').close()\n"
        "os.read(fd, 4096)\n"
        "os.rename(sys.argv[1], sys.argv[1] + '.orig')\n"
        "os.rename(sys.argv[2], sys.argv[1])\n";
    // Put in the background within a subshell, so that runOnHost returns while the watcher is
    // still waiting.
    ASSERT_TRUE(runOnHost("(python3 -c " + quotedForShell(watcher) + " " + onHost(package_) + " " + onHost(theirs) + " " +
                          onHost(ready) + " &)"));
    // Starting the installer earlier could let it open the script before the watch is set, and the
    // swap would never come.
    ASSERT_TRUE(waitFor([&] { return exists(ready); }, std::chrono::seconds(30)));
    const Finished installed = install();
    ASSERT_TRUE(installed.everythingEnded);
    // Without this the test would also pass when no swap took place and so nothing was tried.
    ASSERT_TRUE(waitFor([&] { return exists(package_ + L".orig"); }, std::chrono::seconds(30))) << "(the swap was made)";
    EXPECT_FALSE(exists(kInstalled + L"\\planted.txt"));
    EXPECT_NE(readFile(kInstalled + L"\\README.md"), "theirs\n");
    // The other folder now bears the package's name, so removing that name, the original and the
    // ready file clears all three.
    ASSERT_TRUE(runOnHost("rm -rf " + onHost(package_) + " " + onHost(package_ + L".orig") + " " + onHost(ready)));
}

TEST_F(InstallRun, ARemovalWhoseTemporaryFolderEveryoneCanChange_RunsItsCopyFromTheSystemsOwn) {
    ASSERT_EQ(install().exitCode, 0u);
    const std::wstring shared = L"C:\\shared-temp";
    // Made by the host, because the test needs the Unix mode that lets everyone write.
    ASSERT_TRUE(runOnHost("mkdir -p " + onHost(shared) + " && chmod 777 " + onHost(shared)));
    wchar_t temp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", temp, MAX_PATH);
    // GetTempPathW looks at TMP first and at TEMP next, so both are set. The removal inherits them
    // from this process.
    SetEnvironmentVariableW(L"TMP", shared.c_str());
    SetEnvironmentVariableW(L"TEMP", shared.c_str());
    const Finished removed = remove();
    // Put back before the first assertion, since a failing ASSERT would leave the test with the
    // changed folder still set for those after it. Both get the value that TMP had.
    SetEnvironmentVariableW(L"TMP", temp);
    SetEnvironmentVariableW(L"TEMP", temp);
    ASSERT_TRUE(removed.everythingEnded);
    EXPECT_EQ(removed.exitCode, 0u);
    EXPECT_FALSE(exists(kInstalled));
    const std::vector<std::string> records = valueNames(kUninstallKey);
    // Fatal, because front() follows; the one record is that of the copy the removal ran from.
    ASSERT_EQ(records.size(), 1u);
    const std::string copy = value(kUninstallKey, wide(records.front())).value_or("");
    // The system's temporary folder, whatever the case the system gives its name in.
    const std::string expected = utf8(windowsFolder()) + "\\temp\\install-";
    // Compares only the beginning, as the rest of the folder's name varies, and TRUE ignores case.
    // A missing record gives an empty text, which simply compares as unequal.
    EXPECT_EQ(CompareStringOrdinal(wide(copy.substr(0, expected.size())).c_str(), -1, wide(expected).c_str(), -1, TRUE), CSTR_EQUAL)
        << copy;
    ASSERT_TRUE(runOnHost("rm -rf " + onHost(shared)));
}

}  // namespace
}  // namespace installer_test
