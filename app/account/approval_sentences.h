// What the approving device tells its person after approving or declining a waiting device, and
// what a newly approved device says of a drive it could not add. Values named in words are filled
// in unchanged. "Mac" never appears: a person reads "device".
// Thread-safety: pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::app::account {

// No names: empty; one: itself; more: all but the last joined with ", ", then " " + conjunction +
// " " + the last (no comma before the conjunction).
std::string joinedList(const std::vector<std::string>& names, std::string_view conjunction);

// Someone approved the device first (a decline answered 409 "already_approved").
std::string alreadyAddedLine(const std::string& device, const std::optional<std::string>& approver);
// Someone declined it first (an approval answered 409 "already_declined"), another person's device.
std::string declinedBeforeApprovalLine(const std::string& device, const std::optional<std::string>& decliner,
                                       const std::string& organisation);
// The same for the approver's own device (same e-mail address, compared without regard to case).
std::string declinedOwnDeviceLine(const std::string& device, const std::optional<std::string>& decliner,
                                  const std::string& organisation);

// "1 drive " + one, or n + " drives " + many.
std::string driveCountPhrase(int64_t count, std::string_view one, std::string_view many);
// The drives that cannot be shared (at least one).
std::string unsharedDrivesLine(const std::vector<std::string>& names);
// The outcome of sharing drive keys with a newly approved device.
std::string grantOutcomeLine(const std::string& device, bool approversOwn, int64_t shared, int64_t failed,
                             const std::vector<std::string>& stays);
// A drive shared with this device that it could not add; the reason is trimmed of full stops,
// spaces and line breaks at both ends.
std::string couldNotAddDriveLine(const std::string& drive, std::string_view reason);

}  // namespace pelk::app::account
