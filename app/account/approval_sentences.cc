/*
 * Builds the sentences shown after a device is approved or declined, from the values passed in
 * alone. grantOutcomeLine is the one that combines others: it counts drives with driveCountPhrase
 * and adds unsharedDrivesLine, which in turn joins its names with joinedList.
 */
#include "app/account/approval_sentences.h"

namespace pelk::app::account {

std::string joinedList(const std::vector<std::string>& names, std::string_view conjunction) {
  if (names.empty()) return "";
  if (names.size() == 1) return names[0];
  std::string out;
  // Stops before the last name, which follows the conjunction: A, B and C with "and" give "A, B
  // and C".
  for (size_t i = 0; i + 1 < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out + " " + std::string(conjunction) + " " + names.back();
}

std::string alreadyAddedLine(const std::string& device, const std::optional<std::string>& approver) {
  return device + " was already added by " + approver.value_or("another admin") +
         ". To take it back out, choose Remove under Your devices.";
}

std::string declinedBeforeApprovalLine(const std::string& device, const std::optional<std::string>& decliner,
                                       const std::string& organisation) {
  return device + " was declined by " + decliner.value_or("another admin") +
         " just before you approved it, so it stays signed out of " + organisation + ".";
}

std::string declinedOwnDeviceLine(const std::string& device, const std::optional<std::string>& decliner,
                                  const std::string& organisation) {
  return device + " was declined by " + decliner.value_or("an owner or admin") + ", so it stays signed out of " +
         organisation + ". Ask them to add it again later.";
}

// Only exactly 1 takes the singular; 0 reads "0 drives".
std::string driveCountPhrase(int64_t count, std::string_view one, std::string_view many) {
  if (count == 1) return "1 drive " + std::string(one);
  return std::to_string(count) + " drives " + std::string(many);
}

// The caller must pass at least one name; grantOutcomeLine skips the call when its list is empty.
std::string unsharedDrivesLine(const std::vector<std::string>& names) {
  if (names.size() == 1) {
    return names[0] + " stays on the device that made it. Drives made before sharing existed can't be shared: " +
           "copy it into a new drive to share it.";
  }
  return joinedList(names, "and") + " stay on the device that made them. Drives made before sharing existed can't be shared: " +
         "copy each into a new drive to share it.";
}

// The first case that fits wins, and failures come first: with 2 shared and 1 failed the sentence
// says "1 drive isn't on it yet" and leaves out the two that worked.
std::string grantOutcomeLine(const std::string& device, bool approversOwn, int64_t shared, int64_t failed,
                             const std::vector<std::string>& stays) {
  // Begins with its own space, so it can be added straight after a full stop, and is empty when no
  // drive stays behind.
  const std::string s = stays.empty() ? "" : " " + unsharedDrivesLine(stays);
  if (failed > 0) {
    return device + " is added, but " + driveCountPhrase(failed, "isn't", "aren't") + " on it yet. Your files weren't touched. " +
           "This device tries again in a minute." + s;
  }
  if (shared > 0) {
    // The short form is kept for the approver's own device with nothing left behind, as it has no
    // room for the extra sentence.
    if (s.empty() && approversOwn) return "Your drives are ready on " + device + ".";
    return device + " is added, and " + driveCountPhrase(shared, "is", "are") + " ready on it." + s;
  }
  // Nothing was shared or failed, but some drives can't be shared, so saying there are none would
  // be wrong.
  if (!s.empty()) return device + " is added." + s;
  if (approversOwn) return device + " is added. There are no drives on this device to share with it yet.";
  return device + " is added. It gets the " + std::string("organization") + "'s drives as soon as they're shared with it.";
}

std::string couldNotAddDriveLine(const std::string& drive, std::string_view reason) {
  auto trimmed = [](char c) { return c == '.' || c == ' ' || c == '\n' || c == '\r'; };
  while (!reason.empty() && trimmed(reason.front())) reason.remove_prefix(1);
  while (!reason.empty() && trimmed(reason.back())) reason.remove_suffix(1);
  // The sentence adds its own full stop, which is why the reason was trimmed: "Disk full.\n" ends
  // as "Disk full." and not with two stops or a line break.
  return "Couldn't add " + drive + " to this device: " + std::string(reason) + ". Your files weren't touched.";
}

}  // namespace pelk::app::account
