// Resizing a stream of luminance rows with an area-averaging filter: every output dot is
// the mean light of the source area it covers, so a downscale never aliases. Keeps one
// source row and one output row of state (private to the SDK).
#pragma once

#include <vector>

#include "graphics/image_source.h"

namespace ostrel::image {

class ScaledSource final : public RowSource {
public:
    // `source` must outlive this; the output is width x height (both >= 1).
    ScaledSource(RowSource &source, int width, int height);
    bool nextRow(Luminance *row) override;
    const char *kind() const override { return source_.kind(); }

private:
    bool loadSourceRow(int index);

    RowSource &source_;
    // Horizontal filter: output dot x sums taps_[first_[x] .. first_[x + 1]).
    struct Tap {
        int column;
        float weight;
    };
    std::vector<int> first_;
    std::vector<Tap> taps_;
    std::vector<Luminance> sourceRow_;
    std::vector<float> narrowed_;  // the loaded source row, filtered across
    std::vector<float> sum_;
    int loaded_ = -1;
    int next_ = 0;
};

// The printed size of a `sourceWidth` x `sourceHeight` picture: `widthDots` 0 keeps the
// picture's width up to `areaDots` and scales a wider one down to it; any other value
// is the width. The height keeps the aspect ratio (at least 1 row); it may exceed any
// limit, the caller checks it.
void printedSize(int sourceWidth, long long sourceHeight, int widthDots, int areaDots, int &width, long long &height);

}  // namespace ostrel::image
