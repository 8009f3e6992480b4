/*
 * Turns a PDF job's page size into one as long as its document needs. requestedPageSize finds the
 * size in force, rollWidthOf tells whether it is a roll, pageExtentsOf and pageLengthFor get the
 * length from pdfinfo's listing, and optionsWithPageSize writes the new size into the options. The
 * functions share no state.
 */
#include "document_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <cups/cups.h>

namespace mtxfilter {

namespace {

// The PPD's custom page size limits, in points.
constexpr double kMinLength = 57;
constexpr double kMaxLength = 14173;

std::string quotedValue(const std::string &value) {
    std::string quoted = "'";
    for (char c : value) {
        // The backslash keeps a quote inside the value from ending it when the options are parsed
        // again.
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace

std::optional<double> rollWidthOf(const std::string &pageSizeName) {
    if (pageSizeName == "80.08x4999.92mm") return 227.0;
    if (pageSizeName == "58x4999.92mm") return 164.41;
    return std::nullopt;
}

std::vector<PageExtent> pageExtentsOf(const std::string &pdfinfoText) {
    std::vector<PageExtent> pages;
    std::istringstream lines(pdfinfoText);
    std::string line;
    // A rot line swaps the page added last, so it must follow that page's size line; 270 and -90
    // both reduce to 90, 180 to 0.
    while (std::getline(lines, line)) {
        int page = 0, rotation = 0;
        double width = 0, height = 0;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf pts", &page, &width, &height) == 3 && width > 0 &&
            height > 0) {
            pages.emplace_back(width, height);
        } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotation) == 2 && !pages.empty() &&
                   (rotation % 180 + 180) % 180 == 90) {
            // A page turned a quarter prints with its sides swapped.
            std::swap(pages.back().first, pages.back().second);
        }
    }
    return pages;
}

double pageLengthFor(double rollWidth, const std::vector<PageExtent> &pages) {
    double length = kMinLength;
    for (const auto &[width, height] : pages) {
        // On a 227-point roll a 454 x 800 page counts as 800 * 227 / 454 = 400 points. With no
        // pages the length stays at the minimum.
        length = std::max(length, width > rollWidth ? height * rollWidth / width : height);
    }
    // Whole points: gstoraster takes the page's length in whole points, and a page cut
    // short would lose its top.
    return std::min(std::ceil(length), kMaxLength);
}

std::string optionsWithPageSize(const std::string &options, const std::string &pageSize) {
    cups_option_t *parsed = nullptr;
    const int count = cupsParseOptions(options.c_str(), 0, &parsed);
    std::string result = "PageSize=" + pageSize;
    for (int i = 0; i < count; ++i) {
        const std::string name = parsed[i].name;
        if (name == "PageSize" || name == "PageRegion" || name == "media") continue;
        result += " " + name + "=" + quotedValue(parsed[i].value);
    }
    cupsFreeOptions(count, parsed);
    return result;
}

std::string requestedPageSize(const std::string &options, const std::string &ppdText) {
    cups_option_t *parsed = nullptr;
    const int count = cupsParseOptions(options.c_str(), 0, &parsed);
    std::string size;
    for (const char *name : {"PageSize", "PageRegion", "media"}) {
        // The first name with a non-empty value wins; the value is copied because cupsFreeOptions
        // releases the parsed ones.
        if (const char *value = cupsGetOption(name, count, parsed); value != nullptr && size.empty()) size = value;
    }
    cupsFreeOptions(count, parsed);
    if (!size.empty()) return size;
    const std::string key = "*DefaultPageSize:";
    // The newline ties the key to the start of a line, and at + 1 steps over it.
    const std::size_t at = ppdText.find("\n" + key);
    if (at == std::string::npos) return size;
    std::size_t begin = at + 1 + key.size();
    while (begin < ppdText.size() && ppdText[begin] == ' ') ++begin;
    std::size_t end = begin;
    while (end < ppdText.size() && ppdText[end] != '\n' && ppdText[end] != '\r' && ppdText[end] != ' ') ++end;
    return ppdText.substr(begin, end - begin);
}

}  // namespace mtxfilter
