import QtQuick
import QtQuick.Window
import Tarvex.Ui

// The editor's one window. Its interface is the whole contract with the editor: one value
// property per parameter id (normalized float, step index or switch state), one highlight flag
// per parameter id but vca_hold_switch, the two dual-knob displays, the preset and keyboard
// state, and thirteen callbacks that the editor gives handlers to. Controls write their own
// property first and then raise the callback, so the editor never has to write a value back.
Window {
    id: root

    objectName: "MainWindow"
    title: "Tarvex Moskel Jorl Zorp"
    width: 1320
    height: 780
    minimumWidth: 1320
    minimumHeight: 780
    // The margins of an enlarged window continue the content's backdrop.
    color: UiPalette.background
    visible: false

    // Parameter values, in parameter list order; until the editor's first refresh they hold the
    // values the window was drawn with.
    property int osc1_range: 2
    property int osc1_wave: 1
    property real osc1_pitch: 0.5
    property real osc1_width: 0.5
    property int osc2_range: 2
    property int osc2_wave: 2
    property real osc2_pitch: 0.5
    property real osc2_width: 0.5
    property real osc1_level: 0.7
    property real osc2_level: 0.35
    property real ext_level: 0
    property int patch_target: 0
    property real noise: 0
    property bool noise_sh: false
    property real ring_mod: 0
    property real ring_mod_lfo: 0
    property real control_rate: 0.01
    property int control_sync: 0
    property real lfo_variation: 0
    property int lfo_every: 1
    property bool arp_on: false
    property bool arp_latch: false
    property int arp_rate: 3
    property int arp_pattern: 0
    property int arp_octaves: 0
    property real arp_gate: 0.5789
    property real arp_swing: 0
    property int control_wave: 0
    property real pitch_mod: 0
    property real filter_mod: 0.5
    property real filter_cutoff: 0.2425
    property real filter_resonance: 0.25
    property int filter_mode: 0
    property real filter_control: 0.5
    property real key_track: 0.25
    property real vca_attack: 0.00045
    property real vca_hold: 0
    property bool vca_hold_switch: false
    property real vca_decay: 0.035
    property real vca_sustain: 0.45
    property real vca_release: 0.025
    property real vca_repeat: 0
    property real vca_level: 0.75
    property real ctrl_attack: 0.001
    property real ctrl_decay: 0.04
    property real ctrl_repeat: 0
    property real ctrl_delay: 0.00005
    property real glide: 0
    property real tune: 0.5
    property real pitch_wheel: 0.5
    property real output_level: 0.72
    property real super_saw: 0
    property real super_detune: 0.35
    property real pan: 0.5
    property real spread: 0
    property bool anti_alias: false
    property bool bypass: false

    // What the two dual knobs show: the time while its repeat is off, 0 while it is on.
    property real vca_sustain_repeat: 0.45
    property real ctrl_delay_repeat: 0

    // Change highlight flags, written by the editor every 16 ms.
    property bool osc1_range_highlight: false
    property bool osc1_wave_highlight: false
    property bool osc1_pitch_highlight: false
    property bool osc1_width_highlight: false
    property bool osc2_range_highlight: false
    property bool osc2_wave_highlight: false
    property bool osc2_pitch_highlight: false
    property bool osc2_width_highlight: false
    property bool osc1_level_highlight: false
    property bool osc2_level_highlight: false
    property bool ext_level_highlight: false
    property bool patch_target_highlight: false
    property bool noise_highlight: false
    property bool noise_sh_highlight: false
    property bool ring_mod_highlight: false
    property bool ring_mod_lfo_highlight: false
    property bool control_rate_highlight: false
    property bool control_sync_highlight: false
    property bool lfo_variation_highlight: false
    property bool lfo_every_highlight: false
    property bool arp_on_highlight: false
    property bool arp_latch_highlight: false
    property bool arp_rate_highlight: false
    property bool arp_pattern_highlight: false
    property bool arp_octaves_highlight: false
    property bool arp_gate_highlight: false
    property bool arp_swing_highlight: false
    property bool control_wave_highlight: false
    property bool pitch_mod_highlight: false
    property bool filter_mod_highlight: false
    property bool filter_cutoff_highlight: false
    property bool filter_resonance_highlight: false
    property bool filter_mode_highlight: false
    property bool filter_control_highlight: false
    property bool key_track_highlight: false
    property bool vca_attack_highlight: false
    property bool vca_hold_highlight: false
    property bool vca_decay_highlight: false
    property bool vca_sustain_highlight: false
    property bool vca_release_highlight: false
    property bool vca_repeat_highlight: false
    property bool vca_level_highlight: false
    property bool ctrl_attack_highlight: false
    property bool ctrl_decay_highlight: false
    property bool ctrl_repeat_highlight: false
    property bool ctrl_delay_highlight: false
    property bool glide_highlight: false
    property bool tune_highlight: false
    property bool pitch_wheel_highlight: false
    property bool output_level_highlight: false
    property bool super_saw_highlight: false
    property bool super_detune_highlight: false
    property bool pan_highlight: false
    property bool spread_highlight: false
    property bool anti_alias_highlight: false
    property bool bypass_highlight: false

    property var preset_names: []
    property string preset_name: "Init Moskel Zorp"
    property string save_as_name: ""
    property int voice_count: 0
    property var held_notes: []
    property string ab_slot: "A"

    property bool preset_browser_open: false
    property bool arp_panel_open: false

    // Window-level bindings the panels read.
    property real content_scale: 1.0
    readonly property point content_origin: WindowBindings.content_origin(width, height)
    readonly property real output_inner_width: WindowBindings.output_inner_width(content.output_panel_width)
    readonly property real patch_cord_x: WindowBindings.patch_cord_x(output_inner_width, patch_target)
    readonly property point preset_box_anchor: WindowBindings.preset_box_anchor(content_origin)
    readonly property string osc1_level_label: WindowBindings.osc1_level_label(patch_target)
    readonly property string osc2_level_label: WindowBindings.osc2_level_label(patch_target)
    readonly property string ext_level_label: WindowBindings.ext_level_label(patch_target)
    readonly property string control_rate_number: KnobText.control_rate_number(control_rate, control_sync)
    readonly property string control_rate_unit: KnobText.control_rate_unit(control_sync)
    readonly property var control_rate_beats: WindowBindings.control_rate_beats
    readonly property var control_rate_divisions: WindowBindings.control_rate_divisions

    // Callbacks toward the editor.
    signal param_changed(string id, int index, real value)
    signal param_toggled(string id, int index, bool on)
    signal bypass_toggled(bool on)
    signal preset_step(int delta)
    signal preset_selected(string name)
    signal preset_save_as(string name)
    signal ab_selected(string slot)
    signal undo()
    signal redo()
    signal note_on(int note, real velocity)
    signal note_off(int note)
    signal keyboard_tick()
    signal editor_tick()

    // Callbacks of the window's own elements.
    signal bypass_clicked(bool on)
    signal next_preset_clicked()
    signal previous_preset_clicked()
    signal save_requested(string name)
    signal preset_browser_clicked()
    signal undo_clicked()
    signal redo_clicked()
    signal ab_clicked(string slot)

    onBypass_clicked: (on) => {
        root.bypass = on
        root.param_toggled("bypass", 0, on)
    }
    onNext_preset_clicked: root.preset_step(1)
    onPrevious_preset_clicked: root.preset_step(-1)
    onSave_requested: (name) => root.preset_save_as(name)
    onPreset_browser_clicked: root.preset_browser_open = !root.preset_browser_open
    onUndo_clicked: root.undo()
    onRedo_clicked: root.redo()
    onAb_clicked: (slot) => {
        root.ab_slot = slot
        root.ab_selected(slot)
    }

    function on_timer_60ms() {
        root.keyboard_tick()
    }
    function on_timer_16ms() {
        root.editor_tick()
    }

    WindowContent {
        id: content

        objectName: "WindowContent"
        x: root.content_origin.x
        y: root.content_origin.y
        main_window: root
    }

    // The floating arpeggiator panel is built fresh each time it opens.
    Loader {
        objectName: "ArpPanelLoader"
        anchors.fill: parent
        active: root.arp_panel_open
        sourceComponent: ArpPanel {
            main_window: root
        }
    }

    // The preset list covers everything else while it is open.
    PresetBrowserOverlay {
        objectName: "PresetBrowserOverlay"
        width: root.width
        height: root.height
        names: root.preset_names
        current_name: root.preset_name
        open: root.preset_browser_open
        list_x: root.preset_box_anchor.x
        list_y: root.preset_box_anchor.y + 34
        list_width: 140
        max_list_height: 420
        // The click-catcher covers the whole window, also an enlarged one.
        min_cover_height: Math.max(780, root.height)
        onClose: root.preset_browser_open = false
        onSelected: (name) => root.preset_selected(name)
    }

    // Files dragged onto the window; off until the editor registers it after the show.
    FileDropArea {
        objectName: "FileDropArea"
        anchors.fill: parent
    }

    // Both run for the life of the window; the editor's periodic work hangs off their ticks.
    Timer {
        id: keyboard_timer

        objectName: "keyboard_timer"
        interval: 60
        running: true
        repeat: true
        onTriggered: root.on_timer_60ms()
    }
    Timer {
        id: editor_timer

        objectName: "editor_timer"
        interval: 16
        running: true
        repeat: true
        onTriggered: root.on_timer_16ms()
    }
}
