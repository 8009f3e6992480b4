// The reader of install.ini: the script held as its lines and read as one text (every
// line ended by CR LF) through a character-level lexer. Sections are found by searching
// for their header anywhere in the text; a list of entries ends at the first token that
// holds "[". Characters are single bytes; letters compare case-insensitively in ASCII only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace installer {

// The script's syntax error: "Erro em install.ini " + item + " Expected, Found " + the
// character. The program shows it and ends at once (exit code 0), undoing nothing.
class SyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest script read: far beyond any package's, and read whole into memory.
inline constexpr std::size_t kScriptLimit = std::size_t(1) << 20;

class Script {
public:
    // The loaded script, one entry per line.
    std::vector<std::string> INIFILE;
    // 1-based index, in the joined text, of the next character to read.
    std::int32_t BUFPTR = 0;
    // The character most recently read; 0 at the end of the text.
    char LOOK = 0;

    // Loads the file (any of CR LF, LF or CR ends a line); false when it does not exist,
    // is no regular file (a FIFO is not waited on) or cannot be read.
    bool LoadIniFile(const std::string &FILENAME);
    // The same from the file's bytes.
    void Load(const std::string &content);

    static bool IsWhite(char c);
    static bool IsAlphaPlus(char c);  // the token set without the digits
    static bool IsDigit(char c);
    static bool IsAlNumPlus(char c);  // the token set: space . ? _ [ ] \ letters digits

    void GetChar();
    void SkipWhite();
    // One token, then the white space after it; SyntaxError when none can start here.
    std::string GetString();
    std::string GetSentence();
    [[noreturn]] void Expected(const std::string &S) const;

    // Finds the header (case-insensitively, anywhere in the text) and stands on the first
    // token after it; -1 when it is not found.
    std::int32_t PosInFile(const std::string &STR);
    // True when the token is not empty and holds no "[" (the list goes on).
    static bool IsValidData(const std::string &DATA);

    // Records the base folder as the last section ("[InstDir]" and the folder, replacing
    // an earlier one) and saves the script's text with `save`; false when that fails.
    bool Save_Inst_Dir(const std::string &INSTDIR, const std::function<bool(const std::string &text)> &save);

    // The lines joined, each ended by CR LF.
    std::string text() const;

private:
    // The two token readers differ only in the item their syntax error names.
    std::string readToken(const std::string &expectedItem);

    std::string joined_;  // kept in step with INIFILE
};

class Questions;
struct RunState;

// Reads the package name ("[Install]") into PACOTE and asks the first question: "Instala
// <name> ?" (No ends the program, exit code 0) or, removing, "Desinstala <name> ?" (No
// fails with "Abortando desinstalação"; "[InstDir]" must be there). A missing header
// fails with "Problemas no arquivo install.ini".
void Check_Install(Script &script, RunState &state, Questions &questions);

// The two values taken from a package name: the up to 5 characters after its first
// upper-case "V", and the text before that "V" cut back to its last letter.
std::string packageVersion(const std::string &PACOTE);
std::string packageFamily(const std::string &PACOTE);

}  // namespace installer
