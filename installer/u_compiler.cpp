#include "u_compiler.h"

#include "host_files.h"
#include "platform/questions.h"
#include "run_state.h"
#include "u_log.h"

namespace installer {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Blank lines are kept as empty strings, and a last line without an ending still counts:
// "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string &content) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The 0-based place of the first case-insensitive occurrence of `what`, searched where the
// header search looks (it stops short of the text's last two characters), or npos.
std::size_t findHeader(const std::string &text, const std::string &what) {
    const std::size_t N = text.size();
    const std::size_t L = what.size();
    // The text ends with CR LF, so a header on the last line is still found: for "[Install]\r\n" N
    // is 11 and L is 9, and p = 0 passes as 10 < 11.
    for (std::size_t p = 0; p + L + 1 < N; ++p) {
        bool same = true;
        for (std::size_t i = 0; i < L && same; ++i) same = upper(text[p + i]) == upper(what[i]);
        if (same) return p;
    }
    return std::string::npos;
}

std::string join(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) text += line + "\r\n";
    return text;
}

}  // namespace

bool Script::LoadIniFile(const std::string &FILENAME) {
    BUFPTR = 0;
    const std::optional<std::string> content = readRegularFile(FILENAME);
    if (!content) return false;
    Load(*content);
    return true;
}

void Script::Load(const std::string &content) {
    BUFPTR = 0;
    INIFILE = splitLines(content);
    joined_ = join(INIFILE);
}

std::string Script::text() const { return joined_; }

bool Script::IsWhite(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool Script::IsAlphaPlus(char c) {
    return isLetter(c) || c == ' ' || c == '.' || c == '?' || c == '_' || c == '[' || c == ']' || c == '\\';
}

bool Script::IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Script::IsAlNumPlus(char c) { return IsAlphaPlus(c) || IsDigit(c); }

// Delivers the character at BUFPTR and steps past it, so after a read BUFPTR is one beyond LOOK.
// With BUFPTR at 0, as Load leaves it, the first call gives only the end mark and moves to 1. At
// the end BUFPTR stays put and further calls repeat the end mark.
void Script::GetChar() {
    const auto length = static_cast<std::int32_t>(joined_.size());
    // The text's last character (the final LF) is never delivered: the end mark is.
    LOOK = BUFPTR >= 1 && BUFPTR <= length ? joined_[static_cast<std::size_t>(BUFPTR - 1)] : '\0';
    if (BUFPTR < length) {
        ++BUFPTR;
    } else {
        LOOK = '\0';
    }
}

void Script::SkipWhite() {
    while (IsWhite(LOOK)) GetChar();
}

void Script::Expected(const std::string &S) const {
    std::string found;
    if (LOOK != '\0') found += LOOK;
    // A character of several bytes (the script is UTF-8 here) is shown whole: its lead byte
    // is LOOK, the bytes that continue it are the next ones of the text.
    const auto lead = static_cast<unsigned char>(LOOK);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
    for (std::size_t at = static_cast<std::size_t>(BUFPTR) - 1; found.size() < length && at < joined_.size(); ++at) {
        if ((static_cast<unsigned char>(joined_[at]) & 0xC0) != 0x80) break;
        found += joined_[at];
    }
    throw SyntaxError("Erro em install.ini " + S + " Expected, Found " + found);
}

// Spaces belong to the token set, so a token runs through "Program Files" and keeps trailing
// spaces. The CR at the line's end stops it, and so does a character such as "-", on which the
// next call would then fail.
std::string Script::readToken(const std::string &expectedItem) {
    if (!IsAlNumPlus(LOOK)) Expected(expectedItem);
    std::string token;
    while (IsAlNumPlus(LOOK)) {
        token += LOOK;
        GetChar();
    }
    SkipWhite();
    return token;
}

std::string Script::GetString() { return readToken("String"); }

std::string Script::GetSentence() { return readToken("Caractere Válido"); }

std::int32_t Script::PosInFile(const std::string &STR) {
    BUFPTR = 1;
    const std::size_t at = findHeader(joined_, STR);
    if (at == std::string::npos) return -1;
    // The 1-based place just after the header. With "[Install]" at 0 it is 10, the CR; GetChar and
    // SkipWhite then move on until LOOK is the first character of the next line that has text.
    BUFPTR = static_cast<std::int32_t>(at + 1 + STR.size());
    GetChar();
    SkipWhite();
    return BUFPTR;
}

bool Script::IsValidData(const std::string &DATA) {
    _LOG(1, "IsValidData " + DATA);
    // Brackets are token characters, so the next section's header arrives as an ordinary token and
    // is recognised here.
    return !DATA.empty() && DATA.find('[') == std::string::npos;
}

bool Script::Save_Inst_Dir(const std::string &INSTDIR, const std::function<bool(const std::string &text)> &save) {
    std::string updated = joined_;
    const std::size_t header = findHeader(updated, "[InstDir]");
    if (header == std::string::npos) {
        updated += "[InstDir]\r\n";
    } else {
        // Everything after the header's own line goes: one "[InstDir]", always last.
        const std::size_t lineEnd = updated.find("\r\n", header);
        updated.erase(lineEnd == std::string::npos ? updated.size() : lineEnd + 2);
    }
    updated += INSTDIR + "\r\n";
    // Lines and text are updated before saving, so memory holds the new folder even when `save`
    // fails.
    INIFILE = splitLines(updated);
    joined_ = join(INIFILE);
    return save(joined_);
}

void Check_Install(Script &script, RunState &state, Questions &questions) {
    _LOG(2, "->Check_Install");
    const InstallError badScript("Problemas no arquivo install.ini");
    if (script.PosInFile("[Install]") < 0) throw badScript;
    state.PACOTE = script.GetSentence();
    // The name becomes a folder of the applications menu and the report's file name.
    if (state.PACOTE.find_first_of("/\\") != std::string::npos || state.PACOTE == "." || state.PACOTE == "..") {
        throw InstallError("Nome de pacote inválido \"" + state.PACOTE + "\"");
    }
    if (state._MODE == Mode::Install) {
        state.RESPONSE = questions.ask("Instala " + state.PACOTE + " ?", kYes | kNo);
        if (state.RESPONSE == kAnswerNo) throw EndProgram{0};
    } else {
        // Only the header's presence is checked; the folder beneath it is not read here.
        if (script.PosInFile("[InstDir]") < 0) throw badScript;
        state.RESPONSE = questions.ask("Desinstala " + state.PACOTE + " ?", kYes | kNo);
        if (state.RESPONSE == kAnswerNo) throw InstallError("Abortando desinstalação");
    }
    _LOG(1, "<-Check_Install");
}

std::string packageVersion(const std::string &PACOTE) {
    // "Foo V2.10.3" gives "2.10."; a name without "V" gives an empty string.
    const std::size_t v = PACOTE.find('V');
    return v == std::string::npos ? std::string() : PACOTE.substr(v + 1, 5);
}

std::string packageFamily(const std::string &PACOTE) {
    // "Foo V2.1" is cut to "Foo " and then to "Foo". Without a "V" the whole name is cut back the
    // same way, and "V2.1" gives an empty family.
    std::string family = PACOTE.substr(0, PACOTE.find('V'));
    while (!family.empty() && !isLetter(family.back())) family.pop_back();
    return family;
}

}  // namespace installer
