/*
 * Each connection runs through answer_request(), which reads and decodes one request, records it,
 * waits until the answer mode lets the reply go, and sends it. Meanwhile the test steers it with
 * set_reply(), release() and the destructor, and follows it through the two wait functions. One
 * mutex guards the state both sides share, and one condition variable wakes the waiters of both,
 * hence notify_all().
 */
#include "account_test_server.hpp"

#include <optional>
#include <utility>

using account_client::AccountEndpoint;

namespace {

// No request of the forms comes near this; a longer frame ends the connection.
constexpr std::size_t kFormRequestLengthLimit = 64 * 1024;

}  // namespace

AccountTestServer::AccountTestServer(Answer answer)
    : identity_(make_self_signed({}, make_key(KeyType::EcP256))),
      answer_(answer),
      server_(TestServerOptions{.identity = identity_, .connections = std::nullopt},
              [this](ServerConnection& connection) { answer_request(connection); }) {}

AccountTestServer::~AccountTestServer() {
    {
        // The flag changes under the mutex so that a handler between its check and its sleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // server_ goes next: it ends its thread once the held connection lets go.
}

AccountEndpoint AccountTestServer::endpoint(std::chrono::milliseconds time_limit) const {
    return test_endpoint(server_.port(), identity_.der(), time_limit);
}

void AccountTestServer::set_reply(bool success, std::string message) {
    std::lock_guard lock(mutex_);
    reply_success_ = success;
    reply_message_ = std::move(message);
}

void AccountTestServer::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

bool AccountTestServer::wait_for_requests(std::size_t count, std::chrono::seconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
}

std::vector<protocol::DecodedRequest> AccountTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool AccountTestServer::wait_for_replies(std::size_t count, std::chrono::seconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return replies_ >= count; });
}

void AccountTestServer::answer_request(ServerConnection& connection) {
    if (!connection.read_request(kFormRequestLengthLimit)) return;
    std::optional<protocol::DecodedRequest> request =
        protocol::decode_account_request(*connection.request());
    if (!request) return;

    std::unique_lock lock(mutex_);
    requests_.push_back(std::move(*request));
    changed_.notify_all();
    // Held and silent connections wait here; the destructor ends the wait.
    changed_.wait(lock, [&] {
        return stopping_ || answer_ == Answer::AtOnce ||
               (answer_ == Answer::WhenReleased && released_);
    });
    if (stopping_) return;
    // The reply is read only now, after the wait, so a set_reply() made while a request is held
    // changes that request's answer.
    const protocol::Bytes reply =
        framed(protocol::encode_account_response(reply_success_, reply_message_));
    // Sending without the lock keeps a slow connection from blocking the test's calls; the lock is
    // taken again before the count changes.
    lock.unlock();
    const bool written = connection.send(reply);
    lock.lock();
    if (written) ++replies_;
    changed_.notify_all();
}
