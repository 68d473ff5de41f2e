// Sanitizer settings of the launcher tests, which feed damaged drawings to
// the SVG rasteriser on purpose.
//
// SDL_image 2.6 keeps the parsed document when a drawing turns out to have no
// size (IMG_LoadSizedSVG_RW returns without freeing it): 16 bytes per damaged
// drawing, inside the library. That one leak is suppressed; to see the
// library's frame in the allocation's stack, stacks are unwound in full
// (SDL_image is built without frame pointers).

extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:IMG_LoadSizedSVG_RW\n";
}
