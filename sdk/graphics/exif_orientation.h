// The orientation tag of a JPEG's EXIF block (private to the SDK).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel::image {

// The orientation (1..8) recorded in an APP1 segment's data (starting "Exif\0\0"); 1 when
// the segment carries none or is damaged.
int exifOrientation(const std::uint8_t *data, std::size_t size);

// Where display pixel (x, y) of an upright picture lies in the stored one, for an
// orientation 1..8 and the stored size.
struct StoredPosition {
    int column;
    int row;
};
StoredPosition storedPosition(int orientation, int x, int y, int storedWidth, int storedHeight);

// Orientations 5 to 8 swap width and height.
inline bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace ostrel::image
