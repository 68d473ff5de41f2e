#pragma once
// Account requests as the forms use them: one exchange with the account
// server per request, carried out on a detached worker thread whose one
// outcome arrives on the form's channel.
#include <string>

#include "account_client/endpoint.hpp"
#include "account_client/outcome_channel.hpp"
#include "i18n/translate.hpp"

namespace account_client {

// The one text of every failure to reach the server or to read its answer;
// the outcome carries it in the player's language.
inline constexpr const char* CONNECTION_FAILED_MESSAGE = N_("Connection failed");

// One exchange, ended by the endpoint's time limit counted from the call;
// never fails: every failure becomes the connection-failure outcome.
AccountRequestOutcome create_account(const std::string& username, const std::string& password,
                                     const AccountEndpoint& endpoint = current_account_endpoint());
AccountRequestOutcome change_password(const std::string& username, const std::string& old_password,
                                      const std::string& new_password,
                                      const AccountEndpoint& endpoint = current_account_endpoint());

// Start one detached worker that runs the exchange and sends its outcome.
// The request's time limit counts from this call (the player's submit).
// When the thread cannot be started, the failure outcome is sent at once so
// that the form never waits for a worker that does not exist.
void start_create_account_worker(OutcomeSender sender, std::string username, std::string password);
void start_change_password_worker(OutcomeSender sender, std::string username,
                                  std::string old_password, std::string new_password);

}  // namespace account_client
