// When the event loop draws: settle frames after input, one more frame for a
// repaint request, paced frames while something animates, none while idle.
#include "entry/frame_pacer.hpp"

#include <gtest/gtest.h>

using entry::FramePacer;

namespace {

using Wait = FramePacer::Wait;

// Returns the number of frames drawn. The limit ends the loop for a pacer that never idles, so a
// result equal to it does not prove idleness.
int frames_until_idle(FramePacer& pacer, bool repaint_each_frame, int limit = 100) {
    int drawn = 0;
    while (pacer.wait_before_next_frame() != Wait::Forever && drawn < limit) {
        pacer.on_frame_drawn(repaint_each_frame);
        ++drawn;
    }
    return drawn;
}

TEST(FramePacer, DrawsTheFirstFramesAndThenWaitsForInput) {
    FramePacer pacer;
    EXPECT_EQ(pacer.wait_before_next_frame(), Wait::None);
    // The full count is still due: asking for the wait above used up no frame.
    EXPECT_EQ(frames_until_idle(pacer, false), FramePacer::SETTLE_FRAMES);
    EXPECT_EQ(pacer.wait_before_next_frame(), Wait::Forever);
}

TEST(FramePacer, InputBringsAFewSettleFramesOnly) {
    FramePacer pacer;
    frames_until_idle(pacer, false);
    pacer.on_event();
    // A second event before any frame starts the count afresh instead of adding to it.
    pacer.on_event();
    EXPECT_EQ(frames_until_idle(pacer, false), FramePacer::SETTLE_FRAMES);
}

TEST(FramePacer, RepaintRequestGivesOneMorePacedFrame) {
    FramePacer pacer;
    frames_until_idle(pacer, false);
    pacer.on_event();
    // Leaves one settle frame, which the next call draws with a request; the wait after it is
    // therefore paced and not None.
    for (int i = 0; i < FramePacer::SETTLE_FRAMES - 1; ++i) pacer.on_frame_drawn(false);
    pacer.on_frame_drawn(true);  // e.g. an outcome was collected
    EXPECT_EQ(pacer.wait_before_next_frame(), Wait::UntilNextAnimationFrame);
    pacer.on_frame_drawn(false);
    EXPECT_EQ(pacer.wait_before_next_frame(), Wait::Forever);
}

TEST(FramePacer, AnimationKeepsFramesComingAtAPacedRate) {
    FramePacer pacer;
    frames_until_idle(pacer, false);
    pacer.on_event();
    // 50 is the limit passed in, so the loop was cut off while frames were still due.
    EXPECT_EQ(frames_until_idle(pacer, true, 50), 50) << "a spinner never lets the loop idle";
    EXPECT_EQ(pacer.wait_before_next_frame(), Wait::UntilNextAnimationFrame);
}

}  // namespace
