#pragma once
// HarfBuzz and FriBidi, reached through a table of their functions. On Linux
// the libraries are opened on first use (SDL's loader), so a program that
// never shows text needing shaping maps neither of them nor what they pull
// in (Graphite2, GLib, PCRE2); the Windows build links them in, and its
// table points at them directly.
//
// Opening them takes a few milliseconds: start_loading_shaping() does it on a
// worker and shaping_state() says whether it is done, so a frame never waits
// for it; wait_for_shaping() waits (and opens them itself when nothing
// started it). The functions themselves: shaping_functions.hpp.
// A library that cannot be opened is logged once; shaping is then Missing for
// the rest of the run and text is drawn without it.
namespace ui {

enum class ShapingState { NotLoaded, Loading, Ready, Missing };

// Where the libraries are now; never waits.
ShapingState shaping_state();
// Opens the libraries on a worker unless that already started; returns the
// state after the call (Ready at once where they are linked in).
ShapingState start_loading_shaping();
// Waits until the libraries are open (opening them here when nothing started
// it): true when Ready, false when Missing.
bool wait_for_shaping();

}  // namespace ui
