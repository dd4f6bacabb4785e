/*
 * Decides when a rounded box is drawn as a path and builds that path as SVG text.
 */
#include "rounded_box_rules.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "stroke_outline.h"

bool rounded_box_rules::path_drawn(bool software, double pixel_ratio) {
    // NaN differs from its own floor and would pass as fractional, hence the finite test. 1.5
    // gives true, 2.0 false.
    return software && std::isfinite(pixel_ratio) && pixel_ratio != std::floor(pixel_ratio);
}

bool RoundedBoxRules::path_drawn(bool software, double pixel_ratio) const {
    return rounded_box_rules::path_drawn(software, pixel_ratio);
}

QString RoundedBoxRules::outline(double width, double height, double radius, double inset) const {
    const double w = width - 2 * inset;
    const double h = height - 2 * inset;
    if (!(w > 0) || !(h > 0)) return {};
    // A rectangle's radius is at most half its shorter side.
    const double r =
        std::clamp(std::min(radius, std::min(width, height) / 2) - inset, 0.0, std::min(w, h) / 2);
    // A 40 by 20 box with radius 100 and inset 1 gets min(100, 10) - 1 = 9.
    QPainterPath path;
    path.addRoundedRect(inset, inset, w, h, r, r);
    return StrokeOutline::to_svg(path);
}
