/*
 * Computes list geometry from a fixed row height, spacing and padding, with no stored state.
 * list_height takes the smaller of the content's height and the bound from fit; needs_scroll,
 * visible_fraction and scroll_position all set that result against content_height. The visible row
 * range is found separately, by solving the row positions for the scroll offset.
 */
#include "preset_list_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRowHeight = 24.0;
constexpr double kSpacing = 2.0;
constexpr double kPadding = 4.0;

double content(int rows) {
    if (rows <= 0) return 2.0 * kPadding;
    // Three rows give 72 + 4 + 8 = 84.
    return kRowHeight * rows + kSpacing * (rows - 1.0) + 2.0 * kPadding;
}

double fit(double max_list_height) {
    // One spacing is added because n rows have only n - 1 gaps. A bound of 100 gives floor(94 /
    // 26) = 3 rows, and so a height of 84.
    double whole_rows =
        std::floor((max_list_height - 2.0 * kPadding + kSpacing) / (kRowHeight + kSpacing));
    double height =
        static_cast<float>(whole_rows * (kRowHeight + kSpacing) - kSpacing + 2.0 * kPadding);
    // NaN (no bound given) falls to the one-row minimum as well.
    return height >= kRowHeight + kSpacing ? height : kRowHeight + kSpacing;
}

}  // namespace

float PresetListLayout::content_height(int rows) const {
    return static_cast<float>(content(rows));
}

float PresetListLayout::row_y(int index) const {
    return static_cast<float>(kPadding + (kRowHeight + kSpacing) * index);
}

int PresetListLayout::first_visible_row(double content_y, int rows) const {
    if (!std::isfinite(content_y)) content_y = 0.0;  // taken as the top
    // Row i ends at 4 + 26 i + 24; it shows while that lies below the view's top.
    double first = std::floor((content_y - kPadding - kRowHeight) / (kRowHeight + kSpacing)) + 1.0;
    // Row 0 ends at 28, so an offset of 30 gives row 1. Clamping before the cast keeps a huge
    // offset within int; a result equal to `rows` means that no row shows.
    first = std::clamp(first, 0.0, static_cast<double>(std::max(rows, 0)));
    return static_cast<int>(first);
}

int PresetListLayout::visible_row_end(double content_y, double view_height, int rows) const {
    const int first = first_visible_row(content_y, rows);
    if (!std::isfinite(content_y)) content_y = 0.0;
    // Row i starts at 4 + 26 i; it shows while that lies above the view's bottom.
    double end = std::ceil((content_y + view_height - kPadding) / (kRowHeight + kSpacing));
    // Returning `first` makes the range empty, so the end never precedes the start. A view of 100
    // at offset 0 gives ceil(96 / 26) = 4, rows 0 to 3.
    if (!(end > first)) return first;  // NaN as well
    return static_cast<int>(std::min(end, static_cast<double>(std::max(rows, 0))));
}

float PresetListLayout::list_height(int rows, double max_list_height) const {
    return static_cast<float>(
        std::min(static_cast<double>(content_height(rows)), fit(max_list_height)));
}

bool PresetListLayout::needs_scroll(int rows, double max_list_height) const {
    // When the content fits, both sides are the same float, so rounding cannot make it scroll.
    return list_height(rows, max_list_height) < content_height(rows);
}

float PresetListLayout::visible_fraction(int rows, double max_list_height) const {
    double c = content_height(rows);
    if (!(c > 0.0)) return 1.0f;
    return static_cast<float>(list_height(rows, max_list_height) / c);
}

float PresetListLayout::backdrop_height(double min_cover_height, double list_y,
                                        double list_height) const {
    double panel_end = list_y + (list_height + 2.0) + 8.0;
    if (std::isnan(panel_end)) return static_cast<float>(min_cover_height);
    return static_cast<float>(std::max(min_cover_height, panel_end));
}

float PresetListLayout::scroll_position(double content_y, int rows, double max_list_height) const {
    if (!needs_scroll(rows, max_list_height)) return 0.0f;
    // Above zero, since needs_scroll held. Ten rows (266) in a list of 84 leave 182 to scroll, so
    // an offset of 91 gives 0.5.
    double range = static_cast<double>(content_height(rows)) - list_height(rows, max_list_height);
    float f = static_cast<float>(content_y / range);
    // An offset past the end stays at 1, and a negative one is raised to 0 below.
    if (std::isnan(f) || f > 1.0f) f = 1.0f;
    return std::max(f, 0.0f);
}

float PresetListLayout::thumb_height(double list_height, double visible_fraction) const {
    return static_cast<float>(std::max(16.0, (list_height - 6.0) * visible_fraction));
}

float PresetListLayout::thumb_y(double list_height, double thumb_height,
                                double scroll_position) const {
    // The track is the list height less 6, as in thumb_height; at position 1 the thumb's end meets
    // the track's end.
    return static_cast<float>((list_height - 6.0 - thumb_height) * scroll_position);
}
