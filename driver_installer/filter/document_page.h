// The page a PDF job is rendered on: a page as long as the document's longest page, not the
// whole roll. CUPS's PDF path renders every page at the queue's page size, and the default
// size is a roll 5 m long, so a 150 mm receipt became 39,960 rows of raster to print 1,200.
// The filter takes PDF jobs itself, works out a custom page size from the document and
// hands the job to pdftopdf and gstoraster with it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mtxfilter {

// A page's width and height, in points.
using PageExtent = std::pair<double, double>;

// The roll width, in points, of a page size that stands for "a roll, any length"; none for
// the fixed sizes and custom sizes, which keep the page they name.
std::optional<double> rollWidthOf(const std::string &pageSizeName);

// The pages' sizes in pdfinfo's listing ("Page    1 size: 227 x 425.2 pts ...", then
// "Page    1 rot:  90"), as printed: a page turned a quarter has its sides swapped.
std::vector<PageExtent> pageExtentsOf(const std::string &pdfinfoText);

// The page length for the roll: the longest page, a page wider than the roll scaled to its
// width first (as pdftopdf will scale it), within the PPD's custom size limits.
double pageLengthFor(double rollWidth, const std::vector<PageExtent> &pages);

// The job's options with the page size replaced by `pageSize` (PageSize, PageRegion and
// media dropped), in CUPS's option syntax.
std::string optionsWithPageSize(const std::string &options, const std::string &pageSize);

// The page size the job asks for: its PageSize, PageRegion or media option, else the PPD's
// default (its *DefaultPageSize line).
std::string requestedPageSize(const std::string &options, const std::string &ppdText);

}  // namespace mtxfilter
