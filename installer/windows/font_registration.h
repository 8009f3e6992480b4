// A font file in the system's fonts folder is a font the system knows: loaded with
// AddFontResource and listed under the Fonts key, which the system reads at log-on; it is
// unloaded and unlisted before its file goes (a loaded font cannot be deleted).
#pragma once

#include <string>

namespace installer::win {

class FontRegistration {
public:
    explicit FontRegistration(std::wstring fontsFolder) : fontsFolder_(std::move(fontsFolder)) {}

    // True when `path` names a file directly in the fonts folder.
    bool isFont(const std::wstring &path) const;
    void added(const std::wstring &path);
    void removing(const std::wstring &path);
    // Tells the running programs that the font list changed.
    void announce();

    // The Fonts value a font file is listed under: its name without the extension and
    // " (TrueType)".
    static std::wstring valueName(const std::wstring &path);

private:
    std::wstring fontsFolder_;
};

inline constexpr const wchar_t *kFontsKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

}  // namespace installer::win
