// The fonts of pictured lines: the chosen font first, then, for each character it lacks,
// a font fontconfig offers for it, preferring the chosen family's own companions for
// other scripts ("Noto Sans" -> "Noto Sans Arabic"). FreeType faces are opened once and
// kept (private to the SDK; called with the catalog's lock held).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::text_layout {

inline constexpr const char *kDefaultFamily = "Noto Sans";

class FontCatalog {
public:
    static FontCatalog &instance();
    ~FontCatalog();
    FontCatalog(const FontCatalog &) = delete;
    FontCatalog &operator=(const FontCatalog &) = delete;
    std::mutex &lock() { return lock_; }

    // The chosen font's face; null when neither it nor any fallback can be opened.
    FT_Face primary();
    // The face to draw `character` with in a line of language `lang` ("" none, or the
    // CJK language that decides the Han forms): the primary face when it holds the
    // character, else the first fallback that does, else the primary face (its
    // missing-glyph box).
    FT_Face faceFor(char32_t character, const std::string &lang);

    // false when the family is unknown to fontconfig or the file is not a font.
    bool choose(const std::string &familyOrFile);
    int emDots() const { return emDots_; }
    void setEmDots(int dots) { emDots_ = dots; }

private:
    FontCatalog();
    struct Candidate {
        std::string file;
        int index = 0;
        FcCharSet *charset = nullptr;  // owned by the font set
        bool companion = false;        // a family of the chosen family's name
    };
    struct Fallbacks {
        FcFontSet *set = nullptr;
        std::vector<Candidate> candidates;
        std::unordered_map<char32_t, FT_Face> chosen;
    };
    FT_Face open(const std::string &file, int index);
    Fallbacks &fallbacksFor(const std::string &lang);
    void dropFallbacks();

    std::mutex lock_;
    FT_Library library_ = nullptr;
    FcConfig *config_ = nullptr;
    std::string family_ = kDefaultFamily;
    std::string file_;  // set when a file was chosen
    FT_Face primary_ = nullptr;
    int emDots_ = 0;
    std::map<std::pair<std::string, int>, FT_Face> faces_;
    std::map<std::string, Fallbacks> fallbacks_;
};

}  // namespace ostrel::text_layout
