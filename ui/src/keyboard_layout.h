// Layout rules of the on-screen keyboard: which note each key plays, where it sits and which key
// lies under a pointer position. The keyboard's QML binds to these; nothing here keeps state.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>

// The inputs that decide the whole keyboard. Lengths are logical pixels.
struct KeyboardShape {
    int lowest_note = 36;
    int octaves = 4;
    double width = 0.0;
    double height = 0.0;
    QList<int> white_key_offsets;
    QList<int> black_key_offsets;
    QList<int> black_key_slots;
};

class KeyboardLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // Rows of the two key repeaters; a count below 1 gives no keys.  [any thread]
    Q_INVOKABLE int white_key_count(int octaves) const;
    Q_INVOKABLE int black_key_count(int octaves) const;

    // Horizontal pitch of the white keys and width of a black key.  [any thread]
    Q_INVOKABLE float white_key_width(double keyboard_width, int octaves) const;
    Q_INVOKABLE float black_key_width(double white_key_width) const;

    // Note and place of white key `index` and black key `index`, counted from the left. A list
    // entry that does not exist adds nothing.  [any thread]
    Q_INVOKABLE int white_key_note(int lowest_note, int index, const QList<int>& offsets) const;
    Q_INVOKABLE int black_key_note(int lowest_note, int index, const QList<int>& offsets) const;
    Q_INVOKABLE int black_key_slot(int index, const QList<int>& slot_list) const;
    Q_INVOKABLE float white_key_x(int index, double white_key_width) const;
    Q_INVOKABLE float black_key_x(int slot, double white_key_width) const;

    // True for the notes that carry the "C" label.  [any thread]
    Q_INVOKABLE bool is_c(int note) const;

    // The keys are cut to the frame's inner rounded shape: a rectangle `border` inside the
    // keyboard with corners of radius `radius` − `border`. The keys' clip is that rectangle; these
    // are the four pieces between its corners and the rounded ones, as SVG path data, which the
    // frame's border colour covers. Empty when the corners have no radius or do not fit.
    // [any thread]
    Q_INVOKABLE QString frame_corner_caps(double width, double height, double radius,
                                          double border) const;

    // The note of the key under (x, y) in the keyboard's coordinates, or -1 where no key is (the
    // gaps between white keys, outside the keyboard). Black keys lie over white keys and win
    // where they overlap them.  [any thread]
    Q_INVOKABLE int note_at(double x, double y, double keyboard_width, double keyboard_height,
                            int lowest_note, int octaves, const QList<int>& white_key_offsets,
                            const QList<int>& black_key_offsets,
                            const QList<int>& black_key_slots) const;
    int note_at(const KeyboardShape& shape, double x, double y) const;
};
