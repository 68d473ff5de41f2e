#include "account_client/account_requests.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "account_client/account_connection.hpp"
#include "account_client/secret_wipe.hpp"
#include "protocol/protocol.hpp"

namespace account_client {
namespace {

AccountRequestOutcome connection_failed() {
    return {false, i18n::tr(CONNECTION_FAILED_MESSAGE)};
}

// One exchange over a new connection, ended by `deadline` whatever step it
// is at; wipes the encoded request afterwards.
AccountRequestOutcome exchange(protocol::Bytes request, const AccountEndpoint& endpoint,
                               const net::Deadline& deadline) {
    // Workers are detached: when the window closes, one may still be inside
    // OpenSSL, waiting on a server that does not answer. OpenSSL's own exit
    // handler would free its global state (its locks among it) under that
    // worker, so the library is set up without that handler, here, before
    // its first use (later calls cost only a check). Not earlier: a start-up
    // that makes no request does not pay for OpenSSL's setup.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr);
    AccountRequestOutcome outcome = connection_failed();
    if (auto connection = open_account_connection(endpoint, deadline)) {
        if (write_frame(*connection, request)) {
            if (const auto reply = read_frame(*connection)) {
                if (auto response = protocol::decode_account_response(*reply))
                    outcome = {response->success, std::move(response->message)};
            }
        }
    }  // the connection is dropped here, without close_notify
    wipe_secret(request);
    ERR_clear_error();  // leave nothing of a failure in this thread's OpenSSL error queue
    return outcome;
}

// What a worker owns: the form's sender, copies of the texts, and the endpoint
// and deadline taken when the request was submitted, so that the request's
// time limit counts from the player's click. The texts are wiped when it ends.
struct WorkerJob {
    WorkerJob(OutcomeSender sender_, std::string username_, std::string first_password_,
              std::string second_password_)
        : sender(std::move(sender_)),
          username(std::move(username_)),
          first_password(std::move(first_password_)),
          second_password(std::move(second_password_)),
          endpoint(current_account_endpoint()),
          deadline(net::Deadline::after(endpoint.time_limit)) {
        wipe_secret(first_password_);
        wipe_secret(second_password_);
    }
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    OutcomeSender sender;
    std::string username;
    std::string first_password;   // the password, or the old password
    std::string second_password;  // the new password (change only)
    AccountEndpoint endpoint;
    net::Deadline deadline;

    ~WorkerJob() {
        wipe_secret(username);
        wipe_secret(first_password);
        wipe_secret(second_password);
    }
};

template <class Exchange>
void start_worker(std::shared_ptr<WorkerJob> job, Exchange run) {
    try {
        std::thread([job, run] {
            // A form that is gone no longer receives: its outcome is dropped.
            job->sender.send(run(*job));
        }).detach();
    } catch (const std::system_error&) {
        // No worker: report the failure at once so that the form does not
        // stay busy for ever.
        job->sender.send(connection_failed());
    }
}

}  // namespace

AccountRequestOutcome create_account(const std::string& username, const std::string& password,
                                     const AccountEndpoint& endpoint) {
    return exchange(protocol::encode_create_account_request(username, password), endpoint,
                    net::Deadline::after(endpoint.time_limit));
}

AccountRequestOutcome change_password(const std::string& username, const std::string& old_password,
                                      const std::string& new_password,
                                      const AccountEndpoint& endpoint) {
    return exchange(protocol::encode_change_password_request(username, old_password, new_password),
                    endpoint, net::Deadline::after(endpoint.time_limit));
}

void start_create_account_worker(OutcomeSender sender, std::string username, std::string password) {
    auto job = std::make_shared<WorkerJob>(std::move(sender), std::move(username),
                                           std::move(password), std::string());
    wipe_secret(password);
    start_worker(std::move(job), [](const WorkerJob& j) {
        return exchange(protocol::encode_create_account_request(j.username, j.first_password),
                        j.endpoint, j.deadline);
    });
}

void start_change_password_worker(OutcomeSender sender, std::string username,
                                  std::string old_password, std::string new_password) {
    auto job = std::make_shared<WorkerJob>(std::move(sender), std::move(username),
                                           std::move(old_password), std::move(new_password));
    wipe_secret(old_password);
    wipe_secret(new_password);
    start_worker(std::move(job), [](const WorkerJob& j) {
        return exchange(protocol::encode_change_password_request(j.username, j.first_password,
                                                                 j.second_password),
                        j.endpoint, j.deadline);
    });
}

}  // namespace account_client
