/*
 * Computes the keyboard's geometry and notes from index arithmetic: seven white and five black
 * keys per octave, with caller-supplied lists giving the pattern inside one octave. The hit test
 * calls the same functions that give the keys their places, so a change to widths, slots or
 * positions moves a key and its press area together. Sums are done in double and saturated on the
 * way back to int, so extreme inputs do not overflow.
 */
#include "keyboard_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Double to int32, saturating at the limits; NaN gives 0.
int saturate_int(double v) {
    if (std::isnan(v)) return 0;
    // The limits are tested before the cast, because converting an out-of-range double to int is
    // undefined behaviour.
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Non-negative remainder of `index` by `n`, as a list row.
qsizetype row_of(int index, int n) {
    double r = std::fmod(static_cast<double>(index), static_cast<double>(n));
    // fmod keeps the sign of the index: -1 by 7 gives -1, which becomes row 6.
    if (r < 0) r += n;
    return static_cast<qsizetype>(r);
}

int entry_or_zero(const QList<int>& list, qsizetype row) {
    return row >= 0 && row < list.size() ? list[row] : 0;
}

bool inside(double x, double y, double left, double width, double height) {
    return x >= left && x < left + width && y >= 0.0 && y < height;
}

}  // namespace

int KeyboardLayout::white_key_count(int octaves) const {
    // The extra 1 is the white key that closes the top octave: 4 octaves give 29.
    return std::max(0, saturate_int(octaves * 7.0 + 1.0));
}

int KeyboardLayout::black_key_count(int octaves) const {
    return std::max(0, saturate_int(octaves * 5.0));
}

float KeyboardLayout::white_key_width(double keyboard_width, int octaves) const {
    // 7 × octaves + 1 is never 0 for an integer count.
    return static_cast<float>(keyboard_width / saturate_int(octaves * 7.0 + 1.0));
}

// `black_key_x` repeats the factor 0.52 to centre the key; change both together.
float KeyboardLayout::black_key_width(double white_key_width) const {
    return static_cast<float>(white_key_width * 0.52);
}

int KeyboardLayout::white_key_note(int lowest_note, int index, const QList<int>& offsets) const {
    // With a lowest note of 36, index 9 is octave 1, row 2; an offset of 4 there gives 36 + 12 + 4
    // = 52.
    double octave = std::floor(index / 7.0);
    return saturate_int(lowest_note + 12.0 * octave + entry_or_zero(offsets, row_of(index, 7)));
}

int KeyboardLayout::black_key_note(int lowest_note, int index, const QList<int>& offsets) const {
    int octave = saturate_int(std::trunc(index / 5.0));
    return saturate_int(lowest_note + 12.0 * octave + entry_or_zero(offsets, row_of(index, 5)));
}

int KeyboardLayout::black_key_slot(int index, const QList<int>& slot_list) const {
    int octave = saturate_int(std::trunc(index / 5.0));
    return saturate_int(7.0 * octave + entry_or_zero(slot_list, row_of(index, 5)));
}

float KeyboardLayout::white_key_x(int index, double white_key_width) const {
    return static_cast<float>(index * white_key_width);
}

// A black key is centred on the right edge of white key `slot`: with a white key width of 100,
// slot 0 spans 74 to 126.
float KeyboardLayout::black_key_x(int slot, double white_key_width) const {
    return static_cast<float>((slot + 1.0) * white_key_width - white_key_width * 0.52 * 0.5);
}

bool KeyboardLayout::is_c(int note) const {
    double r = std::fmod(static_cast<double>(note), 12.0);
    if (r < 0) r += 12.0;
    return std::abs(r) < 1e-6;
}

int KeyboardLayout::note_at(double x, double y, double keyboard_width, double keyboard_height,
                            int lowest_note, int octaves, const QList<int>& white_key_offsets,
                            const QList<int>& black_key_offsets,
                            const QList<int>& black_key_slots) const {
    return note_at(KeyboardShape{lowest_note, octaves, keyboard_width, keyboard_height,
                                 white_key_offsets, black_key_offsets, black_key_slots},
                   x, y);
}

int KeyboardLayout::note_at(const KeyboardShape& shape, double x, double y) const {
    // The keys are clipped to the keyboard's own rectangle.
    if (!inside(x, y, 0.0, shape.width, shape.height)) return -1;
    // Geometry in the stored (float) values the keys are drawn with, so a press hits what is seen.
    const double w = white_key_width(shape.width, shape.octaves);
    const double black_width = black_key_width(w);
    const double black_height = static_cast<float>(shape.height * 0.55);
    // Black keys are drawn last, so they take the press where they overlap a white key.
    for (int j = black_key_count(shape.octaves) - 1; j >= 0; --j) {
        double left = black_key_x(black_key_slot(j, shape.black_key_slots), w);
        if (inside(x, y, left, black_width, black_height))
            return black_key_note(shape.lowest_note, j, shape.black_key_offsets);
    }
    for (int i = white_key_count(shape.octaves) - 1; i >= 0; --i) {
        // One pixel less than the pitch leaves the gap: at a pitch of 20, x = 19.5 below the black
        // keys hits nothing.
        if (inside(x, y, white_key_x(i, w), w - 1.0, shape.height))
            return white_key_note(shape.lowest_note, i, shape.white_key_offsets);
    }
    return -1;
}

QString KeyboardLayout::frame_corner_caps(double width, double height, double radius,
                                          double border) const {
    const double r = radius - std::max(border, 0.0);
    const double left = border, top = border, right = width - border, bottom = height - border;
    // Written as negated comparisons so that a NaN also ends here with the empty text.
    if (!(r > 0.0) || !(right - left >= 2.0 * r) || !(bottom - top >= 2.0 * r)) return {};
    auto n = [](double v) { return QString::number(v, 'g', 10); };
    // From a corner along one edge to the arc, along the arc to the other edge, and back.
    auto cap = [&](double cx, double cy, double ex, double ey, double ax, double ay) {
        // The sweep flag 0 makes each arc bulge towards its corner, given the order of end points
        // passed below; swapping them would bend it the other way.
        return QString("M %1 %2 L %3 %4 A %5 %5 0 0 0 %6 %7 Z ")
            .arg(n(cx), n(cy), n(ex), n(ey), n(r), n(ax), n(ay));
    };
    return (cap(left, top, left + r, top, left, top + r) +
            cap(right, top, right, top + r, right - r, top) +
            cap(right, bottom, right - r, bottom, right, bottom - r) +
            cap(left, bottom, left, bottom - r, left + r, bottom))
        .trimmed();
}
