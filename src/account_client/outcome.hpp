#pragma once
#include <string>

namespace account_client {

// The result of one account request, as the form that started it shows it:
// the server's own flag and text, or a failure with a fixed text.
struct AccountRequestOutcome {
    bool success = false;
    std::string message;

    friend bool operator==(const AccountRequestOutcome&, const AccountRequestOutcome&) = default;
};

}  // namespace account_client
