/*
 * Turns the tallies of a PinOutcome into a notice's title and body. The flag on selects the
 * wording for keeping offline; otherwise o.onlineOnly chooses between making items online only and
 * clearing the cache. addFreedReply sums replies into the same outcome, so they have to be added
 * before the texts are made. Title and body share onlineOnlySuccess, which keeps them from
 * disagreeing about what counts as success.
 */
#include "extensions/finder/core/pin_outcome.h"

#include "app/spine/daemon/free_up_space.h"
#include "app/spine/daemon/online_only_result.h"

namespace pelk::finder {
namespace {

using app::byteCountText;

// The separator goes between entries only. The bodies join with ". ", so a line must not end in a
// full stop of its own, and the finished text has none at its end either.
std::string joined(const std::vector<std::string>& lines, const std::string& by) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? by : "") + lines[i];
  return out;
}

std::string quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }

// Files arrive as a count and folders as a list of names, so two files and one folder make 3.
int64_t itemsCount(const PinOutcome& o) { return o.done + static_cast<int64_t>(o.folders.size()); }

bool onlineOnlySuccess(const PinOutcome& o) {
  // Bytes kept because a pinned file uses them do not spoil success; bytes kept for another reason
  // do, as do failures and items covered by a kept folder.
  return itemsCount(o) >= 1 && o.failed == 0 && o.covered.empty() && o.kept.total() == o.kept.pinned;
}

// A reason with no bytes is left out, so the caller must check that something was kept before it
// writes "Kept" in front.
std::string keptPhrases(const Kept& k) {
  std::vector<std::string> parts;
  if (k.unshipped) parts.push_back(byteCountText(k.unshipped) + " not uploaded yet");
  if (k.staged) parts.push_back(byteCountText(k.staged) + " in a save still running");
  if (k.pinned) parts.push_back(byteCountText(k.pinned) + " used by a file kept offline");
  if (k.retained) parts.push_back(byteCountText(k.retained) + " held for Trash");
  if (k.frozen)
    parts.push_back(byteCountText(k.frozen) + " on your storage disk, which " +
                    (k.frozenReadOnly ? "is read-only" : "isn't connected. Free up space again once it's back"));
  return joined(parts, ", ");
}

std::string coveredLine(const std::string& folder, int64_t count) {
  const std::string stays = count == 1 ? "1 item stays" : std::to_string(count) + " items stay";
  // The text "the drive" stands for the whole drive here and gets its own sentence, without the
  // quotes put around a folder name.
  if (folder == "the drive")
    return stays + " offline because the whole drive is kept offline. Free up space on the drive instead";
  return stays + " offline because the folder " + quoted(folder) + " is kept offline. Free up space on " +
         quoted(folder) + " instead";
}

std::string noLongerKept(int64_t n) {
  return n == 1 ? "1 file is no longer kept offline" : std::to_string(n) + " files are no longer kept offline";
}

std::string keepOfflineTitleOf(const PinOutcome& o) {
  // Tests only for refusals and failures, so an outcome with nothing done and nothing refused also
  // reads as kept offline.
  if (o.refused + o.refusedDisk + o.failed == 0) return "Kept offline";
  if (o.done > 0 || !o.folders.empty()) return "Partly kept offline";
  return "Not kept offline";
}

std::string freeUpTitleOf(const PinOutcome& o) {
  const uint64_t kept = o.kept.total();
  if (o.onlineOnly) {
    // Success comes before the byte tests, because items that held nothing locally are still
    // online only although 0 bytes were freed.
    if (onlineOnlySuccess(o)) {
      // A single item is named, whether it came as a file or a folder; otherwise the title gives
      // the count.
      if (o.names.size() + o.folders.size() == 1)
        return (o.names.empty() ? o.folders.front() : o.names.front()) + " is online only";
      return std::to_string(itemsCount(o)) + " items are online only";
    }
    if (o.bytes > 0) return "Partly freed up";
    if (kept > 0 || !o.covered.empty()) return "Nothing freed up";
    return std::string("Couldn't make ") + (itemsCount(o) + o.failed == 1 ? "it" : "them") + " online only";
  }
  // As with online only, bytes a kept offline file uses are allowed in a full success. Anything
  // else left behind makes the result partial, or "Nothing cleared" when no bytes were freed.
  if (o.bytes > 0 && kept == o.kept.pinned && o.failed == 0 && o.covered.empty()) return "Cache cleared";
  if (o.bytes > 0) return "Cache partly cleared";
  if (kept > 0 || !o.covered.empty()) return "Nothing cleared";
  if (o.failed > 0) return "Couldn't clear the cache";
  return "Nothing to clear";
}

}  // namespace

std::string outcomeTitle(bool on, const PinOutcome& o) { return on ? keepOfflineTitleOf(o) : freeUpTitleOf(o); }

std::string outcomeBody(bool on, const PinOutcome& o) {
  std::vector<std::string> lines;
  const bool one = itemsCount(o) == 1;
  if (on) {
    if (o.done >= 1)
      lines.push_back(std::to_string(o.done) + " file" + (o.done == 1 ? "" : "s") + ", " + byteCountText(o.bytes) +
                      " kept on this device");
    if (!o.folders.empty()) {
      const bool single = o.folders.size() == 1;
      std::string line = (single ? quoted(o.folders.front()) : std::to_string(o.folders.size()) + " folders") +
                         " kept offline, with anything added to " + (single ? "it" : "them") + " later";
      if (o.toFetch > 0) line += ", " + byteCountText(o.toFetch) + " to download";
      lines.push_back(line);
    }
    // With no free figure known the refusal is stated plainly. When there is one, the next branch
    // can tell how much is needed and how much the disk has.
    if (o.refusedDisk > 0 && !o.refusedFree)
      lines.push_back(std::to_string(o.refusedDisk) + " not kept offline: not enough space on " + o.disk);
    if (o.refusedDisk > 0 && o.refusedFree) {
      const bool single = o.refusedDisk == 1;
      lines.push_back(std::to_string(o.refusedDisk) + " waiting for space: " + (single ? "it needs" : "they need") + " " +
                      byteCountText(o.refusedNeed) + ", and " + o.disk + " has " + byteCountText(*o.refusedFree) +
                      " free after a safety margin. Free up space from the PELK DRIVE menu and " +
                      (single ? "it downloads" : "they download") + " by itself");
    }
    if (o.refused > 0) lines.push_back(std::to_string(o.refused) + " not kept offline: not enough room");
    if (o.failed > 0) lines.push_back(std::to_string(o.failed) + " failed");
    return joined(lines, ". ");
  }

  const uint64_t kept = o.kept.total();
  // True only when items were handled and there is nothing to report: no bytes freed or kept, no
  // covering folder, no failure. It prevents an empty body in that case.
  const bool nothingElse = o.bytes == 0 && kept == 0 && o.covered.empty() && o.failed == 0 && itemsCount(o) >= 1;
  const std::string stays = one ? "it stays" : "they stay";
  if (o.onlineOnly) {
    if (o.bytes > 0) lines.push_back("Freed " + byteCountText(o.bytes) + " on this device; " + stays + " on the drive");
    if (nothingElse)
      lines.push_back(std::string("Nothing of ") + (one ? "it" : "them") + " was on this device; " + stays +
                      " on the drive");
  } else {
    if (o.bytes > 0) {
      std::vector<std::string> parts;
      if (o.done > 0) parts.push_back(std::to_string(o.done) + " file" + (o.done == 1 ? "" : "s"));
      if (o.folders.size() == 1) parts.push_back(quoted(o.folders.front()));
      if (o.folders.size() > 1) parts.push_back(std::to_string(o.folders.size()) + " folders");
      // One file alone needs no list, and neither does an empty one. Two files and a folder A give
      // "(2 files and “A”)" after the cleared size.
      const bool bare = (o.done == 1 && o.folders.empty()) || parts.empty();
      lines.push_back("Cleared " + byteCountText(o.bytes) + " from this device" +
                      (bare ? "" : " (" + joined(parts, " and ") + ")") + ". " + (one ? "It stays" : "They stay") +
                      " on the drive");
    }
    if (nothingElse)
      lines.push_back(std::string("Nothing of ") + (one ? "it" : "them") + " was cached on this device");
  }
  if (kept > 0) lines.push_back("Kept " + keptPhrases(o.kept));
  // Left out after a full online only success, where the title already says it.
  if (o.unpinned >= 1 && (!o.onlineOnly || !onlineOnlySuccess(o))) lines.push_back(noLongerKept(o.unpinned));
  for (const auto& [folder, count] : o.covered) lines.push_back(coveredLine(folder, count));
  if (o.failed > 0)
    lines.push_back((o.failed == 1 ? std::string("1 item") : std::to_string(o.failed) + " items") + " couldn't be " +
                    (o.onlineOnly ? "made online only" : "cleared") + ": PELK DRIVE didn't answer. Nothing was removed from " +
                    (o.failed == 1 ? "it" : "them"));
  return joined(lines, ". ");
}

std::string stillTitle(bool anyPinned) { return anyPinned ? "Still freeing up space" : "Still clearing the cache"; }

std::string stillBody(size_t jobs, std::optional<uint64_t> freedSoFar) {
  const std::string subject = jobs == 1 ? "this item" : "these " + std::to_string(jobs) + " items";
  // A freed figure of 0 is treated like an absent one, so the text does not announce that nothing
  // has been freed.
  if (freedSoFar && *freedSoFar > 0)
    return byteCountText(*freedSoFar) + " freed so far from " + subject + ". You'll see the full result when it's done";
  return "PELK DRIVE is freeing space from " + subject + ". You'll see what was cleared when it's done";
}

void addFreedReply(PinOutcome& o, const std::vector<uint8_t>& reply) {
  auto r = app::OnlineOnlyResult::read(reply);
  // A reply that cannot be read leaves the outcome as it was.
  if (!r) return;
  o.bytes += r->freed;
  o.kept.unshipped += r->waiting;
  o.kept.staged += r->saving;
  o.kept.pinned += r->keptOffline;
  o.kept.retained += r->inTrash;
  // The storage disk's figure counts only with its state byte after it.
  if (reply.size() < 49 || r->onStorageDisk == 0) return;
  // Must run before frozen grows, since frozen == 0 marks the first storage disk figure. Later
  // replies can only clear the flag: a read-only disk with 5 MB followed by a missing one with 2
  // MB gives 7 MB and the "isn't connected" wording.
  o.kept.frozenReadOnly = o.kept.frozen == 0 ? r->storageDiskReadOnly : (o.kept.frozenReadOnly && r->storageDiskReadOnly);
  o.kept.frozen += r->onStorageDisk;
}

// Takes the name between the two fixed phrases: "a.mov is kept offline because Films is; free up
// space on Films" gives "Films". Both phrases must match the message word for word, so a change to
// its wording makes this return none.
std::optional<std::string> coveringFolder(const std::string& text) {
  static const std::string kBecause = " is kept offline because ";
  static const std::string kFreeOn = " is; free up space on ";
  const size_t a = text.find(kBecause);
  if (a == std::string::npos) return std::nullopt;
  const size_t from = a + kBecause.size();
  const size_t b = text.find(kFreeOn, from);
  // Equal positions mean the name between the phrases is empty, which counts as no folder.
  if (b == std::string::npos || b == from) return std::nullopt;
  return text.substr(from, b - from);
}

}  // namespace pelk::finder
