// Where the window draws the keys that the end-to-end tests press, and how a key's face looks.
#pragma once

#include <cstdint>

#include "tests/e2e/x_server.h"

namespace test {

struct Point {
    int x = 0;
    int y = 0;
};

// The window's design canvas; the window centres it in whatever size it gets.
constexpr int kDesignWidth = 1320;
constexpr int kDesignHeight = 780;

// The white key of middle C, below the black keys (the lower 45 %) and above its "C" label (the
// last 15 px). The keyboard sits at frame inset 14 + row inset 12 + its line's (8, 30) inside the
// keyboard row at y 618, and is 1068 wide (the row's 1268 less its insets, the voice count, the
// ARP button and their gaps), 80 high, with 29 white keys from note 36: key 14 is note 60.
inline Point middle_c(const test::WindowGeometry& g) {
    const double white_key = 1068.0 / 29.0;
    const int left = g.x + (g.width - kDesignWidth) / 2 + 14 + 12 + 8;
    const int top = g.y + (g.height - kDesignHeight) / 2 + 14 + 618 + 30;
    return {left + static_cast<int>(white_key * 14.5), top + 56};
}

// A white key's face: light cream (held, it takes an amber tint).
inline bool white_key_face(std::uint32_t rgb) {
    return (rgb >> 16) >= 0xc0 && (rgb & 0xff) >= 0xa0;
}

}  // namespace test
