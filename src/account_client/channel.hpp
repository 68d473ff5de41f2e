#pragma once
// An unbounded multi-producer, single-consumer channel. Sends never block;
// the receiver is drained without blocking and can tell an empty channel from
// one whose senders are all gone. A send after the receiver is gone fails and
// the value is dropped.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace account_client {

namespace channel_detail {
template <class T>
struct Shared {
    std::mutex mutex;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool receiver_alive = true;
};
}  // namespace channel_detail

enum class ReceiveStatus { Value, Empty, Disconnected };

template <class T>
struct Received {
    ReceiveStatus status = ReceiveStatus::Empty;
    std::optional<T> value;
};

template <class T>
class Sender {
  public:
    explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared)
        : shared_(std::move(shared)) {
        std::lock_guard lock(shared_->mutex);
        ++shared_->senders;
    }
    Sender(const Sender& other) : Sender(other.shared_) {}
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~Sender() {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        --shared_->senders;
    }

    // Queues the value; false (and the value dropped) when the receiver is gone.
    bool send(T value) const {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->receiver_alive) return false;
        shared_->queue.push_back(std::move(value));
        return true;
    }

  private:
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
  public:
    explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared)
        : shared_(std::move(shared)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        release();
        shared_ = std::move(other.shared_);
        return *this;
    }
    ~Receiver() { release(); }

    // Takes the oldest value without waiting.
    Received<T> try_receive() {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->queue.empty()) {
            Received<T> r{ReceiveStatus::Value, std::move(shared_->queue.front())};
            shared_->queue.pop_front();
            return r;
        }
        return {shared_->senders == 0 ? ReceiveStatus::Disconnected : ReceiveStatus::Empty,
                std::nullopt};
    }

  private:
    void release() {
        if (!shared_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->receiver_alive = false;
            dropped.swap(shared_->queue);
        }
        shared_.reset();
    }
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto shared = std::make_shared<channel_detail::Shared<T>>();
    return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace account_client
