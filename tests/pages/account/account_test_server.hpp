#pragma once
// A TLS account server for the form tests, on the shared in-process test
// server: 127.0.0.1, an ephemeral port, a certificate for "localhost" made at
// run time. It reads one request per connection, records it, and answers with
// the current reply — at once, when released, or never. Connections are
// served one after another until the server is destroyed.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "account_client/endpoint.hpp"
#include "protocol/protocol.hpp"
#include "support/tls_test_server.hpp"

class AccountTestServer {
  public:
    enum class Answer {
        AtOnce,        // reply as soon as the request has been read
        WhenReleased,  // reply once release() has been called
        Never,         // keep the connection open without a reply until the server stops
    };

    explicit AccountTestServer(Answer answer = Answer::AtOnce);
    ~AccountTestServer();
    AccountTestServer(const AccountTestServer&) = delete;
    AccountTestServer& operator=(const AccountTestServer&) = delete;

    // The endpoint of this server: host "localhost", its certificate as the anchor.
    account_client::AccountEndpoint endpoint(std::chrono::milliseconds time_limit) const;

    // The reply to requests read from now on.
    void set_reply(bool success, std::string message);
    // Lets every held reply go, and every later one at once.
    void release();

    // Waits until `count` requests have been read; false after `bound`.
    bool wait_for_requests(std::size_t count,
                           std::chrono::seconds bound = std::chrono::seconds(20)) const;
    std::vector<protocol::DecodedRequest> requests() const;
    // Waits until `count` replies have been written; false after `bound`.
    bool wait_for_replies(std::size_t count,
                          std::chrono::seconds bound = std::chrono::seconds(20)) const;

  private:
    void answer_request(ServerConnection& connection);

    const TestIdentity identity_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    const Answer answer_;
    bool released_ = false;
    bool stopping_ = false;
    bool reply_success_ = true;
    std::string reply_message_ = "Account created";
    std::vector<protocol::DecodedRequest> requests_;
    std::size_t replies_ = 0;

    // Last, so that its thread has ended before the state above goes.
    TlsTestServer server_;
};
