// What the account's views show that is worked out rather than read: the waiting code as it is
// shown and spoken, the line asking for a waiting device's code and the one saying a typed code is
// not it, and which finished answers are listed.
// Thread-safety: pure.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/approvals.h"

namespace pelk::app::account {

// A code of exactly six characters as its first three, a space and its last three ("ABC DEF");
// any other code as it is.
std::string shownApprovalCode(std::string_view code);
// "Code " followed by every character of the code, single spaces between: "Code A B C D E F".
std::string spokenApprovalCode(std::string_view code);

// "That isn't the code on <name>. Type the six characters it shows."
std::string wrongCodeSentence(const std::string& deviceName);
// The wrong-code sentence under a waiting device's code field, once the typed code reads as at
// least six characters and is not the device's; nothing for shorter input or a match.
std::optional<std::string> codeMismatchLine(const Approvals::Pending& device, std::string_view typed);
// "Ask <email> for the code on <name>. If nobody is setting up a device, decline it."
std::string askForCodeLine(const Approvals::Pending& device);

// The finished answers to list: the ids of `results` in ascending order, without those of devices
// still waiting (whose answer is hidden until they are answered again).
std::vector<std::string> shownResultIDs(const std::map<std::string, std::string>& results,
                                        const std::optional<std::vector<Approvals::Pending>>& pending);

}  // namespace pelk::app::account
