/*
 * Each lookup scans argv afresh, and the text and number readers share that search, using the
 * caller's fallback when it finds nothing.
 */
#pragma once
// A tiny "--name value" reader for the benchmark programs' command lines.
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

inline const char* arg_value(int argc, char** argv, const char* name) {
    // Stops one short of argc, so a name given last, without a value, counts as absent.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return nullptr;
}

inline std::string arg_text(int argc, char** argv, const char* name, const char* fallback) {
    const char* value = arg_value(argc, argv, name);
    return value ? value : fallback;
}

inline long arg_number(int argc, char** argv, const char* name, long fallback) {
    const char* value = arg_value(argc, argv, name);
    // Text without leading digits gives 0, not the fallback: "--port abc" reads as 0.
    return value ? std::strtol(value, nullptr, 10) : fallback;
}

}  // namespace bench
