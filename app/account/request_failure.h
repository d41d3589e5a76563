// The sentences of an account action that changes something at the gateway (approve, decline,
// invite, create a drive), run under a label: a verb phrase in the infinitive without a stop, such
// as "add Desk" or "create Studio". The label goes into them unchanged.
// Thread-safety: pure.
#pragma once

#include <string>
#include <string_view>

#include "app/account/account_flow_error.h"

namespace pelk::app::account {

// The offline line while the action's request waits for the network:
// "Waiting for the internet to come back. We'll " + label + " as soon as it does."
std::string offlineWaitSentence(std::string_view label);

// The one sentence for an action whose request failed: the network stayed away past the retry
// policy's limit (nothing was sent), the answer was lost (it may have happened), the action was
// stopped (its task or its request cancelled), or anything else, which keeps its own description
// in parentheses at the end so two failures read apart.
std::string requestFailureSentence(std::string_view label, const AccountFlowError& error);

}  // namespace pelk::app::account
