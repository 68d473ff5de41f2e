#pragma once
#include "account_client/channel.hpp"
#include "account_client/outcome.hpp"

namespace account_client {

using OutcomeSender = Sender<AccountRequestOutcome>;
using OutcomeReceiver = Receiver<AccountRequestOutcome>;

}  // namespace account_client
