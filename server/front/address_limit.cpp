/*
 * Counts the open connections of each client address under a mutex. try_take() hands out an
 * AddressSlot that owns one place in the count, or an empty slot when the address is full. The
 * slot returns its place through give_back() when it is released or overwritten.
 */
#include "server/front/address_limit.hpp"

#include <utility>

namespace server::front {

AddressSlot::AddressSlot(AddressSlot&& other) noexcept
    : limit_(std::exchange(other.limit_, nullptr)), address_(std::move(other.address_)) {}

AddressSlot& AddressSlot::operator=(AddressSlot&& other) noexcept {
    if (this != &other) {
        release();
        limit_ = std::exchange(other.limit_, nullptr);
        address_ = std::move(other.address_);
    }
    return *this;
}

void AddressSlot::release() {
    // Clears limit_ first, so a second release gives nothing back.
    if (limit_) std::exchange(limit_, nullptr)->give_back(address_);
}

AddressSlot AddressLimit::try_take(std::string address) {
    std::lock_guard lock(mutex_);
    std::size_t& count = open_[address];
    if (count >= per_address_) return {};
    ++count;
    return AddressSlot(this, std::move(address));
}

std::size_t AddressLimit::open(std::string_view address) {
    std::lock_guard lock(mutex_);
    const auto found = open_.find(std::string(address));
    return found == open_.end() ? 0 : found->second;
}

void AddressLimit::give_back(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto found = open_.find(address);
    // Dropping the entry at zero keeps the map from holding on to addresses whose connections have
    // closed.
    if (found != open_.end() && --found->second == 0) open_.erase(found);
}

std::string_view peer_address(std::string_view peer) {
    // The last colon precedes the port, so "[::1]:6678" gives "[::1]".
    const auto colon = peer.rfind(':');
    return colon == std::string_view::npos ? peer : peer.substr(0, colon);
}

}  // namespace server::front
