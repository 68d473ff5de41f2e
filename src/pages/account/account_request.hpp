#pragma once
// The requests of one account form as one record: the channel its workers
// answer on (the form keeps its own sender, so the receiver never reports a
// disconnection while the form exists), the status line it shows, and
// whether an answer is awaited. The form polls it itself once per frame.
// Destroying the record closes the channel: a late answer is dropped.
#include <optional>
#include <string_view>
#include <utility>

#include "account_client/outcome_channel.hpp"

namespace pages::account {

class AccountRequest {
  public:
    // Marks the request as waiting and returns the sender clone that its
    // worker answers on. The status is kept, but not shown while waiting.
    [[nodiscard]] account_client::OutcomeSender start();

    // A credential rule refused the input: its message becomes the status in
    // pink, and nothing is sent.
    void refuse(std::string_view message);

    // Takes every outcome waiting on the channel without blocking; the last
    // one taken becomes the status and ends the wait, and a frame is asked
    // for so that it shows at once.
    void poll_outcomes();

    // True from start() until an outcome (or a refusal) arrives.
    bool busy() const { return awaiting_outcome_; }
    // The line under the form's buttons: the last outcome, or a refused rule.
    const std::optional<account_client::AccountRequestOutcome>& status() const { return status_; }
    // The form's own sending end; every worker gets a clone of it.
    const account_client::OutcomeSender& outcome_sender() const { return channel_.first; }

  private:
    std::pair<account_client::OutcomeSender, account_client::OutcomeReceiver> channel_ =
        account_client::make_channel<account_client::AccountRequestOutcome>();
    std::optional<account_client::AccountRequestOutcome> status_;
    bool awaiting_outcome_ = false;
};

// Applies the credential rules to the copied texts, the user name first:
// true when both pass; otherwise the request is refused with the first broken
// rule's message.
bool passes_credential_rules(AccountRequest& request, std::string_view username,
                             std::string_view password);

}  // namespace pages::account
