/*
 * Finds a FreeType face for each character. fontconfig ranks the installed fonts against the
 * chosen family, and the ranking is kept per language, together with the face picked for each
 * character. Opened faces are cached by file and index and outlive a change of font, while
 * rankings and the primary face are discarded with it. The caches have no locking of their own, so
 * a caller holds lock() across its calls and for as long as it uses a returned face.
 */
#include "text_layout/font_catalog.h"

#include <strings.h>

#include <cstring>

namespace ostrel::text_layout {
namespace {

// Copies the nth value out, since the string fontconfig hands back belongs to the pattern and dies
// with it. Empty means there is no such value.
std::string stringOf(FcPattern *pattern, const char *object, int n = 0) {
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || value == nullptr) return {};
    return reinterpret_cast<const char *>(value);
}

// A slash is what marks a path: "./a.ttf" is a file, but "a.ttf" is looked up as a family.
bool isFile(const std::string &name) { return name.find('/') != std::string::npos; }

}  // namespace

FontCatalog &FontCatalog::instance() {
    static FontCatalog catalog;
    return catalog;
}

FontCatalog::FontCatalog() {
    // With a null library open() refuses every font, so primary() returns null.
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    config_ = FcInitLoadConfigAndFonts();
}

// Faces go before the library, because FT_Done_FreeType() frees the faces still open and a later
// FT_Done_Face() would free them twice.
FontCatalog::~FontCatalog() {
    dropFallbacks();
    for (auto &[key, face] : faces_) {
        if (face != nullptr) FT_Done_Face(face);
    }
    if (library_ != nullptr) FT_Done_FreeType(library_);
    if (config_ != nullptr) FcConfigDestroy(config_);
}

// Failures are cached as null too, so a bad file is tried only once; the catalog keeps ownership
// of the face.
FT_Face FontCatalog::open(const std::string &file, int index) {
    if (library_ == nullptr) return nullptr;
    const auto key = std::make_pair(file, index);
    if (const auto found = faces_.find(key); found != faces_.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, file.c_str(), index, &face) != 0) face = nullptr;
    // Only outline fonts scale to every character height; bitmap-only faces are refused.
    if (face != nullptr && !FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        face = nullptr;
    }
    faces_[key] = face;
    return face;
}

FontCatalog::Fallbacks &FontCatalog::fallbacksFor(const std::string &lang) {
    if (const auto found = fallbacks_.find(lang); found != fallbacks_.end()) return found->second;
    // The entry is stored before it is filled, so a failure below leaves an empty list that is not
    // tried again until dropFallbacks(). References to map entries stay valid when other languages
    // are added.
    Fallbacks &fallbacks = fallbacks_[lang];
    if (config_ == nullptr) return fallbacks;
    FcPattern *pattern = FcPatternCreate();
    if (pattern == nullptr) return fallbacks;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family_.c_str()));
    if (!lang.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8 *>(lang.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse keeps fonts that add no new characters, leaving alternatives when an earlier one
    // won't open.
    fallbacks.set = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (fallbacks.set == nullptr) return fallbacks;
    // The trailing space matters: "Noto Sans " matches "Noto Sans Arabic" but not "Noto Sans"
    // itself.
    const std::string companionPrefix = family_ + " ";
    for (int i = 0; i < fallbacks.set->nfont; ++i) {
        FcPattern *font = fallbacks.set->fonts[i];
        FcBool colour = FcFalse;
        // Colour fonts (emoji) are pictures, not shapes that thermal dots can draw.
        if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) continue;
        FcBool scalable = FcFalse;
        if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
        Candidate candidate;
        candidate.file = stringOf(font, FC_FILE);
        if (candidate.file.empty()) continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &candidate.index);
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &candidate.charset) != FcResultMatch) continue;
        candidate.companion = stringOf(font, FC_FAMILY).starts_with(companionPrefix);
        fallbacks.candidates.push_back(std::move(candidate));
    }
    return fallbacks;
}

FT_Face FontCatalog::primary() {
    if (primary_ != nullptr) return primary_;
    if (!file_.empty()) {
        primary_ = open(file_, 0);
        return primary_;
    }
    // The best match of the family that opens: the family itself when it is installed.
    Fallbacks &fallbacks = fallbacksFor("");
    for (const Candidate &candidate : fallbacks.candidates) {
        primary_ = open(candidate.file, candidate.index);
        if (primary_ != nullptr) break;
    }
    return primary_;
}

FT_Face FontCatalog::faceFor(char32_t character, const std::string &lang) {
    FT_Face first = primary();
    if (first == nullptr || FT_Get_Char_Index(first, character) != 0) return first;
    Fallbacks &fallbacks = fallbacksFor(lang);
    if (const auto found = fallbacks.chosen.find(character); found != fallbacks.chosen.end()) return found->second;
    FT_Face face = nullptr;
    // The first pass takes companions only, the second any candidate, both in fontconfig's order.
    // The stored charset is checked first, so fonts without the character are never opened.
    for (int pass = 0; pass < 2 && face == nullptr; ++pass) {
        for (const Candidate &candidate : fallbacks.candidates) {
            if (pass == 0 && !candidate.companion) continue;
            if (!FcCharSetHasChar(candidate.charset, character)) continue;
            face = open(candidate.file, candidate.index);
            if (face != nullptr) break;
        }
    }
    if (face == nullptr) face = first;
    // The primary face is remembered as well when nothing covers the character, which saves
    // repeating the search.
    fallbacks.chosen[character] = face;
    return face;
}

// Needed whenever the font changes. Candidates point into the sets destroyed here, so both go
// together; the faces stay open in faces_.
void FontCatalog::dropFallbacks() {
    for (auto &[lang, fallbacks] : fallbacks_) {
        if (fallbacks.set != nullptr) FcFontSetDestroy(fallbacks.set);
    }
    fallbacks_.clear();
    primary_ = nullptr;
}

bool FontCatalog::choose(const std::string &familyOrFile) {
    const std::string wanted = familyOrFile.empty() ? std::string(kDefaultFamily) : familyOrFile;
    if (isFile(wanted)) {
        // Tested before anything is changed, so a refused font leaves the former choice in force.
        if (open(wanted, 0) == nullptr) return false;
        dropFallbacks();
        file_ = wanted;
        family_ = kDefaultFamily;
        // The file's own family name steers the fallbacks and their companions; a face without one
        // keeps the default family. This open() is answered from the cache.
        if (FT_Face face = open(wanted, 0); face != nullptr && face->family_name != nullptr) family_ = face->family_name;
        return true;
    }
    if (config_ == nullptr) return false;
    // fontconfig always answers with some font: the family is there only when one of the
    // answer's family names is the one asked for.
    FcPattern *pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(wanted.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    if (match != nullptr) {
        // A font may carry several family names, for instance in different languages; the first
        // missing index ends the loop.
        for (int n = 0; !found; ++n) {
            const std::string family = stringOf(match, FC_FAMILY, n);
            if (family.empty()) break;
            found = strcasecmp(family.c_str(), wanted.c_str()) == 0;
        }
        FcPatternDestroy(match);
    }
    if (!found) return false;
    dropFallbacks();
    // primary() prefers file_ over the family, so it must be emptied here.
    file_.clear();
    family_ = wanted;
    return true;
}

}  // namespace ostrel::text_layout
