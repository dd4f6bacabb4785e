// UiPalette: every colour of the window (singleton `UiPalette` in `import Tarvex.Ui`).
//
// Its 19 entries are the shared set that changes with the look. It starts with the blue look;
// the window fills it once, after building its content and before it is shown, with the amber
// look (`fill_amber`). Components read the entries by name:
//
//    1 label_text        2 accent_text       3 panel_border      4 control_border
//    5 overlay_fill      6 marked_row        7 control_fill      8 dial_fill
//    9 scroll_track     10 divider          11 input_fill       12 alternate_fill
//   13 hover_border     14 panel_background 15 shadow           16 scroll_thumb
//   17 text             18 muted_text       19 deep_fill
//
// The preset browser reads 3, 6, 9, 14, 16 and 17; the icon button's default colour is 17.
//
// Every other colour the window paints is one of the fixed `window_colours` below, read in QML
// as a constant of the same singleton (`UiPalette.accent`) and in C++ from the namespace.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <array>
#include <cstddef>

// The window's own colours, by what they paint. They do not change with the look.
namespace window_colours {
inline constexpr QRgb accent = 0xfff4c542;        // lit marks and rings, selected options, outlines
inline constexpr QRgb highlight = 0xffd98e2b;     // change dots, the patch cord, lit LED buttons
inline constexpr QRgb border = 0xff3a2f10;        // control borders, dividers, unlit ring segments
inline constexpr QRgb label = 0xffb9a96a;         // captions and icons at rest
inline constexpr QRgb bright_text = 0xfff2e9c8;   // values, names, icons under the pointer
inline constexpr QRgb caption = 0xff8a7a3e;       // quieter captions, unlit choices
inline constexpr QRgb inactive = 0xff6e633a;      // captions of switches that are off
inline constexpr QRgb frame = 0xff5a4915;         // field frames, borders under the pointer
inline constexpr QRgb face = 0xff0c0c08;          // faces of switches, buttons and fields
inline constexpr QRgb raised = 0xff0f0f09;        // selector boxes, faces under the pointer
inline constexpr QRgb well = 0xff080805;          // recessed fields: keyboard bed, boxes, dials
inline constexpr QRgb background = 0xff060605;    // behind the main frame; text on the accent
inline constexpr QRgb frame_middle = 0xff070705;  // the main frame's gradient, after `face`
inline constexpr QRgb frame_end = 0xff151006;
inline constexpr QRgb panel_top = 0xff11110c;  // the panels' gradient and edge
inline constexpr QRgb panel_bottom = 0xff0a0a07;
inline constexpr QRgb panel_edge = 0xff4a3d12;
inline constexpr QRgb shade = 0x88000000;     // shadows, the window behind the preset list
inline constexpr QRgb backdrop = 0xaa000000;  // the window behind the arpeggiator panel
inline constexpr QRgb bar_track = 0xff1a1710;
inline constexpr QRgb unlit_mark = 0xff2a2410;  // a choice button's dot while not chosen
inline constexpr QRgb choice_face = 0xff070704;
inline constexpr QRgb dim_rim = 0xffaa892e;  // a knob's rim while unlit: 60 % lit, 40 % unlit
inline constexpr QRgb white_key_edge = 0xffa89b78;
inline constexpr QRgb white_key_top = 0xffede6d2;
inline constexpr QRgb white_key_bottom = 0xffd3c9ae;
inline constexpr QRgb white_key_label = 0xff6b5a24;
inline constexpr QRgb black_key_edge = 0xff050403;
inline constexpr QRgb black_key_top = 0xff2b2618;
inline constexpr QRgb black_key_bottom = 0xff0a0906;
// The logo's metal: its side marks (three stops) and its monogram (four).
inline constexpr QRgb logo_marks_start = 0xffc7ced2;
inline constexpr QRgb logo_marks_middle = 0xff7b8489;
inline constexpr QRgb logo_marks_end = 0xffeef1f2;
inline constexpr QRgb logo_start = 0xfff6f8f9;
inline constexpr QRgb logo_light = 0xffcfd6d9;
inline constexpr QRgb logo_dark = 0xff9aa3a8;
inline constexpr QRgb logo_end = 0xff6f787d;
}  // namespace window_colours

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

    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor highlight READ highlight CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(QColor label READ label CONSTANT)
    Q_PROPERTY(QColor bright_text READ bright_text CONSTANT)
    Q_PROPERTY(QColor caption READ caption CONSTANT)
    Q_PROPERTY(QColor inactive READ inactive CONSTANT)
    Q_PROPERTY(QColor frame READ frame CONSTANT)
    Q_PROPERTY(QColor face READ face CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor well READ well CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor frame_middle READ frame_middle CONSTANT)
    Q_PROPERTY(QColor frame_end READ frame_end CONSTANT)
    Q_PROPERTY(QColor panel_top READ panel_top CONSTANT)
    Q_PROPERTY(QColor panel_bottom READ panel_bottom CONSTANT)
    Q_PROPERTY(QColor panel_edge READ panel_edge CONSTANT)
    Q_PROPERTY(QColor shade READ shade CONSTANT)
    Q_PROPERTY(QColor backdrop READ backdrop CONSTANT)
    Q_PROPERTY(QColor bar_track READ bar_track CONSTANT)
    Q_PROPERTY(QColor unlit_mark READ unlit_mark CONSTANT)
    Q_PROPERTY(QColor choice_face READ choice_face CONSTANT)
    Q_PROPERTY(QColor dim_rim READ dim_rim CONSTANT)
    Q_PROPERTY(QColor white_key_edge READ white_key_edge CONSTANT)
    Q_PROPERTY(QColor white_key_top READ white_key_top CONSTANT)
    Q_PROPERTY(QColor white_key_bottom READ white_key_bottom CONSTANT)
    Q_PROPERTY(QColor white_key_label READ white_key_label CONSTANT)
    Q_PROPERTY(QColor black_key_edge READ black_key_edge CONSTANT)
    Q_PROPERTY(QColor black_key_top READ black_key_top CONSTANT)
    Q_PROPERTY(QColor black_key_bottom READ black_key_bottom CONSTANT)
    Q_PROPERTY(QColor logo_marks_start READ logo_marks_start CONSTANT)
    Q_PROPERTY(QColor logo_marks_middle READ logo_marks_middle CONSTANT)
    Q_PROPERTY(QColor logo_marks_end READ logo_marks_end CONSTANT)
    Q_PROPERTY(QColor logo_start READ logo_start CONSTANT)
    Q_PROPERTY(QColor logo_light READ logo_light CONSTANT)
    Q_PROPERTY(QColor logo_dark READ logo_dark CONSTANT)
    Q_PROPERTY(QColor logo_end READ logo_end CONSTANT)

  public:
    static constexpr std::size_t size = 19;
    using Colours = std::array<QRgb, size>;  // 0xAARRGGBB, in entry order

    // The declared look, which a new palette starts with.
    static constexpr Colours blue_colours{
        0xff8fa3c4, 0xff0b1020, 0xff2c3350, 0xff1e2340, 0xd00b1020, 0xff1a1d33, 0xff12142a,
        0xff0c0e24, 0xff1a1f38, 0xff252c49, 0xff0c1123, 0xffffffff, 0xff2c3350, 0xff151426,
        0x22000000, 0xff5f6f93, 0xffe8edf5, 0xff96a7c3, 0xff0a0d1f};
    // The look the window shows.
    static constexpr Colours amber_colours{window_colours::label,
                                           window_colours::background,
                                           window_colours::panel_edge,
                                           window_colours::border,
                                           0xd00c0c08,
                                           0xff14130c,
                                           window_colours::face,
                                           window_colours::well,
                                           window_colours::unlit_mark,
                                           window_colours::border,
                                           window_colours::well,
                                           0xff14130c,
                                           window_colours::frame,
                                           window_colours::raised,
                                           0x60000000,
                                           window_colours::caption,
                                           window_colours::bright_text,
                                           window_colours::label,
                                           window_colours::well};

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

    // The fixed colours.
    static QColor accent() { return QColor::fromRgba(window_colours::accent); }
    static QColor highlight() { return QColor::fromRgba(window_colours::highlight); }
    static QColor border() { return QColor::fromRgba(window_colours::border); }
    static QColor label() { return QColor::fromRgba(window_colours::label); }
    static QColor bright_text() { return QColor::fromRgba(window_colours::bright_text); }
    static QColor caption() { return QColor::fromRgba(window_colours::caption); }
    static QColor inactive() { return QColor::fromRgba(window_colours::inactive); }
    static QColor frame() { return QColor::fromRgba(window_colours::frame); }
    static QColor face() { return QColor::fromRgba(window_colours::face); }
    static QColor raised() { return QColor::fromRgba(window_colours::raised); }
    static QColor well() { return QColor::fromRgba(window_colours::well); }
    static QColor background() { return QColor::fromRgba(window_colours::background); }
    static QColor frame_middle() { return QColor::fromRgba(window_colours::frame_middle); }
    static QColor frame_end() { return QColor::fromRgba(window_colours::frame_end); }
    static QColor panel_top() { return QColor::fromRgba(window_colours::panel_top); }
    static QColor panel_bottom() { return QColor::fromRgba(window_colours::panel_bottom); }
    static QColor panel_edge() { return QColor::fromRgba(window_colours::panel_edge); }
    static QColor shade() { return QColor::fromRgba(window_colours::shade); }
    static QColor backdrop() { return QColor::fromRgba(window_colours::backdrop); }
    static QColor bar_track() { return QColor::fromRgba(window_colours::bar_track); }
    static QColor unlit_mark() { return QColor::fromRgba(window_colours::unlit_mark); }
    static QColor choice_face() { return QColor::fromRgba(window_colours::choice_face); }
    static QColor dim_rim() { return QColor::fromRgba(window_colours::dim_rim); }
    static QColor white_key_edge() { return QColor::fromRgba(window_colours::white_key_edge); }
    static QColor white_key_top() { return QColor::fromRgba(window_colours::white_key_top); }
    static QColor white_key_bottom() { return QColor::fromRgba(window_colours::white_key_bottom); }
    static QColor white_key_label() { return QColor::fromRgba(window_colours::white_key_label); }
    static QColor black_key_edge() { return QColor::fromRgba(window_colours::black_key_edge); }
    static QColor black_key_top() { return QColor::fromRgba(window_colours::black_key_top); }
    static QColor black_key_bottom() { return QColor::fromRgba(window_colours::black_key_bottom); }
    static QColor logo_marks_start() { return QColor::fromRgba(window_colours::logo_marks_start); }
    static QColor logo_marks_middle() {
        return QColor::fromRgba(window_colours::logo_marks_middle);
    }
    static QColor logo_marks_end() { return QColor::fromRgba(window_colours::logo_marks_end); }
    static QColor logo_start() { return QColor::fromRgba(window_colours::logo_start); }
    static QColor logo_light() { return QColor::fromRgba(window_colours::logo_light); }
    static QColor logo_dark() { return QColor::fromRgba(window_colours::logo_dark); }
    static QColor logo_end() { return QColor::fromRgba(window_colours::logo_end); }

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
