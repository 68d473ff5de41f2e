#pragma once
// What a screen reader needs beyond what is drawn: a widget's note in the
// widget record (the name a reader hears, decoration, headings, the live
// status line), groups of widgets (a tile, a card), and the one action a
// reader asked for, applied in the frame as a player's input would be. The
// pages annotate what they draw; the accessibility tree (src/access) is built
// from the record. Nothing here knows any platform.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// What a status line tells besides its colour.
enum class StatusTone { None, Success, Failure };

struct AccessNote {
    std::string name;         // the name a reader hears, when not the widget's label
    std::string description;  // said after the name
    bool hidden = false;      // not read: decoration, or text another name already says
    bool heading = false;     // a line of the page header
    bool busy = false;        // tells that a request runs ("Connecting to server...")
    bool secret = false;      // a password field: only the length of its text is given out
    bool live = false;        // a polite live region: each new text is spoken
    bool left_to_right_content =
        false;  // a field's text reads left to right in a right-to-left window
    StatusTone tone = StatusTone::None;
    ImGuiID key = 0;    // the reader's id when the widget's own is missing or follows its text
    ImGuiID group = 0;  // the group the widget was drawn in (set when recorded)
};

// A group opened in this frame, in the order opened.
struct AccessGroupRecord {
    ImGuiID id = 0;
    std::string name;
    std::string description;
};

// What a reader asked the window to do, by the widget's id.
struct ReaderAction {
    enum class Kind { Click, SetText, Focus, Toggle };
    ImGuiID id = 0;
    Kind kind = Kind::Click;
    std::string text;  // SetText
};

// The note of the widget recorded last in this frame; there must be one.
AccessNote& last_widget_note();

// Widgets recorded while it lives belong to one group named `name`.
class AccessGroup {
  public:
    AccessGroup(std::string_view name, std::string_view description);
    ~AccessGroup();
    AccessGroup(const AccessGroup&) = delete;
    AccessGroup& operator=(const AccessGroup&) = delete;
};

// The groups opened in the current frame.
const std::vector<AccessGroupRecord>& current_frame_groups();

// The action to apply in the coming frame (the window hands over at most one
// per frame); the widget with its id takes it while drawn.
void set_reader_action(std::optional<ReaderAction> action);
// The pending action if it is for widget `id`; taken, so it acts once.
std::optional<ReaderAction> take_reader_action(ImGuiID id);
// The pending action if it is of `kind`, whatever its widget; taken.
std::optional<ReaderAction> take_reader_action(ReaderAction::Kind kind);

}  // namespace ui
