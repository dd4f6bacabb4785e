/*
 * Stores the changeable colours as named members but sets and lists them by index, through a table
 * of member pointers. Both ways of filling end in `fill`, which alone emits the change signal.
 */
#include "ui_palette.h"

#include <QQmlEngine>

// The order must match the colour arrays; two swapped entries would still compile and simply
// exchange their colours.
const std::array<QColor UiPalette::*, UiPalette::size> UiPalette::entries_{
    &UiPalette::label_text_,   &UiPalette::accent_text_,
    &UiPalette::panel_border_, &UiPalette::control_border_,
    &UiPalette::overlay_fill_, &UiPalette::marked_row_,
    &UiPalette::control_fill_, &UiPalette::dial_fill_,
    &UiPalette::scroll_track_, &UiPalette::divider_,
    &UiPalette::input_fill_,   &UiPalette::alternate_fill_,
    &UiPalette::hover_border_, &UiPalette::panel_background_,
    &UiPalette::shadow_,       &UiPalette::scroll_thumb_,
    &UiPalette::text_,         &UiPalette::muted_text_,
    &UiPalette::deep_fill_};

UiPalette::UiPalette(QObject* parent) : QObject(parent) {
    for (std::size_t i = 0; i < size; ++i)
        this->*entries_[i] = QColor::fromRgba(blue_colours[i]);
}

UiPalette* UiPalette::of(QQmlEngine* engine) {
    const int type_id = qmlTypeId("Tarvex.Ui", 1, 0, "UiPalette");
    return engine->singletonInstance<UiPalette*>(type_id);
}

void UiPalette::fill(const Colours& colours) {
    bool changed = false;
    for (std::size_t i = 0; i < size; ++i) {
        const QColor c = QColor::fromRgba(colours[i]);
        changed = changed || this->*entries_[i] != c;
        this->*entries_[i] = c;
    }
    // Emitted once, after the last entry is written, so handlers never see a half-changed look;
    // refilling with the same colours emits nothing.
    if (changed) emit colours_changed();
}

bool UiPalette::fill_from(const QList<QColor>& colours) {
    // Checked before anything is written, which also keeps the indexing below in range.
    if (colours.size() != static_cast<qsizetype>(size)) return false;
    Colours rgba{};
    for (std::size_t i = 0; i < size; ++i)
        rgba[i] = colours[static_cast<qsizetype>(i)].rgba();
    fill(rgba);
    return true;
}

QList<QColor> UiPalette::colours() const {
    QList<QColor> list;
    for (auto entry : entries_)
        list.append(this->*entry);
    return list;
}
