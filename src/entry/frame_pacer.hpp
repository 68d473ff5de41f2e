#pragma once

namespace entry {

// Decides when the event loop draws: a few frames after each input event so
// the toolkit can settle (hover, release, focus), one more whenever a widget
// asks for a repaint, paced like a display refresh while something animates,
// and none at all while the window is idle.

class FramePacer {
  public:
    enum class Wait { None, UntilNextAnimationFrame, Forever };
    static constexpr int SETTLE_FRAMES = 3;
    // 30 frames a second: smooth for a spinner (its angle follows the clock),
    // and half the cost of 60 where the window is drawn in software.
    static constexpr int ANIMATION_FRAME_MS = 33;

    Wait wait_before_next_frame() const {
        if (pending_frames_ > 0) return Wait::None;
        return animating_ ? Wait::UntilNextAnimationFrame : Wait::Forever;
    }

    void on_event() { pending_frames_ = SETTLE_FRAMES; }

    void on_frame_drawn(bool repaint_requested) {
        if (pending_frames_ > 0) --pending_frames_;
        animating_ = repaint_requested;
        if (repaint_requested && pending_frames_ == 0) animating_ = true;
    }

    int pending_frames() const { return pending_frames_; }

  private:
    int pending_frames_ = SETTLE_FRAMES;  // the first frames are drawn at once
    bool animating_ = false;
};

}  // namespace entry
