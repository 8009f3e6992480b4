/*
 * Scales luminance rows by weighting each source pixel with the share of the output dot it covers.
 * The constructor works out the horizontal weights once. nextRow then has loadSourceRow pull and
 * narrow the source rows it needs, and adds them up by their vertical overlap. The source is only
 * read forward, so each call gives the next output row.
 */
#include "graphics/image_scaler.h"

#include <algorithm>

namespace ostrel::image {

void printedSize(int sourceWidth, long long sourceHeight, int widthDots, int areaDots, int &width, long long &height) {
    width = widthDots > 0 ? widthDots : std::min(sourceWidth, areaDots);
    // Adds half the divisor to round to the nearest row: 1000 x 500 at 384 dots gives 385000 /
    // 2000 = 192.
    height = (sourceHeight * 2 * width + sourceWidth) / (2LL * sourceWidth);
    if (height < 1) height = 1;
}

ScaledSource::ScaledSource(RowSource &source, int width, int height)
    : source_(source),
      sourceRow_(static_cast<std::size_t>(source.width())),
      narrowed_(static_cast<std::size_t>(width)),
      sum_(static_cast<std::size_t>(width)) {
    width_ = width;
    height_ = height;
    // Output dot x covers source columns [x * scale, (x + 1) * scale).
    const double scale = static_cast<double>(source.width()) / width;
    first_.reserve(static_cast<std::size_t>(width) + 1);
    for (int x = 0; x < width; ++x) {
        first_.push_back(static_cast<int>(taps_.size()));
        const double left = x * scale;
        const double right = (x + 1) * scale;
        for (int column = static_cast<int>(left); column < source.width() && column < right; ++column) {
            // Narrowing 3 columns to 2 gives a scale of 1.5: dot 0 takes column 0 with weight 0.67
            // and column 1 with 0.33.
            const double overlap = std::min<double>(right, column + 1) - std::max<double>(left, column);
            if (overlap > 0) taps_.push_back({column, static_cast<float>(overlap / scale)});
        }
    }
    // The extra entry closes the last dot's range, so first_[x + 1] exists for every x.
    first_.push_back(static_cast<int>(taps_.size()));
}

bool ScaledSource::loadSourceRow(int index) {
    while (loaded_ < index) {
        // The problem is copied because the caller asks this object, not the inner source.
        if (!source_.nextRow(sourceRow_.data())) return fail(source_.problem());
        ++loaded_;
    }
    for (int x = 0; x < width_; ++x) {
        float light = 0;
        for (int t = first_[static_cast<std::size_t>(x)]; t < first_[static_cast<std::size_t>(x) + 1]; ++t) {
            light += taps_[static_cast<std::size_t>(t)].weight * sourceRow_[static_cast<std::size_t>(taps_[static_cast<std::size_t>(t)].column)];
        }
        narrowed_[static_cast<std::size_t>(x)] = light;
    }
    return true;
}

bool ScaledSource::nextRow(Luminance *row) {
    // Output row next_ covers source rows [top, bottom).
    const double scale = static_cast<double>(source_.height()) / height_;
    const double top = next_ * scale;
    const double bottom = std::min<double>((next_ + 1) * scale, source_.height());
    std::fill(sum_.begin(), sum_.end(), 0.0f);
    double covered = 0;
    for (int index = static_cast<int>(top); index < source_.height() && index < bottom; ++index) {
        const double overlap = std::min<double>(bottom, index + 1) - std::max<double>(top, index);
        if (overlap <= 0) continue;
        // A source row shared by two output rows is still loaded and must not be pulled again.
        if (index != loaded_ && !loadSourceRow(index)) return false;
        const auto weight = static_cast<float>(overlap);
        for (int x = 0; x < width_; ++x) sum_[static_cast<std::size_t>(x)] += weight * narrowed_[static_cast<std::size_t>(x)];
        covered += overlap;
    }
    const auto norm = static_cast<float>(covered > 0 ? 1.0 / covered : 0.0);
    for (int x = 0; x < width_; ++x) {
        // The cast cuts off decimals, so 0.5 is added to round.
        const float light = sum_[static_cast<std::size_t>(x)] * norm + 0.5f;
        row[x] = static_cast<Luminance>(std::clamp(light, 0.0f, static_cast<float>(kWhite)));
    }
    ++next_;
    return true;
}

}  // namespace ostrel::image
