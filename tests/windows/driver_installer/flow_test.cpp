// The Windows installation flow with stand-ins for the system's tools: a Windows folder of
// the test's own holds them under System32 (and Sysnative), the package is a copy of the
// real Driver folder, and each tool is really started (CreateProcess) and waited for. The
// stand-ins record how they were started and end with the code the test chose.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <setupapi.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "exec_cmd.h"
#include "installation.h"
#include "stand_in_calls.h"
#include "win32/window_kit.h"
#include "windows/command_line.h"
#include "windows/is_win64.h"
#include "windows/windows_driver_platform.h"

namespace varaset {
namespace {

using test::ScratchFolder;
using test::StandInRecord;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr const char *kTools[] = {"pnputil.exe", "cscript.exe", "rundll32.exe"};

// A Windows folder with the stand-ins in System32 and, when asked, in Sysnative; and a
// package folder with the real package's files.
struct System {
    // The members are built before this body runs, so the folders already exist and the record's
    // folder is already in the environment that the tools inherit.
    explicit System(bool sysnative = false) {
        test::makeFolder(windows / "System32");
        for (const char *tool : kTools) test::copyFile(standIn, windows / "System32" + "\\" + tool);
        if (sysnative) {
            test::makeFolder(windows / "Sysnative");
            // cscript.exe is left out, so a flow that looked for it in Sysnative would not find it
            // there.
            for (const char *tool : {"pnputil.exe", "rundll32.exe"}) {
                test::copyFile(standIn, windows / "Sysnative" + "\\" + tool);
            }
        }
        for (const char *file : {"RCP80EN.inf", "MTXR410.GPD", "prnport.vbs"}) {
            // One test deletes some of these files, so it works on copies and leaves the package
            // beside the test program whole.
            test::copyFile(test::besideThisProgram("Driver\\") + file, driver / file);
        }
    }

    // The tests pass three pairs: (false, true) is a 64-bit program, (false, false) is 32-bit
    // Windows, and (true, false) is a 32-bit program under the 32-bit layer of 64-bit Windows. The
    // first value becomes the answer of the layout's isWin64.
    WindowsLayout layout(bool wow64, bool program64) const {
        return {windows.path(), driver.path(), [wow64] { return wow64; }, program64};
    }

    // Runs the installation; the error's text, or nothing when it succeeded.
    std::optional<std::string> install(const WindowsLayout &layout) const {
        try {
            installDriver(WindowsDriverPlatform(layout));
        } catch (const std::exception &error) {
            // The text is copied because what() points into the exception, which ends with this
            // handler.
            return std::string(error.what());
        }
        return std::nullopt;
    }

    std::string system32(const char *tool) const { return windows / "System32" + "\\" + tool; }
    std::string sysnative(const char *tool) const { return windows / "Sysnative" + "\\" + tool; }
    std::string inf() const { return driver / "RCP80EN.inf"; }
    std::string portScript() const { return driver / "prnport.vbs"; }

    const std::string standIn = test::besideThisProgram("varaset_stand_in_tool.exe");
    StandInRecord record;
    ScratchFolder windows{"windows"};
    ScratchFolder driver{"Driver"};
};

std::vector<std::string> toolsOf(const std::vector<test::ToolCall> &calls) {
    std::vector<std::string> tools;
    for (const test::ToolCall &call : calls) tools.push_back(call.tool);
    return tools;
}

std::string folderOf(const std::string &path) { return path.substr(0, path.find_last_of('\\')); }

TEST(DriverInstallerFlowWindows, A64BitProgramRunsPortDriverAndPrinterInOrderAsWritten) {
    System system;
    ASSERT_EQ(system.install(system.layout(false, true)), std::nullopt);

    const auto calls = system.record.calls();
    // ASSERT stops the test here, since the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_THAT(toolsOf(calls), ElementsAre(system.system32("cscript.exe"), system.system32("pnputil.exe"),
                                            system.system32("rundll32.exe")));
    // The raw line pins the quoting, which the parsed arguments no longer show: LPT1: is written
    // in quotes though it has no space, while the switches stay bare.
    EXPECT_EQ(calls[0].line, "\"" + system.system32("cscript.exe") + "\" //nologo \"" + system.portScript() +
                                 "\" -a -r \"LPT1:\"");
    EXPECT_THAT(calls[0].arguments, ElementsAre("//nologo", system.portScript(), "-a", "-r", "LPT1:"));
    EXPECT_EQ(calls[1].line,
              "\"" + system.system32("pnputil.exe") + "\" /add-driver \"" + system.inf() + "\" /install");
    EXPECT_THAT(calls[1].arguments, ElementsAre("/add-driver", system.inf(), "/install"));
    EXPECT_EQ(calls[2].line, "\"" + system.system32("rundll32.exe") +
                                 "\" printui.dll,PrintUIEntry /if /b \"Vorn Printer MTX-R410\" /r \"LPT1:\" /m \"80mm "
                                 "Series Printer\" /f \"" +
                                 system.inf() + "\"");
    // The name after /m has to be a model that the INF lists; the package test below looks up the
    // same text in it.
    EXPECT_THAT(calls[2].arguments, ElementsAre("printui.dll,PrintUIEntry", "/if", "/b", "Vorn Printer MTX-R410", "/r",
                                                "LPT1:", "/m", "80mm Series Printer", "/f", system.inf()));
    // Each tool runs in its own folder, not in one the user may have chosen.
    for (const test::ToolCall &call : calls) EXPECT_EQ(call.folder, folderOf(call.tool)) << call.tool;
}

TEST(DriverInstallerFlowWindows, On32BitWindowsTheDriverToolGetsDashAAndThePackageOnly) {
    System system(true);
    ASSERT_EQ(system.install(system.layout(false, false)), std::nullopt);
    const auto calls = system.record.calls();
    ASSERT_EQ(calls.size(), 3u);
    // The driver tool comes from Sysnative whenever that folder has it; the library runner
    // only under the 32-bit layer.
    EXPECT_EQ(calls[1].tool, system.sysnative("pnputil.exe"));
    EXPECT_THAT(calls[1].arguments, ElementsAre("-a", system.inf()));
    // This set-up has a rundll32.exe in Sysnative too, so the System32 path is a choice and not a
    // fallback.
    EXPECT_EQ(calls[2].tool, system.system32("rundll32.exe"));
}

TEST(DriverInstallerFlowWindows, UnderThe32BitLayerThe64BitToolsComeFromSysnative) {
    System system(true);
    ASSERT_EQ(system.install(system.layout(true, false)), std::nullopt);
    const auto calls = system.record.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_THAT(toolsOf(calls), ElementsAre(system.system32("cscript.exe"), system.sysnative("pnputil.exe"),
                                            system.sysnative("rundll32.exe")));
    // The switches follow Windows and not the program: this one is 32-bit as in the test above,
    // yet it gets the /add-driver form because the Windows beneath it is 64-bit.
    EXPECT_THAT(calls[1].arguments, ElementsAre("/add-driver", system.inf(), "/install"));
}

struct ExitCodeCase {
    const char *tool;
    int code;
    std::optional<std::string> failure;  // nothing: the installation succeeds
    // Counts the failing tool as well, since it had to run to give its code: a failure of
    // cscript.exe gives 1, of pnputil.exe 2 and of rundll32.exe 3.
    std::size_t toolsRun;
};

class DriverInstallerExitCodes : public testing::TestWithParam<ExitCodeCase> {};

TEST_P(DriverInstallerExitCodes, EachStepAcceptsItsCodesAndStopsAtTheFirstFailure) {
    const ExitCodeCase &c = GetParam();
    System system;
    // Only this tool gets an exit file. The others find none and end with 0, so the outcome
    // depends on this one code.
    system.record.setExitCode(c.tool, c.code);
    EXPECT_EQ(system.install(system.layout(false, true)), c.failure);
    EXPECT_EQ(system.record.calls().size(), c.toolsRun);
}

// Code 3 separates the steps: from pnputil.exe it is accepted and all three tools run, from the
// other two it is a failure. Code -1 must come back signed; read as unsigned it would appear in
// the message as 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Steps, DriverInstallerExitCodes,
    testing::Values(ExitCodeCase{"cscript.exe", 1, "Não foi possível criar a porta de impressão (LPT1).", 1},
                    ExitCodeCase{"cscript.exe", 3, "Não foi possível criar a porta de impressão (LPT1).", 1},
                    ExitCodeCase{"pnputil.exe", 0, std::nullopt, 3}, ExitCodeCase{"pnputil.exe", 3, std::nullopt, 3},
                    ExitCodeCase{"pnputil.exe", 1, "Falha ao instalar o driver. Código: 1", 2},
                    ExitCodeCase{"pnputil.exe", 2, "Falha ao instalar o driver. Código: 2", 2},
                    ExitCodeCase{"pnputil.exe", 259, "Falha ao instalar o driver. Código: 259", 2},
                    ExitCodeCase{"pnputil.exe", -1, "Falha ao instalar o driver. Código: -1", 2},
                    ExitCodeCase{"rundll32.exe", 1, "Não foi possível criar a impressora no Windows.", 3},
                    ExitCodeCase{"rundll32.exe", 3, "Não foi possível criar a impressora no Windows.", 3}));

// Files are removed in the reverse of the order in which the flow checks them, and they stay
// removed, so each new message must win over the earlier ones. With the script, cscript.exe and
// pnputil.exe all gone, the error names pnputil.exe, which shows that it is checked before the
// other two.
TEST(DriverInstallerFlowWindows, MissingFilesAndToolsFailInOrderBeforeAnythingRuns) {
    System system;
    const WindowsLayout layout = system.layout(false, true);
    // ASSERT_TRUE returns from the lambda only: a failed delete is reported, but the test goes on.
    const auto remove = [](const std::string &path) { ASSERT_TRUE(DeleteFileA(path.c_str())) << path; };

    remove(system.portScript());
    EXPECT_EQ(system.install(layout), "prnport.vbs não encontrado:\r\n" + system.portScript());
    remove(system.system32("cscript.exe"));
    EXPECT_EQ(system.install(layout), "cscript.exe não encontrado no Windows.");
    remove(system.system32("pnputil.exe"));
    EXPECT_EQ(system.install(layout), "pnputil.exe não encontrado no Windows.");
    remove(system.inf());
    EXPECT_EQ(system.install(layout), "Arquivo do driver não encontrado:\r\n" + system.inf());
    EXPECT_THAT(system.record.calls(), IsEmpty());
}

TEST(DriverInstallerFlowWindows, WithoutAWindowsFolderNoToolIsFound) {
    System system;
    WindowsLayout layout = system.layout(false, true);
    // The INF is still in place, so its check passes and pnputil.exe, the first tool looked for,
    // gives the message.
    layout.windowsFolder.clear();
    EXPECT_EQ(system.install(layout), "pnputil.exe não encontrado no Windows.");
    EXPECT_THAT(system.record.calls(), IsEmpty());
}

TEST(DriverInstallerFlowWindows, AFailingSixtyFourBitTestStopsBeforeThePort) {
    System system;
    WindowsLayout layout = system.layout(false, true);
    // The return type has to be written out: a body that only throws is deduced as void, which
    // does not convert to a function returning bool.
    layout.isWin64 = []() -> bool { throw InstallError("Invalid handle"); };
    EXPECT_EQ(system.install(layout), "Invalid handle");
    EXPECT_THAT(system.record.calls(), IsEmpty());
}

TEST(DriverInstallerFlowWindows, AToolThatCannotStartIsTheErrorAndTheNextStepDoesNotRun) {
    System system;
    // A file of the tool's name that is no program.
    ASSERT_TRUE(test::writeFile(system.system32("pnputil.exe"), "not a program"));
    // The file exists, so the check for missing tools passes and the failure comes when the
    // process is started. By then the port step has run, which is why cscript.exe is on record.
    const auto failure = system.install(system.layout(false, true));
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, HasSubstr("Não foi possível iniciar " + system.system32("pnputil.exe")));
    EXPECT_THAT(toolsOf(system.record.calls()), ElementsAre(system.system32("cscript.exe")));
}

TEST(DriverInstallerExecCmdWindows, ReturnsTheExitCodeAndRaisesForAMissingProgram) {
    System system;
    system.record.setExitCode("cscript.exe", 42);
    // The argument with a space must arrive whole and the empty one as an argument of its own. A
    // nonzero code is a plain result here; judging it is left to the caller.
    EXPECT_EQ(ExecCmd(system.system32("cscript.exe"), {"x y", ""}), 42);
    const auto calls = system.record.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].arguments, ElementsAre("x y", ""));
    EXPECT_THROW(ExecCmd(system.windows / "none.exe", {}), StartError);
}

TEST(DriverInstallerCommandLine, ArgumentsReadBackAsTheyWere) {
    struct Case {
        std::wstring argument;
        std::wstring written;
    };
    const std::vector<Case> cases = {
        {L"/add-driver", L"/add-driver"},
        {L"printui.dll,PrintUIEntry", L"printui.dll,PrintUIEntry"},
        {L"LPT1:", L"\"LPT1:\""},
        {L"Vorn Printer MTX-R410", L"\"Vorn Printer MTX-R410\""},
        {L"C:\\Program Files\\Varaset\\Driver\\RCP80EN.inf", L"\"C:\\Program Files\\Varaset\\Driver\\RCP80EN.inf\""},
        {L"", L"\"\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"C:\\folder\\", L"\"C:\\folder\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
    };
    std::vector<std::wstring> arguments;
    for (const Case &c : cases) {
        EXPECT_EQ(commandLineArgument(c.argument), c.written);
        arguments.push_back(c.argument);
    }
    const std::wstring line = commandLineOf(L"C:\\Windows\\System32\\tool.exe", arguments);
    int count = 0;
    wchar_t **read = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(read, nullptr);
    // Entry 0 is the program, so the nine arguments give a count of 10. The strings are copied out
    // before LocalFree releases the block that holds them.
    std::vector<std::wstring> readBack(read + 1, read + count);
    LocalFree(read);
    EXPECT_THAT(readBack, ElementsAreArray(arguments));
}

// Despite its name, the function answers whether the process runs under the 32-bit layer, so false
// is right here even on 64-bit Windows.
TEST(DriverInstallerIsWin64, ASixtyFourBitProgramIsNotUnderThe32BitLayer) {
    // This test program is a 64-bit program, as Varaset.exe is.
    EXPECT_FALSE(IsWin64());
}

// The package's port script under the system's own script host: the port the printer is
// added on must be one that Windows lists.
TEST(DriverInstallerPortScript, AnswersWhetherTheLocalPortExists) {
    wchar_t windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::string cscript = desktop::win32::narrow(windows) + "\\System32\\cscript.exe";
    const std::string script = test::besideThisProgram("Driver\\prnport.vbs");
    struct Case {
        std::vector<std::string> arguments;
        int code;
    };
    // Code 0 is a listed port, in either letter case, and 2 a port that is not listed. Code 1
    // covers arguments the script refuses: a path before the port, a missing port or action, or an
    // unknown switch.
    const std::vector<Case> cases = {
        {{"-a", "-r", "LPT1:"}, 0}, {{"-a", "-r", "lpt2:"}, 0},  {{"-a", "-r", "LPT9:"}, 2},
        {{"-a", "-r", "..\\LPT1:"}, 1}, {{"-a"}, 1}, {{"-r", "LPT1:"}, 1}, {{"-x"}, 1},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments = {"//nologo", script};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(ExecCmd(cscript, arguments), c.code) << testing::PrintToString(c.arguments);
    }
}

// The package as the system's INF parser reads it: a printer-class INF whose models for
// 64-bit and 32-bit Windows name the model the printer is added with, on Unidrv, with
// every file it copies in the package.
TEST(DriverInstallerPackage, TheInfIsAPrinterClassPackageOfTheModel) {
    const std::wstring path = desktop::win32::widen(test::besideThisProgram("Driver\\RCP80EN.inf"));
    UINT errorLine = 0;
    HINF handle = SetupOpenInfFileW(path.c_str(), nullptr, INF_STYLE_WIN4, &errorLine);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "line " << errorLine;

    // Field 0 of an INF line is its key, so field 1 is the first value after the equals sign. A
    // missing line and an unreadable field both give an empty string, which then fails the
    // comparison.
    const auto value = [&](const wchar_t *section, const wchar_t *key, DWORD field) {
        INFCONTEXT line{};
        wchar_t text[256] = {};
        if (!SetupFindFirstLineW(handle, section, key, &line)) return std::wstring();
        if (!SetupGetStringFieldW(&line, field, text, 256, nullptr)) return std::wstring();
        return std::wstring(text);
    };
    EXPECT_EQ(value(L"Version", L"Class", 1), L"Printer");
    EXPECT_EQ(value(L"Version", L"ClassGUID", 1), L"{4D36E979-E325-11CE-BFC1-08002BE10318}");
    EXPECT_EQ(value(L"Version", L"Signature", 1), L"$Windows NT$");
    for (const wchar_t *models : {L"Vorn.NTamd64", L"Vorn.NTx86"}) {
        // The model's first field names its install section, and the lookups below go through that
        // name. Here the section is called MTXR410.GPD, just like the file it copies.
        const std::wstring install = value(models, L"80mm Series Printer", 1);
        EXPECT_EQ(install, L"MTXR410.GPD") << models;
        EXPECT_EQ(value(install.c_str(), L"DataSection", 1), L"UNIDRV_DATA");
        EXPECT_EQ(value(install.c_str(), L"Include", 1), L"NTPRINT.INF");
        EXPECT_EQ(value(install.c_str(), L"Needs", 1), L"UNIDRV.OEM");
        // The @ marks a single file to copy; without it the value would name a section that lists
        // files.
        EXPECT_EQ(value(install.c_str(), L"CopyFiles", 1), L"@MTXR410.GPD");
    }
    EXPECT_EQ(value(L"SourceDisksFiles", L"MTXR410.GPD", 1), L"1");
    SetupCloseInfFile(handle);
    EXPECT_NE(GetFileAttributesA(test::besideThisProgram("Driver\\MTXR410.GPD").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Varaset.exe carries a manifest that asks for administrator rights.
TEST(DriverInstallerProgramWindows, TheManifestRequiresTheAdministrator) {
    // Loading as data maps the resources without running the program, so the test itself needs no
    // administrator rights.
    HMODULE program = LoadLibraryExA(test::besideThisProgram("Varaset.exe").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    HRSRC resource = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr);
    const DWORD size = SizeofResource(program, resource);
    const char *bytes = static_cast<const char *>(LockResource(LoadResource(program, resource)));
    // The resource has no terminating zero, so its size sets the length. The copy must be made
    // before FreeLibrary, which ends the life of the mapped bytes.
    const std::string manifest(bytes, size);
    FreeLibrary(program);
    EXPECT_THAT(manifest, HasSubstr("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"));
}

}  // namespace
}  // namespace varaset
