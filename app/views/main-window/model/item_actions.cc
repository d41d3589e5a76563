/*
 * Sends pin requests and copies dropped files, turning each result into one sentence or none. Both
 * pin functions ask folderResidencyRefusal first, which can end them before anything is sent, then
 * send the same operation with opposite flags. copyInOutcome plans the whole drop before the first
 * copy and carries on after a failed one.
 */
#include "app/views/main-window/model/item_actions.h"

#include "app/models/storage_texts.h"
#include "app/spine/daemon/daemon_words.h"
#include "app/spine/daemon/pin_request.h"
#include "app/views/main-window/model/folder_residency.h"

namespace pelk::app::views {
namespace {

// A keep-offline reply longer than this is the daemon's no-room answer.
constexpr size_t kKeptReplyMost = 7;

// "/a/b.mov" gives "b.mov" and a bare name comes back whole; a path ending in a slash gives an
// empty string.
std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> keepOfflineOutcome(const MWItem& item, const DaemonRequesting& client) {
  if (auto refusal = folderResidencyRefusal(item, client)) return refusal;
  auto reply = client.request(DaemonOp::pin, pinRequest(item.id, true));
  if (!reply.ok()) return item.name + " could not be kept offline: " + reply.error().description();
  // A reply of 7 bytes still counts as kept; one of 8 means no room.
  if (reply->size() > kKeptReplyMost) {
    return "There is not enough room on this device to keep " + item.name +
           " offline. Settings, Storage shows what to free.";
  }
  return std::nullopt;
}

std::optional<std::string> onlineOnlyOutcome(const MWItem& item, const DaemonRequesting& client, bool wasKeptOffline) {
  if (auto refusal = folderResidencyRefusal(item, client)) return refusal;
  auto reply = client.request(DaemonOp::pin, pinRequest(item.id, false));
  if (!reply.ok()) {
    // The daemon words its refusals for a person (a folder above keeps the item, say); the other
    // failures have no sentence of their own.
    const DaemonError& e = reply.error();
    // Left empty for the other error kinds, or when rewording leaves nothing; the next line then
    // uses description().
    const std::string why =
        e.kind == DaemonError::daemonError ? rewordForDisplay(withoutFailureStamp(e.text)) : std::string();
    return item.name + " wasn\u2019t made online only: " + (why.empty() ? e.description() : why);
  }
  const auto outcome = models::OnlineOnlyResult::read(*reply);
  // A reply that cannot be read says nothing, just like one that freed something.
  if (outcome && outcome->freed == 0) return models::onlineOnlyLine(item.name, *outcome, wasKeptOffline);
  return std::nullopt;
}

std::optional<std::string> copyInOutcome(const std::vector<std::string>& sources, const CopyInTarget& target,
                                         const CopyInTests& tests, const platform::RenameCalls& calls) {
  const CopyInPlan plan = planCopyIn(sources, target, tests);
  std::vector<std::string> notes = plan.notes;
  for (const auto& [source, destination] : plan.copies) {
    if (std::error_code failed = copyIn(source, destination, calls)) {
      notes.push_back(lastComponent(source) + " was not copied: " + failed.message());
    }
  }
  if (notes.empty()) return std::nullopt;
  std::string joined;
  for (const std::string& n : notes) joined += (joined.empty() ? "" : " ") + n;
  return joined;
}

}  // namespace pelk::app::views
