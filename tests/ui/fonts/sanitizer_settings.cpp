// Sanitizer settings of the font tests, which ask fontconfig for installed
// fonts.
//
// fontconfig 2.14 keeps a few small blocks of its own for the life of the
// process (288 bytes in two allocations here), which LeakSanitizer reports as
// leaked at exit. That library's allocations are suppressed; stacks are
// unwound in full so that the library's frame shows (it is built without
// frame pointers).

extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
