#include "linux/desktop_links.h"

#include <filesystem>

#include "linux/safe_files.h"

namespace installer {

namespace fs = std::filesystem;

namespace {

// A string value: backslashes and line breaks escaped.
std::string value(const std::string &text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The program as one quoted argument of Exec, before the string escaping; a "%" is the
// field-code character and is doubled.
std::string execArgument(const std::string &program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string desktopEntry(const std::string &program) {
    const fs::path path(program);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + value(path.stem().string()) + "\n"
           "Exec=" + value(execArgument(program)) + "\n"
           "Path=" + value(path.parent_path().string()) + "\n"
           "Terminal=false\n";
}

std::string DesktopLinks::createLink(const std::string &folder, const std::string &name, const std::string &program) {
    if (!safe::makeFolders(folder)) return {};
    const safe::Fd into = safe::openFolder(folder);
    // Desktops start only entries marked executable from the desktop folder.
    if (!into || !safe::replaceFile(into.get(), name, 0755, desktopEntry(program))) return {};
    return folder + "/" + name;
}

}  // namespace installer
