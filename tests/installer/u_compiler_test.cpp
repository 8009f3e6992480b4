// The install.ini reader on the worked example and the edge cases: headers found in any
// case and anywhere, lists that end at the next header, entries with spaces, the syntax
// error, the recorded installation folder, the package name's version and family.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "u_compiler.h"

namespace installer {
namespace {

// The text ends inside [CleanUp] with no header after it. Reading that last list to its end needs
// the "[InstDir]" that Save_Inst_Dir() appends.
const std::string kExample =
    "[Install]\r\nDriver MTXR V2.10\r\n[Fonts]\r\n\\fontes\\mtxfont.ttf\r\n[System32]\r\n\\sys\\mtxport32.dll\r\n"
    "[system64]\r\n\\sys\\mtxport64.dll\r\n[execW7]\r\nInstalar o driver USB da impressora?\r\n\\driver\\setup32.exe\r\n"
    "[execW764]\r\nInstalar o driver USB da impressora?\r\n\\driver\\setup64.exe\r\n[R_execW764]\r\n"
    "Remover o driver USB da impressora?\r\n\\driver\\remove64.exe\r\n[Desktop]\r\n\\Olvane.exe\r\n[Start]\r\n"
    "\\Olvane.exe\r\n\\Tillbell.exe\r\n[StartUp]\r\n\\Tillbell.exe\r\n[CleanUp]\r\n\\driver\\setup32.exe\r\n";

// The entries of a section as the section routines read them; nothing when it is missing.
std::vector<std::string> list(Script &script, const std::string &header) {
    std::vector<std::string> entries;
    // A successful search also leaves the reader just behind the header, so the GetString() calls
    // below deliver that section's entries.
    if (script.PosInFile(header) < 0) return entries;
    for (;;) {
        const std::string token = script.GetString();
        // The next header comes back as a token that is no valid data, which ends the list. A
        // character outside the token set throws SyntaxError out of this helper instead.
        if (!Script::IsValidData(token)) return entries;
        entries.push_back(token);
    }
}

Script loaded(const std::string &content) {
    Script script;
    script.Load(content);
    return script;
}

TEST(Script, WorkedExampleReadsSectionBySection) {
    Script script = loaded(kExample);
    std::string saved;
    // The callback stands in for the file: it receives the complete new text, and its result
    // becomes the result of the call.
    EXPECT_TRUE(script.Save_Inst_Dir("/opt/Driver MTXR", [&](const std::string &text) {
        saved = text;
        return true;
    }));
    // The script's own text has to change as well, since the lists below are read from it and not
    // from the saved copy.
    EXPECT_EQ(saved, script.text());
    EXPECT_TRUE(saved.ends_with("[InstDir]\r\n/opt/Driver MTXR\r\n"));
    EXPECT_EQ(list(script, "[Fonts]"), std::vector<std::string>{"\\fontes\\mtxfont.ttf"});
    EXPECT_EQ(list(script, "[execW764]"),
              (std::vector<std::string>{"Instalar o driver USB da impressora?", "\\driver\\setup64.exe"}));
    EXPECT_EQ(list(script, "[Start]"), (std::vector<std::string>{"\\Olvane.exe", "\\Tillbell.exe"}));
    // The last list ends at the appended "[InstDir]".
    EXPECT_EQ(list(script, "[CleanUp]"), std::vector<std::string>{"\\driver\\setup32.exe"});
    EXPECT_EQ(list(script, "[Missing]"), std::vector<std::string>{});
    // The search may go back to an earlier section; each one starts from the beginning of the
    // text.
    ASSERT_GE(script.PosInFile("[Install]"), 0);
    EXPECT_EQ(script.GetSentence(), "Driver MTXR V2.10");
}

TEST(Script, HeadersMatchInAnyCaseAndAnywhere) {
    // Reading starts behind "[fonts]" in the package line, so the rest of that line, "b V1", is
    // the only entry. The real "[FONTS]" header then ends the list and "\a.ttf" is never reached.
    Script script = loaded("[Install]\r\nA [fonts] b V1\r\n[FONTS]\r\n\\a.ttf\r\n[X]\r\n");
    // The first occurrence, inside the package line, counts.
    EXPECT_EQ(list(script, "[Fonts]"), std::vector<std::string>{"b V1"});
    EXPECT_EQ(list(script, "[fOnTs]"), std::vector<std::string>{"b V1"});
}

TEST(Script, EntriesKeepInnerAndTrailingSpacesAndTwoHeadersGiveAnEmptyList) {
    // Leading spaces and the blank line are skipped, while the space inside the name and the two
    // at its end belong to the entry. "[Start]" meets "[End]" at once and gives an empty list,
    // just as a missing section does in this helper.
    Script script = loaded("[Desktop]\r\n   \\Meu Programa\\app.exe  \r\n\r\n[Start]\r\n[End]\r\n");
    EXPECT_EQ(list(script, "[Desktop]"), std::vector<std::string>{"\\Meu Programa\\app.exe  "});
    EXPECT_EQ(list(script, "[Start]"), std::vector<std::string>{});
}

struct SyntaxCase {
    const char *name;
    std::string script;
    std::vector<std::string> before;  // entries read before the error
    std::string message;
};

// Gives failure output the case's name in place of the struct's raw bytes.
std::ostream &operator<<(std::ostream &out, const SyntaxCase &c) { return out << c.name; }

class ScriptSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(ScriptSyntax, StopsAtACharacterOutsideTheTokenSet) {
    Script script = loaded(GetParam().script);
    // Places the reader behind the header; without it the loop below would not read the entries.
    ASSERT_GE(script.PosInFile("[Fonts]"), 0);
    std::vector<std::string> read;
    try {
        // Only an exception may leave this loop. Reaching the break means that a header was
        // accepted where the error was due, and the test fails.
        for (;;) {
            const std::string token = script.GetString();
            if (!Script::IsValidData(token)) break;
            read.push_back(token);
        }
        ADD_FAILURE() << "no syntax error";
    } catch (const SyntaxError &error) {
        EXPECT_EQ(error.what(), GetParam().message);
    }
    // Checked after the catch, so entries delivered before the error count as well.
    EXPECT_EQ(read, GetParam().before);
}

// A bad character ends the current token, and the error follows on the next read: "C:\b.ttf" first
// delivers "C", then fails on ":". A UTF-8 character is named whole, with its two, three or four
// bytes. A lone \xE7 followed by "a" is no valid sequence, so that one byte is named; "\x61"
// spells the "a" because a plain letter would be swallowed by the hex escape. A list that runs
// into the end of the text fails with nothing after "Found".
INSTANTIATE_TEST_SUITE_P(
    Entries, ScriptSyntax,
    ::testing::Values(SyntaxCase{"Dash", "[Fonts]\r\n-a.ttf\r\n[X]\r\n", {}, "Erro em install.ini String Expected, Found -"},
                      SyntaxCase{"Colon", "[Fonts]\r\n\\a.ttf\r\nC:\\b.ttf\r\n[X]\r\n", {"\\a.ttf", "C"},
                                 "Erro em install.ini String Expected, Found :"},
                      SyntaxCase{"AccentedLetter", "[Fonts]\r\n\\fonte\xE7\x61.ttf\r\n[X]\r\n", {"\\fonte"},
                                 "Erro em install.ini String Expected, Found \xE7"},
                      SyntaxCase{"Utf8TwoBytes", "[Fonts]\r\n\\a\r\n\xC3\xA9.ttf\r\n[X]\r\n", {"\\a"},
                                 "Erro em install.ini String Expected, Found \xC3\xA9"},
                      SyntaxCase{"Utf8ThreeBytes", "[Fonts]\r\n\\pre\xE2\x82\xAC\r\n[X]\r\n", {"\\pre"},
                                 "Erro em install.ini String Expected, Found \xE2\x82\xAC"},
                      SyntaxCase{"Utf8FourBytes", "[Fonts]\r\n\xF0\x9F\x96\xA8\r\n[X]\r\n", {},
                                 "Erro em install.ini String Expected, Found \xF0\x9F\x96\xA8"},
                      SyntaxCase{"ListAtTheEndWithNoHeaderAfter", "[Fonts]\r\n\\a.ttf\r\n", {"\\a.ttf"},
                                 "Erro em install.ini String Expected, Found "}),
    [](const ::testing::TestParamInfo<SyntaxCase> &row) { return std::string(row.param.name); });

TEST(Script, SentenceErrorNamesAValidCharacter) {
    // GetSentence() must fail on the "*" that begins the package line, with its own wording for
    // what it expected.
    Script script = loaded("[Install]\r\n*pacote\r\n[X]\r\n");
    ASSERT_GE(script.PosInFile("[Install]"), 0);
    try {
        script.GetSentence();
        ADD_FAILURE() << "no syntax error";
    } catch (const SyntaxError &error) {
        EXPECT_STREQ(error.what(), "Erro em install.ini Caractere Válido Expected, Found *");
    }
}

TEST(Script, TheLastLineFeedIsNeverDelivered) {
    Script script = loaded("[A]\nb");
    // Load() turns the single line feed into CR LF and also ends the last line, which had no end.
    EXPECT_EQ(script.text(), "[A]\r\nb\r\n");
    ASSERT_GE(script.PosInFile("[A]"), 0);
    EXPECT_EQ(script.GetString(), "b");
    // After the last entry the reader stands at the end, shown by a zero character. Reading once
    // more must stay there and not run past the text.
    EXPECT_EQ(script.LOOK, '\0');
    script.GetChar();
    EXPECT_EQ(script.LOOK, '\0');
    // An empty script has no header to find, and the search must cope with a text shorter than the
    // header.
    EXPECT_EQ(loaded("").PosInFile("[Install]"), -1);
    // The search stops two characters short of the end: the header and its line end fit.
    EXPECT_GT(loaded("[Install]").PosInFile("[Install]"), 0);
    EXPECT_EQ(loaded("[Install").PosInFile("[Install]"), -1);
}

TEST(Script, LoadsAnyLineEndAndRefusesAMissingFile) {
    const std::string path = "/tmp/line_ends.ini";
    // One sample of each line end: CR, LF, CR LF, and none on the last line. The temporary stream
    // closes at the end of the statement, so the file is complete before it is loaded.
    std::ofstream(path, std::ios::binary) << "[Fonts]\r\\a.ttf\n\\b.ttf\r\n[X]";
    Script script;
    ASSERT_TRUE(script.LoadIniFile(path));
    EXPECT_EQ(script.INIFILE, (std::vector<std::string>{"[Fonts]", "\\a.ttf", "\\b.ttf", "[X]"}));
    EXPECT_EQ(list(script, "[Fonts]"), (std::vector<std::string>{"\\a.ttf", "\\b.ttf"}));
    EXPECT_FALSE(script.LoadIniFile("/tmp/no-such-install.ini"));
}

TEST(Script, InstallingAgainLeavesOneInstDirWithTheLastFolder) {
    const std::string path = "/tmp/install_again.ini";
    // Each save replaces the whole file, so the second text is not appended to the first. The
    // stream's state after writing becomes the callback's result.
    auto save = [&](const std::string &text) { return static_cast<bool>(std::ofstream(path, std::ios::binary | std::ios::trunc) << text); };
    Script script = loaded(kExample);
    EXPECT_TRUE(script.Save_Inst_Dir("/opt/first", save));
    // The same script object is saved twice, so the section appended by the first call is already
    // in its text and has to be replaced.
    EXPECT_TRUE(script.Save_Inst_Dir("/opt/second", save));
    Script reread;
    ASSERT_TRUE(reread.LoadIniFile(path));
    // Counted in the reread file, which shows what a later run would find, not what the object
    // holds in memory.
    std::size_t headers = 0;
    for (const std::string &line : reread.INIFILE) headers += line == "[InstDir]" ? 1 : 0;
    EXPECT_EQ(headers, 1u);
    EXPECT_EQ(reread.INIFILE.back(), "/opt/second");
    EXPECT_EQ(reread.INIFILE[reread.INIFILE.size() - 2], "[InstDir]");
    // A callback that reports failure makes the whole call fail.
    EXPECT_FALSE(script.Save_Inst_Dir("/opt/x", [](const std::string &) { return false; }));
}

TEST(PackageName, VersionAndFamily) {
    EXPECT_EQ(packageVersion("Driver MTXR V2.10"), "2.10");
    EXPECT_EQ(packageFamily("Driver MTXR V2.10"), "Driver MTXR");
    // The version stops after five characters, so "2.10.3" comes back as "2.10." with its dot.
    EXPECT_EQ(packageVersion("Driver MTXR V2.10.3"), "2.10.");
    // The family already ends before the separate "3", not only before the version: "Pacote 3
    // V1.0" gives "Pacote".
    EXPECT_EQ(packageFamily("Pacote 3 V1.0"), "Pacote");
}

}  // namespace
}  // namespace installer
