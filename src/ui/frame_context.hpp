#pragma once
// The state the widgets keep from one frame to the next: the keyboard focus
// and its order, the record of the widgets drawn, a widget's request for
// another frame, a screen reader's action, the selected text of a label, the fonts of the toolkit
// context, where textures are made and the emoji glyphs made so far. One
// object per window (or test), owned next to the toolkit context it draws
// with and made current for its frames, the way the toolkit keeps its own
// current context.
#include <imgui.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/fonts/fonts.hpp"
#include "ui/text/shaped_text.hpp"
#include "ui/text_selection.hpp"
#include "ui/texture.hpp"
#include "ui/widget_record.hpp"

namespace ui {

// Tab order and the control that holds the keyboard focus.
struct FocusState {
    std::vector<ImGuiID> order_current;  // focusable controls in drawing order, this frame
    std::vector<ImGuiID> order_last;     // the same, last frame (Tab moves along it)
    ImGuiID focused = 0;
    bool ring_visible = false;          // the focus moved by keyboard, so show where it is
    bool taken_this_frame = false;      // a widget took the focus in this frame
    std::vector<int> repeated_presses;  // keys whose press this frame is a held key's repeat
};

// The widgets drawn in this frame and in the one before.
struct WidgetRecordState {
    std::vector<WidgetInfo> current;
    std::vector<WidgetInfo> last;
    std::vector<AccessGroupRecord> groups;  // opened in this frame
    std::vector<ImGuiID> open_groups;       // innermost last
};

// The one selection of the window: the label that holds it (by id), where it
// is, whether the primary button is still held since it started, and the last
// frame its label was drawn.
struct LabelSelection {
    ImGuiID owner = 0;  // 0: no label holds a selection
    TextSelection selection;
    bool dragging = false;
    int last_frame = -1;
};

// The window's layout direction, and an item a right-to-left row puts
// before (to the left of) the one drawn last.
struct DirectionState {
    bool right_to_left = false;
    bool pending = false;   // the next item goes on the same line
    float before_x = 0.f;   // its right edge
    float line_left = 0.f;  // the left edge of the line's region
};

// A tile's emoji, rasterised into a texture of its own, by code point and
// pixel height.
struct EmojiGlyph {
    std::optional<Texture> texture;  // none when the glyph could not be made
    ImVec2 size;                     // in points: advance × line height
};
using EmojiGlyphs = std::map<std::pair<char32_t, int>, EmojiGlyph>;

// The textures of the shaped glyphs' pages, each made again when its page
// has grown. A replaced texture is kept to the end of the frame that
// replaced it: what was drawn earlier in that frame still samples it.
struct GlyphPageTextures {
    struct Page {
        std::optional<Texture> texture;
        std::uint32_t version = 0;
    };
    std::vector<Page> pages;
    std::vector<Texture> retired;
    int retired_in_frame = -1;
};

class FrameContext {
  public:
    // Becomes the current context when none is.
    FrameContext();
    // Stops being the current context when it is.
    ~FrameContext();
    FrameContext(const FrameContext&) = delete;
    FrameContext& operator=(const FrameContext&) = delete;

    FocusState focus;
    DirectionState direction;
    WidgetRecordState widgets;
    LabelSelection selection;
    bool repaint_requested = false;
    // A screen reader's action for this frame, taken by the widget it names.
    std::optional<ReaderAction> reader_action;
    // A field whose text a reader replaced: its caret goes to the end once
    // it edits again, where typing would have left it.
    ImGuiID reader_replaced_text = 0;
    FontSet fonts;
    // Makes the textures of create_texture: the window's OpenGL backend, or
    // a test's fake. Not owned.
    TextureBackend* textures = nullptr;
    // Made on first use; released with this object, so its owner ends it
    // while the graphics context that holds the textures still exists.
    EmojiGlyphs emoji_glyphs;
    // Labels that need shaping: their layouts, faces and glyphs (made on
    // the first such label: text that needs no shaping costs nothing of
    // it), and the glyph pages' textures (released with this object, as the
    // emoji's).
    ShapedText& shaped_text();
    bool has_shaped_text() const { return shaped_text_ != nullptr; }
    GlyphPageTextures glyph_pages;

  private:
    std::unique_ptr<ShapedText> shaped_text_;
};

// The context the widgets use; set by its owner before each frame, on the
// window thread.
void set_current_frame_context(FrameContext* context);
FrameContext* current_frame_context();
// The current context; there must be one.
FrameContext& frame_context();

}  // namespace ui
