#pragma once
#include "account_client/channel.hpp"
#include "account_client/outcome.hpp"

using OutcomeSender = Sender<AccountRequestOutcome>;
using OutcomeReceiver = Receiver<AccountRequestOutcome>;
