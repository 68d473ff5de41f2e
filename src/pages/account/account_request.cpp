#include "pages/account/account_request.hpp"

#include <string>

#include "credentials/credential_rules.hpp"
#include "i18n/translate.hpp"
#include "ui/repaint.hpp"

namespace pages::account {

using account_client::AccountRequestOutcome;
using account_client::OutcomeSender;

using credentials::validate_password;
using credentials::validate_username;

OutcomeSender AccountRequest::start() {
    // Set before the worker starts: a worker that cannot start reports its
    // failure on the channel at once, and the next poll clears it again.
    awaiting_outcome_ = true;
    return channel_.first;
}

void AccountRequest::refuse(std::string_view message) {
    awaiting_outcome_ = false;
    status_ = AccountRequestOutcome{false, std::string(message)};
}

void AccountRequest::poll_outcomes() {
    for (;;) {
        account_client::Received<AccountRequestOutcome> received = channel_.second.try_receive();
        if (received.status != account_client::ReceiveStatus::Value) return;
        status_ = std::move(*received.value);
        awaiting_outcome_ = false;
        ui::request_repaint();  // show the new status at once
    }
}

bool passes_credential_rules(AccountRequest& request, std::string_view username,
                             std::string_view password) {
    auto broken = validate_username(username);
    if (!broken) broken = validate_password(password);
    if (!broken) return true;
    // The rule's message is the launcher's own text (shared with the server,
    // which sends it in English): shown in the player's language.
    request.refuse(i18n::tr(broken->data()));
    return false;
}

}  // namespace pages::account
