// The restart the account offers once drives were added to this device: the daemon serves a new
// drive only after it starts again. The offer is the safeguards' restart question, titled with the
// account's title and costed with its lead, what stays owed through the restart and its footer;
// with nothing owed it runs at once (tier 0, no question). A confirmed answer restarts the
// daemon's agent through the agent model's reconnect, which checks the answer's token again and
// says in its status line that it reconnects.
//
// Ownership and threads: the returned offer holds the safeguards and the agent model weakly (one
// that has gone makes the offer do nothing) and its two functions by value. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/safeguards.h"

namespace pelk::spine {

using RestartOffer = std::function<void(const std::string& title, const std::string& lead, const std::string& footer)>;

// `owedBytes` are the bytes saved here and not uploaded yet; `summary` the transfers' one line
// ("" when nothing moves), read when the restart runs.
RestartOffer restartOfferThrough(Safeguards* safeguards, DaemonAgent* agent, std::function<uint64_t()> owedBytes,
                                 std::function<std::string()> summary);

}  // namespace pelk::spine
