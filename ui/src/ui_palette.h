// UiPalette: the window's shared set of 19 colours (singleton `UiPalette` in `import Tarvex.Ui`).
//
// It starts with the blue look; the window fills it once, after building its content and before
// it is shown, with the amber look (`fill_amber`). Components read the entries by name:
//
//    1 label_text        2 accent_text       3 panel_border      4 control_border
//    5 overlay_fill      6 marked_row        7 control_fill      8 dial_fill
//    9 scroll_track     10 divider          11 input_fill       12 alternate_fill
//   13 hover_border     14 panel_background 15 shadow           16 scroll_thumb
//   17 text             18 muted_text       19 deep_fill
//
// The preset browser reads 3, 6, 9, 14, 16 and 17; the icon button's default colour is 17.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <array>
#include <cstddef>

class QQmlEngine;

class UiPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor label_text MEMBER label_text_ NOTIFY colours_changed)
    Q_PROPERTY(QColor accent_text MEMBER accent_text_ NOTIFY colours_changed)
    Q_PROPERTY(QColor panel_border MEMBER panel_border_ NOTIFY colours_changed)
    Q_PROPERTY(QColor control_border MEMBER control_border_ NOTIFY colours_changed)
    Q_PROPERTY(QColor overlay_fill MEMBER overlay_fill_ NOTIFY colours_changed)
    Q_PROPERTY(QColor marked_row MEMBER marked_row_ NOTIFY colours_changed)
    Q_PROPERTY(QColor control_fill MEMBER control_fill_ NOTIFY colours_changed)
    Q_PROPERTY(QColor dial_fill MEMBER dial_fill_ NOTIFY colours_changed)
    Q_PROPERTY(QColor scroll_track MEMBER scroll_track_ NOTIFY colours_changed)
    Q_PROPERTY(QColor divider MEMBER divider_ NOTIFY colours_changed)
    Q_PROPERTY(QColor input_fill MEMBER input_fill_ NOTIFY colours_changed)
    Q_PROPERTY(QColor alternate_fill MEMBER alternate_fill_ NOTIFY colours_changed)
    Q_PROPERTY(QColor hover_border MEMBER hover_border_ NOTIFY colours_changed)
    Q_PROPERTY(QColor panel_background MEMBER panel_background_ NOTIFY colours_changed)
    Q_PROPERTY(QColor shadow MEMBER shadow_ NOTIFY colours_changed)
    Q_PROPERTY(QColor scroll_thumb MEMBER scroll_thumb_ NOTIFY colours_changed)
    Q_PROPERTY(QColor text MEMBER text_ NOTIFY colours_changed)
    Q_PROPERTY(QColor muted_text MEMBER muted_text_ NOTIFY colours_changed)
    Q_PROPERTY(QColor deep_fill MEMBER deep_fill_ NOTIFY colours_changed)

  public:
    static constexpr std::size_t size = 19;
    using Colours = std::array<QRgb, size>;  // 0xAARRGGBB, in entry order

    // The declared look, which a new palette starts with.
    static constexpr Colours blue_colours{
        0xff8fa3c4, 0xff0b1020, 0xff2c3350, 0xff1e2340, 0xd00b1020, 0xff1a1d33, 0xff12142a,
        0xff0c0e24, 0xff1a1f38, 0xff252c49, 0xff0c1123, 0xffffffff, 0xff2c3350, 0xff151426,
        0x22000000, 0xff5f6f93, 0xffe8edf5, 0xff96a7c3, 0xff0a0d1f};
    // The look the window shows.
    static constexpr Colours amber_colours{
        0xffb9a96a, 0xff060605, 0xff4a3d12, 0xff3a2f10, 0xd00c0c08, 0xff14130c, 0xff0c0c08,
        0xff080805, 0xff2a2410, 0xff3a2f10, 0xff080805, 0xff14130c, 0xff5a4915, 0xff0f0f09,
        0x60000000, 0xff8a7a3e, 0xfff2e9c8, 0xffb9a96a, 0xff080805};

    explicit UiPalette(QObject* parent = nullptr);

    // The palette singleton of `engine`, created on first use.  [UI thread]
    static UiPalette* of(QQmlEngine* engine);

    // [UI thread] Sets all 19 entries in entry order.
    void fill(const Colours& colours);
    // [UI thread] Sets the window's amber look.
    Q_INVOKABLE void fill_amber() { fill(amber_colours); }
    // [UI thread] Sets all entries from a list of exactly 19 colours; any other length changes
    // nothing and returns false.
    Q_INVOKABLE bool fill_from(const QList<QColor>& colours);
    // [UI thread] The 19 entries in entry order.
    Q_INVOKABLE QList<QColor> colours() const;

  signals:
    void colours_changed();

  private:
    QColor label_text_;
    QColor accent_text_;
    QColor panel_border_;
    QColor control_border_;
    QColor overlay_fill_;
    QColor marked_row_;
    QColor control_fill_;
    QColor dial_fill_;
    QColor scroll_track_;
    QColor divider_;
    QColor input_fill_;
    QColor alternate_fill_;
    QColor hover_border_;
    QColor panel_background_;
    QColor shadow_;
    QColor scroll_thumb_;
    QColor text_;
    QColor muted_text_;
    QColor deep_fill_;

    // The entries in entry order.
    static const std::array<QColor UiPalette::*, size> entries_;
};
