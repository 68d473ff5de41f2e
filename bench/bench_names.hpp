#pragma once
// Account names for benchmark runs: a run's prefix (letters and digits) and a
// counter in base 36, within the 4–15 characters the credential rules allow.
#include <string>

namespace bench {

inline constexpr const char* ACCOUNT_PASSWORD = "bench password";

inline std::string account_name(const std::string& prefix, long index) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    do {
        suffix.insert(suffix.begin(), digits[index % 36]);
        index /= 36;
    } while (index > 0);
    while (suffix.size() < 4) suffix.insert(suffix.begin(), '0');
    return prefix.substr(0, 15 - suffix.size()) + suffix;
}

}  // namespace bench
