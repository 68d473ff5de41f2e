#pragma once
// Caps the connections one client address may hold open at once, so that a
// single address cannot take every worker and queue place. A connection
// holds an AddressSlot from accept until it is closed.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server::front {

class AddressLimit;

// One open connection counted against its address; released when dropped.
class AddressSlot {
  public:
    AddressSlot() = default;
    AddressSlot(AddressSlot&& other) noexcept;
    AddressSlot& operator=(AddressSlot&& other) noexcept;
    AddressSlot(const AddressSlot&) = delete;
    AddressSlot& operator=(const AddressSlot&) = delete;
    ~AddressSlot() { release(); }

    bool held() const { return limit_ != nullptr; }
    void release();

  private:
    friend class AddressLimit;
    AddressSlot(AddressLimit* limit, std::string address)
        : limit_(limit), address_(std::move(address)) {}
    AddressLimit* limit_ = nullptr;
    std::string address_;
};

class AddressLimit {
  public:
    explicit AddressLimit(std::size_t per_address) : per_address_(per_address) {}

    // A slot for `address`, or an empty one when it already holds the most.
    AddressSlot try_take(std::string address);
    std::size_t open(std::string_view address);

  private:
    friend class AddressSlot;
    void give_back(const std::string& address);

    const std::size_t per_address_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> open_;
};

// The address part of a peer as the log writes it ("192.0.2.1:5000" ->
// "192.0.2.1", "[2001:db8::1]:5000" -> "[2001:db8::1]").
std::string_view peer_address(std::string_view peer);

}  // namespace server::front
