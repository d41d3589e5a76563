/*
 * Compares what a DriveReader finds with the saves heard, gathering failures as sentences instead
 * of stopping at the first. check_drive hands each file its own saves, oldest first, and
 * check_file relies on that order; the daemon's log is then searched for repeated installs, and
 * last the root is walked for strays. The saves are keyed by content digest, so bytes read back
 * lead to their save in one lookup.
 */
#include "tools/campaign/drive_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/files.h"
#include "tools/campaign/save_bytes.h"

namespace pelk::campaign {
namespace {

std::string named(const HeardSave& s) {
  return fmt::format("{} save {} ({} bytes)", s.acked ? "acknowledged" : "unacknowledged", s.key, s.size);
}

}  // namespace

std::string install_key(std::string_view copy_path, uint64_t size, uint64_t file) {
  return fmt::format("{} {} {}", platform::last_component(copy_path), size, file);
}

// The daemon's line "... committed {path} ({n} bytes) from {staged copy} onto id {id}".
std::map<std::string, int> installs_by_copy(const std::string& log) {
  std::map<std::string, int> out;
  size_t at = 0;
  while ((at = log.find("committed ", at)) != std::string::npos) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Moving on to the line's end means a line counts once at most, even if its path contains
    // "committed " too.
    at = end == std::string::npos ? log.size() : end;
    // The marks are sought from the right, so that a file name containing similar text does not
    // mislead: "committed a (1) (20 bytes) from /s/9-1 onto id 4" gives size 20, copy /s/9-1 and
    // file 4, counted under "9-1 20 4". The 2, 13 and 9 added below are the lengths of the marks.
    const size_t onto = line.rfind(" onto id ");
    const size_t from = onto == std::string::npos ? std::string::npos : line.rfind(" bytes) from ", onto);
    const size_t open = from == std::string::npos ? std::string::npos : line.rfind(" (", from);
    if (open == std::string::npos) continue;
    uint64_t size = 0, id = 0;
    const std::string_view bytes = std::string_view(line).substr(open + 2, from - open - 2);
    const std::string_view file = std::string_view(line).substr(onto + 9);
    // from_chars stops at the first non-digit, so text after the id does no harm; a field that
    // does not start with a number drops the line.
    if (std::from_chars(bytes.data(), bytes.data() + bytes.size(), size).ec != std::errc() ||
        std::from_chars(file.data(), file.data() + file.size(), id).ec != std::errc()) {
      continue;
    }
    ++out[install_key(line.substr(from + 13, onto - from - 13), size, id)];
  }
  return out;
}

namespace {

// `mine` must hold this file's saves sorted by order, oldest first; the landing checks compare
// neighbours in it.
void check_file(DriveReader& reader, const CampaignFile& made, const std::vector<const HeardSave*>& mine,
                const std::map<std::string, HeardSave>& saves, const std::string& empty,
                std::vector<std::string>& failures) {
  const DriveFile& file = made.file;
  auto item = reader.item(file.id);
  if (!item) {
    failures.push_back(fmt::format("{}: cannot be looked at: {}", file.name, item.error()));
    return;
  }
  // The digest is asked for at the size and version just looked up, the same version the checks
  // below judge.
  auto digest = reader.digest_at(file.id, item->size, item->version);
  if (!digest) {
    failures.push_back(fmt::format("{}: cannot be read: {}", file.name, digest.error()));
    return;
  }

  // Its bytes.
  const HeardSave* holds = nullptr;
  // A digest match counts only if the save was made for this file; another file's bytes here are
  // reported as promised by no save.
  if (auto it = saves.find(*digest); it != saves.end() && it->second.file == file.id) holds = &it->second;
  if (!holds && !(*digest == empty && item->version == made.made_at)) {
    failures.push_back(fmt::format("{}: at version {} it holds {} bytes no save of it promised", file.name,
                                   item->version, item->size));
  }
  // A save its writer was told had failed is never the file's current version.
  if (holds && holds->unsafe) {
    failures.push_back(fmt::format("{}: at version {} it holds {}, whose CLOSE was answered that it could not be made "
                                   "safe",
                                   file.name, item->version, named(*holds)));
  }
  // Looks at all of the file's saves, so a landing of an unsafe one is reported even after a later
  // save has replaced it.
  for (const HeardSave* s : mine) {
    if (s->unsafe && !s->landed.empty()) {
      failures.push_back(fmt::format("{}: {} landed at version {}, though its CLOSE was answered that it could not "
                                     "be made safe",
                                     file.name, named(*s), s->landed.front()));
    }
  }
  const HeardSave* newest = nullptr;
  for (const HeardSave* s : mine) {
    if (s->acked && (!newest || s->order > newest->order)) newest = s;
  }
  // With saves 1 and 2 acknowledged and 3 not, holding 2 or 3 passes, while holding 1 or no known
  // save fails.
  if (newest && (!holds || holds->order < newest->order)) {
    failures.push_back(fmt::format("{}: holds {}, not its newest {}", file.name,
                                   holds ? named(*holds) : std::string("no save"), named(*newest)));
  }

  // Its versions.
  const uint64_t versions = item->version - made.made_at;
  size_t must = 0;
  std::map<uint64_t, const HeardSave*> by_version;
  const HeardSave* previous = nullptr;  // the newest save before this one that told a version
  for (const HeardSave* s : mine) {
    // A save both acknowledged and landed counts once, as it owes one version.
    if (s->acked || !s->landed.empty()) ++must;
    if (s->landed.empty()) continue;
    const uint64_t v = s->landed.front();
    // Hearing the same version repeatedly is fine: landings 5, 5 pass, while 5, 6 are reported.
    for (uint64_t w : s->landed) {
      if (w != v) {
        failures.push_back(fmt::format("{}: {} landed at version {} and again at version {}", file.name, named(*s),
                                       v, w));
      }
    }
    if (v <= made.made_at || v > item->version) {
      failures.push_back(fmt::format("{}: {} landed at version {}, outside the file's versions {} to {}",
                                     file.name, named(*s), v, made.made_at + 1, item->version));
    }
    // emplace keeps the first save told a version, so the sentence can name both claimants.
    if (auto [it, fresh] = by_version.emplace(v, s); !fresh) {
      failures.push_back(fmt::format("{}: {} and {} both landed as version {}", file.name, named(*it->second),
                                     named(*s), v));
    }
    // Only a strictly higher earlier version is reported here, equal ones being caught just above.
    // Landings at 5, 8, 6 report the 8 against the 6.
    if (previous && previous->landed.front() > v) {
      failures.push_back(fmt::format("{}: {} landed at version {}, over the later {} at version {}", file.name,
                                     named(*previous), previous->landed.front(), named(*s), v));
    }
    previous = s;
  }
  // A save with no landing heard cannot be tied to a version, so it is left out of this check.
  if (holds && !holds->landed.empty() && holds->landed.front() != item->version) {
    failures.push_back(fmt::format("{}: holds {}, which landed at version {}, at version {}", file.name,
                                   named(*holds), holds->landed.front(), item->version));
  }
  // Said by how many are missing or too many, so that the same shortfall is not news next round.
  if (versions < must) {
    failures.push_back(fmt::format("{}: {} of its saves that landed or were acknowledged made no version of it",
                                   file.name, must - versions));
  }
  // Unacknowledged saves raise this limit, since each may or may not have landed: with 4 saves
  // promised, 6 versions are 2 too many.
  if (versions > mine.size()) {
    failures.push_back(fmt::format("{}: {} more version(s) of it than saves were promised for it", file.name,
                                   versions - mine.size()));
  }
}

}  // namespace

std::vector<std::string> check_drive(DriveReader& reader, const std::vector<CampaignFile>& files,
                                     const std::map<std::string, HeardSave>& saves, const std::string& daemon_log) {
  std::vector<std::string> failures;
  const std::string empty = empty_digest();
  std::set<std::string> ours;
  for (const CampaignFile& made : files) {
    ours.insert(made.file.name);
    std::vector<const HeardSave*> mine;
    for (const auto& [digest, s] : saves) {
      if (s.file == made.file.id) mine.push_back(&s);
    }
    // The map runs in digest order, which says nothing of when saves were made. The pointers stay
    // good because saves is not changed during the check.
    std::sort(mine.begin(), mine.end(), [](const HeardSave* a, const HeardSave* b) { return a->order < b->order; });
    check_file(reader, made, mine, saves, empty, failures);
  }

  const std::map<std::string, int> installs = installs_by_copy(daemon_log);
  for (const auto& [digest, s] : saves) {
    // A save missing from the log is no failure here; only a second install of the same copy, size
    // and file is.
    auto it = installs.find(install_key(s.path, s.size, s.file));
    if (it != installs.end() && it->second > 1) {
      failures.push_back(fmt::format("{} of file {} was installed {} times, says the daemon's log", named(s), s.file,
                                     it->second));
    }
  }

  auto root = reader.root();
  if (!root) {
    failures.push_back("the root folder cannot be listed: " + root.error());
    // What was found before the listing failed is still returned.
    return failures;
  }
  for (const RootItem& item : *root) {
    // The campaign's files are recognised by name and were judged above; whatever else stands in
    // the root is a failure, and the rest of the loop only settles how to describe it.
    if (ours.contains(item.name)) continue;
    if (item.folder) {
      failures.push_back(fmt::format("a folder {} stands in the root", item.name));
      continue;
    }
    auto digest = reader.digest_at(item.id, item.size, item.version);
    if (!digest) {
      failures.push_back(fmt::format("{} beside the files cannot be read: {}", item.name, digest.error()));
      continue;
    }
    // The lookup covers the saves of all files, so a stray copy is traced to the save and file it
    // came from.
    auto it = saves.find(*digest);
    if (it == saves.end()) {
      failures.push_back(fmt::format("{} ({} bytes) stands beside the files, holding bytes no save promised",
                                     item.name, item.size));
    } else {
      failures.push_back(fmt::format("{} stands beside the files holding the {} of file {}", item.name,
                                     named(it->second), it->second.file));
    }
  }
  return failures;
}

}  // namespace pelk::campaign
