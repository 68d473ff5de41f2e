/*
 * Turns a deadline into the int millisecond timeout that poll-style calls take.
 */
#include "net/deadline.hpp"

#include <limits>

namespace net {

int Deadline::remaining_ms() const {
    using namespace std::chrono;
    const auto left = at_ - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // With 0.2 ms left this gives 1, so 0 is returned only on expiry.
    const auto ms = ceil<milliseconds>(left).count();
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(ms);
}

}  // namespace net
