#include "server/front/address_penalties.hpp"

#include <algorithm>

namespace server::front {

void AddressPenalties::mark(std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    until_.insert_or_assign(std::string(address), now + memory_);
    if (until_.size() >= prune_at_) forget_expired(now);
}

bool AddressPenalties::penalised(std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto found = until_.find(std::string(address));
    if (found == until_.end()) return false;
    if (now < found->second) return true;
    until_.erase(found);
    return false;
}

// Addresses seen once and never again would otherwise stay for good; the
// map is swept whenever it has doubled since the last sweep.
void AddressPenalties::forget_expired(Clock::time_point now) {
    std::erase_if(until_, [now](const auto& entry) { return entry.second <= now; });
    prune_at_ = std::max<std::size_t>(64, until_.size() * 2);
}

}  // namespace server::front
