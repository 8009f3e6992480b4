/*
 * Turns and enlarges dot pictures by copying them into a new bitmap, leaving the source unchanged.
 */
#include "model/page.h"

namespace vp {

Bitmap rotated(const Bitmap &source, int degrees) {
    // Negative angles wrap too: -90 becomes -90 + 360 = 270.
    degrees = ((degrees % 360) + 360) % 360;
    if (degrees == 0) return source;
    const int w = source.width;
    const int h = source.height;
    Bitmap out = degrees == 180 ? Bitmap(w, h) : Bitmap(h, w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t dot = source.at(x, y);
            if (!dot) continue;
            switch (degrees) {
                case 90: out.set(h - 1 - y, x, dot); break;
                case 180: out.set(w - 1 - x, h - 1 - y, dot); break;
                default: out.set(y, w - 1 - x, dot); break;
            }
        }
    }
    return out;
}

Bitmap scaled(const Bitmap &source, int sx, int sy) {
    if (sx == 1 && sy == 1) return source;
    Bitmap out(source.width * sx, source.height * sy);
    for (int y = 0; y < out.height; ++y) {
        // Integer division maps each block back to its dot: with sx 3, columns 3 to 5 read source
        // column 1.
        for (int x = 0; x < out.width; ++x) out.set(x, y, source.at(x / sx, y / sy));
    }
    return out;
}

}  // namespace vp
