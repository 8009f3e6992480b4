// Pictured lines on libraqm (FriBidi for the visual order, HarfBuzz for the shapes),
// fontconfig and FreeType for the fonts, libunistring for the line breaks.
#include "text_layout/line_picture.h"

#include <fribidi.h>
#include <raqm.h>
#include <unictype.h>
#include <unigbrk.h>
#include <unilbrk.h>
#include <unistr.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "text_layout/font_catalog.h"

namespace ostrel::text_layout {
namespace {

struct RaqmDeleter {
    void operator()(raqm_t *rq) const { raqm_destroy(rq); }
};
using Raqm = std::unique_ptr<raqm_t, RaqmDeleter>;

// The line as it is drawn: tabs as spaces, other control characters left out.
std::string drawnText(std::string_view line) {
    std::string text;
    text.reserve(line.size());
    const auto *s = reinterpret_cast<const std::uint8_t *>(line.data());
    std::size_t at = 0;
    while (at < line.size()) {
        ucs4_t c = 0;
        const int length = u8_mbtouc(&c, s + at, line.size() - at);
        if (c == '\t') {
            text += ' ';
        } else if (!(c < 0x20 || (c >= 0x7F && c < 0xA0))) {
            text.append(line.data() + at, static_cast<std::size_t>(length));
        }
        at += static_cast<std::size_t>(length);
    }
    return text;
}

struct Character {
    std::size_t offset;
    std::size_t length;
    ucs4_t code;
};

std::vector<Character> charactersOf(const std::string &text) {
    std::vector<Character> characters;
    const auto *s = reinterpret_cast<const std::uint8_t *>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        ucs4_t c = 0;
        const auto length = static_cast<std::size_t>(u8_mbtouc(&c, s + at, text.size() - at));
        characters.push_back({at, length, c});
        at += length;
    }
    return characters;
}

// Han characters are drawn in the forms of the language the line's other characters
// show: kana make it Japanese, Hangul Korean, otherwise simplified Chinese.
std::string hanLanguage(const std::vector<Character> &characters) {
    static const uc_script_t *const hanScript = uc_script_byname("Han");
    static const uc_script_t *const hiragana = uc_script_byname("Hiragana");
    static const uc_script_t *const katakana = uc_script_byname("Katakana");
    static const uc_script_t *const hangulScript = uc_script_byname("Hangul");
    bool han = false;
    bool kana = false;
    bool hangul = false;
    for (const Character &c : characters) {
        if (c.code < 0x1100) continue;  // below Hangul Jamo, the first of these blocks
        han |= uc_is_script(c.code, hanScript);
        kana |= uc_is_script(c.code, hiragana) || uc_is_script(c.code, katakana);
        hangul |= uc_is_script(c.code, hangulScript);
    }
    if (kana) return "ja";
    if (hangul) return "ko";
    return han ? "zh-cn" : "";
}

// The paragraph's direction, from its first strong character, as the bidirectional
// algorithm takes it; a line with none is left to right.
raqm_direction_t lineDirection(const std::vector<Character> &characters) {
    for (const Character &c : characters) {
        const FriBidiCharType type = fribidi_get_bidi_type(c.code);
        if (FRIBIDI_IS_STRONG(type)) return FRIBIDI_IS_RTL(type) ? RAQM_DIRECTION_RTL : RAQM_DIRECTION_LTR;
    }
    return RAQM_DIRECTION_LTR;
}

// A run of characters drawn with one face; byte offsets into the drawn text.
struct FaceRun {
    std::size_t start;
    std::size_t end;
    FT_Face face;
};

std::vector<FaceRun> faceRuns(FontCatalog &catalog, const std::vector<Character> &characters,
                              const std::string &lang) {
    std::vector<FaceRun> runs;
    for (const Character &c : characters) {
        FT_Face face = catalog.faceFor(c.code, lang);
        // Marks and joiners stay with the face of the letter they belong to when it has
        // them, so that they attach to it.
        const bool attaches = uc_is_general_category(c.code, UC_CATEGORY_M) || c.code == 0x200C ||
                              c.code == 0x200D || (c.code >= 0xFE00 && c.code <= 0xFE0F);
        if (!runs.empty() && attaches && FT_Get_Char_Index(runs.back().face, c.code) != 0) face = runs.back().face;
        if (!runs.empty() && runs.back().face == face) {
            runs.back().end = c.offset + c.length;
        } else {
            runs.push_back({c.offset, c.offset + c.length, face});
        }
    }
    return runs;
}

// Shapes text[start, end) with the runs' faces; null when raqm fails.
Raqm shape(const std::string &text, std::size_t start, std::size_t end, const std::vector<FaceRun> &runs,
           const std::string &lang, raqm_direction_t direction) {
    Raqm rq(raqm_create());
    if (!rq || !raqm_set_text_utf8(rq.get(), text.data() + start, end - start) ||
        !raqm_set_par_direction(rq.get(), direction)) {
        return nullptr;
    }
    for (const FaceRun &run : runs) {
        const std::size_t from = std::max(run.start, start);
        const std::size_t to = std::min(run.end, end);
        if (from >= to) continue;
        if (!raqm_set_freetype_face_range(rq.get(), run.face, from - start, to - from)) return nullptr;
    }
    if (!lang.empty() && !raqm_set_language(rq.get(), lang.c_str(), 0, end - start)) return nullptr;
    if (!raqm_layout(rq.get())) return nullptr;
    return rq;
}

bool isSpace(ucs4_t c) { return c == ' ' || c == 0x3000 || uc_is_property_space(c); }

// Where each row of the line ends (byte offsets; the last is the text's size): greedy,
// at the last break opportunity that fits, or between grapheme clusters when not even
// one word fits. `advance` holds the advance (26.6) of the glyphs of each byte offset's
// cluster.
std::vector<std::size_t> rowEnds(const std::string &text, const std::vector<Character> &characters,
                                 const std::vector<long> &advance, long limit) {
    const auto *s = reinterpret_cast<const std::uint8_t *>(text.data());
    std::vector<char> lineBreaks(text.size());
    std::vector<char> graphemes(text.size());
    u8_possible_linebreaks(s, text.size(), "UTF-8", lineBreaks.data());
    u8_grapheme_breaks(s, text.size(), graphemes.data());

    std::vector<std::size_t> ends;
    long width = 0;  // of the row so far
    std::size_t lastBreak = 0;  // the last opportunity in this row, 0 none
    long widthAtBreak = 0;
    std::size_t rowStart = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const Character &c = characters[i];
        if (c.offset > rowStart && lineBreaks[c.offset] == UC_BREAK_POSSIBLE) {
            lastBreak = c.offset;
            widthAtBreak = width;
        }
        const long add = advance[c.offset];
        const bool space = isSpace(c.code);
        if (!space && width + add > limit && c.offset > rowStart) {
            std::size_t cut = lastBreak;
            if (cut == 0) {
                // No opportunity: the cluster boundary before this character.
                cut = c.offset;
                while (cut > rowStart && !graphemes[cut]) --cut;
                if (cut == rowStart) cut = c.offset;
                widthAtBreak = 0;
                for (std::size_t j = rowStart; j < cut; ++j) widthAtBreak += advance[j];
            }
            ends.push_back(cut);
            rowStart = cut;
            width -= widthAtBreak;
            lastBreak = 0;
        }
        width += add;
    }
    ends.push_back(text.size());
    return ends;
}

// The row's picture: coverage values, `width` x `height`.
class RowCanvas {
public:
    RowCanvas(int width, int height)
        : width_(width), height_(height), coverage_(static_cast<std::size_t>(width) * height) {}
    void draw(const FT_Bitmap &bitmap, int left, int top) {
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            const int row = top + static_cast<int>(y);
            if (row < 0 || row >= height_) continue;
            const unsigned char *source = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                const int column = left + static_cast<int>(x);
                if (column < 0 || column >= width_) continue;
                std::uint8_t &dot = coverage_[static_cast<std::size_t>(row) * width_ + column];
                dot = std::max(dot, source[x]);
            }
        }
    }
    RowPicture picture() const { return {width_, height_, coverage_.data()}; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> coverage_;
};

}  // namespace

bool available() { return true; }

int emDotsFor(const CharacterBox &box, int emSetting) {
    return std::clamp(emSetting > 0 ? emSetting : box.heightDots * 5 / 6, 1, kMaxEmDots);
}

int rowHeightFor(const CharacterBox &box, int emSetting) {
    // An em and a half holds the ascent and descent of the Noto and DejaVu fonts.
    return std::max(box.heightDots * 5 / 4, emDotsFor(box, emSetting) * 3 / 2) * (box.doubleHeight ? 2 : 1);
}

LayoutProblem checkLine(std::string_view line) {
    if (line.size() > kMaxLineBytes) return LayoutProblem::LineTooLong;
    FontCatalog &catalog = FontCatalog::instance();
    const std::lock_guard<std::mutex> hold(catalog.lock());
    return catalog.primary() == nullptr ? LayoutProblem::NoFont : LayoutProblem::None;
}

LayoutProblem layOutLine(std::string_view line, const CharacterBox &box, int widthDots, const RowSink &sink,
                         bool &stopped) {
    stopped = false;
    if (line.size() > kMaxLineBytes) return LayoutProblem::LineTooLong;
    FontCatalog &catalog = FontCatalog::instance();
    const std::lock_guard<std::mutex> hold(catalog.lock());
    FT_Face primary = catalog.primary();
    if (primary == nullptr) return LayoutProblem::NoFont;
    try {
        const std::string text = drawnText(line);
        const std::vector<Character> characters = charactersOf(text);
        const std::string lang = hanLanguage(characters);
        const raqm_direction_t direction = lineDirection(characters);
        const std::vector<FaceRun> runs = faceRuns(catalog, characters, lang);

        // The character box in dots, as the printer's own font would fill it, and the
        // em that fits in it; the space under the box is the line spacing of text.
        const int scaleY = box.doubleHeight ? 2 : 1;
        const int scaleX = box.doubleWidth ? 2 : 1;
        const int em = emDotsFor(box, catalog.emDots());
        const int rowHeight = rowHeightFor(box, catalog.emDots());
        for (const FaceRun &run : runs) {
            FT_Set_Pixel_Sizes(run.face, static_cast<FT_UInt>(em * scaleX), static_cast<FT_UInt>(em * scaleY));
        }
        FT_Set_Pixel_Sizes(primary, static_cast<FT_UInt>(em * scaleX), static_cast<FT_UInt>(em * scaleY));
        const long ascender = primary->size->metrics.ascender;
        const long descender = -primary->size->metrics.descender;
        const int baseline = static_cast<int>((static_cast<long>(rowHeight) * 64 + ascender - descender) / 128);

        std::vector<long> advance(text.size() + 1, 0);
        Raqm whole;
        if (!text.empty()) {
            whole = shape(text, 0, text.size(), runs, lang, direction);
            if (!whole) return LayoutProblem::NoMemory;
            std::size_t count = 0;
            const raqm_glyph_t *glyphs = raqm_get_glyphs(whole.get(), &count);
            for (std::size_t g = 0; g < count; ++g) {
                if (glyphs[g].cluster < text.size()) advance[glyphs[g].cluster] += glyphs[g].x_advance;
            }
        }
        const std::vector<std::size_t> ends = rowEnds(text, characters, advance, static_cast<long>(widthDots) * 64);

        std::size_t start = 0;
        for (const std::size_t end : ends) {
            // Spaces at the end of a row take no room.
            std::size_t inkEnd = end;
            while (inkEnd > start && text[inkEnd - 1] == ' ') --inkEnd;
            std::vector<const raqm_glyph_t *> row;
            Raqm rq;
            long penEnd = 0;
            if (inkEnd > start) {
                // A line that fits in one row is drawn as it was measured.
                const bool wholeLine = start == 0 && inkEnd == text.size();
                if (!wholeLine) {
                    rq = shape(text, start, inkEnd, runs, lang, direction);
                    if (!rq) return LayoutProblem::NoMemory;
                }
                std::size_t count = 0;
                const raqm_glyph_t *glyphs = raqm_get_glyphs(wholeLine ? whole.get() : rq.get(), &count);
                for (std::size_t g = 0; g < count; ++g) {
                    row.push_back(&glyphs[g]);
                    penEnd += glyphs[g].x_advance;
                }
            }
            const int width = std::clamp(static_cast<int>((penEnd + 63) / 64), 1, widthDots);
            RowCanvas canvas(width, rowHeight);
            long pen = 0;
            for (const raqm_glyph_t *glyph : row) {
                if (FT_Load_Glyph(glyph->ftface, glyph->index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0 &&
                    FT_Render_Glyph(glyph->ftface->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                    const FT_GlyphSlot slot = glyph->ftface->glyph;
                    const int left = static_cast<int>((pen + glyph->x_offset) >> 6) + slot->bitmap_left;
                    const int top = baseline - static_cast<int>(glyph->y_offset >> 6) - slot->bitmap_top;
                    canvas.draw(slot->bitmap, left, top);
                }
                pen += glyph->x_advance;
            }
            if (!sink(canvas.picture())) {
                stopped = true;
                return LayoutProblem::None;
            }
            start = end;
        }
    } catch (const std::bad_alloc &) {
        return LayoutProblem::NoMemory;
    }
    return LayoutProblem::None;
}

FontProblem setFont(const char *familyOrFile, int emDots) {
    FontCatalog &catalog = FontCatalog::instance();
    const std::lock_guard<std::mutex> hold(catalog.lock());
    if (!catalog.choose(familyOrFile == nullptr ? std::string() : std::string(familyOrFile))) {
        return FontProblem::NotFound;
    }
    catalog.setEmDots(emDots);
    return FontProblem::None;
}

}  // namespace ostrel::text_layout
