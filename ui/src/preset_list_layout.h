// Size and scroll rules of the preset browser's list: how high the content and the visible list
// are, whether it scrolls, where the backdrop ends and where the scroll mark's thumb sits.
// Lengths are logical pixels, computed in double precision and returned as 32-bit floats.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class PresetListLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // Rows of 24 with 2 between them and 4 of padding above and below; 8 for no rows.
    // [any thread]
    Q_INVOKABLE float content_height(int rows) const;
    // Top of row `index` inside the row column.  [any thread]
    Q_INVOKABLE float row_y(int index) const;
    // The rows that a view of `view_height` scrolled by `content_y` shows, at least partly:
    // from `first_visible_row` up to, not including, `visible_row_end`, within 0 to `rows`.
    // [any thread]
    Q_INVOKABLE int first_visible_row(double content_y, int rows) const;
    Q_INVOKABLE int visible_row_end(double content_y, double view_height, int rows) const;
    // Visible height: the content, bounded by the largest whole number of rows that fits into
    // `max_list_height` (never below one row).  [any thread]
    Q_INVOKABLE float list_height(int rows, double max_list_height) const;
    // True while the names do not all fit.  [any thread]
    Q_INVOKABLE bool needs_scroll(int rows, double max_list_height) const;
    // Share of the content that is visible; 1 when the content has no height.  [any thread]
    Q_INVOKABLE float visible_fraction(int rows, double max_list_height) const;
    // The backdrop covers at least `min_cover_height` and reaches 8 below the panel.
    // [any thread]
    Q_INVOKABLE float backdrop_height(double min_cover_height, double list_y,
                                      double list_height) const;
    // 0 at the top, 1 with the last row at the bottom; 0 while the list does not scroll.
    // `content_y` is the scroll view's offset, positive when the content has moved up.
    // [any thread]
    Q_INVOKABLE float scroll_position(double content_y, int rows, double max_list_height) const;
    // The scroll mark's thumb: proportional to the visible share, never shorter than 16, and
    // travelling the rest of the track as the list scrolls.  [any thread]
    Q_INVOKABLE float thumb_height(double list_height, double visible_fraction) const;
    Q_INVOKABLE float thumb_y(double list_height, double thumb_height,
                              double scroll_position) const;
};
