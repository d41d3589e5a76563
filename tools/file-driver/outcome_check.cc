/*
 * Judges what became of each answered save by setting the driver's report against the installs in
 * the daemon's log and the copies parked in the recovery folder. A save whose CLOSE succeeded must
 * have landed and must not be parked; a refused one must have done exactly one of the two. Parked
 * copies are matched to saves by the digest of their bytes, and read_ keeps what was learned of
 * them from one check to the next.
 */
#include "tools/file-driver/outcome_check.h"

#include <fcntl.h>

#include <fmt/format.h>

#include <filesystem>
#include <variant>

#include "daemon/service/write/stage_files/note.h"
#include "platform/files.h"
#include "tools/campaign/drive_check.h"
#include "tools/campaign/save_bytes.h"

namespace pelk::file_campaign {
namespace {

namespace fs = std::filesystem;
namespace stage_files = service::stage_files;

constexpr size_t kPiece = 8 << 20;

std::string named(const campaign::HeardSave& s) {
  return fmt::format("save {} ({} bytes, CLOSE answered {})", s.key, s.size, s.acked ? "success" : "an error");
}

// Reads in pieces, so memory stays bounded for large saves. A short read marks the end; a 16 MiB
// file takes a third read that gets nothing.
std::optional<std::string> digest_of(const std::string& path) {
  auto fd = platform::open_file(path, O_RDONLY);
  if (!fd) return std::nullopt;
  campaign::Digest digest;
  std::vector<uint8_t> piece(kPiece);
  for (uint64_t at = 0;; at += piece.size()) {
    auto got = platform::pread_full(fd->get(), piece.data(), piece.size(), at, path);
    if (!got) return std::nullopt;
    digest.add(std::span<const uint8_t>(piece.data(), *got));
    if (*got < piece.size()) break;
  }
  return digest.hex();
}

}  // namespace

std::map<std::string, OutcomeCheck::ParkedCopy> OutcomeCheck::parked_by_digest() {
  std::map<std::string, ParkedCopy> out;
  std::error_code ec;
  const fs::path recovery = fs::path(folder_) / "recovery";
  // A recovery folder that cannot be opened sets ec and gives an empty map instead of throwing.
  for (auto it = fs::directory_iterator(recovery, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".part") continue;
    std::error_code size_ec;
    const uint64_t size = fs::file_size(it->path(), size_ec);
    if (size_ec) continue;
    // A copy is hashed again only when its name or size is new, which relies on its bytes not
    // changing under the same pair.
    const auto key = std::make_pair(it->path().filename().string(), size);
    auto known = read_.find(key);
    if (known == read_.end()) {
      ParkedCopy copy;
      copy.size = size;
      copy.digest = digest_of(it->path().string()).value_or("");
      // The note of "x.part" is "x.txt" beside it. If it is absent or does not parse as a parked
      // note, noted stays false and check reports the copy.
      fs::path note = it->path();
      note.replace_extension(".txt");
      if (auto text = platform::read_file(note.string())) {
        const stage_files::Note read = stage_files::parse_note(*text);
        if (const auto* parked = std::get_if<stage_files::Parked>(&read)) {
          copy.noted = true;
          copy.file = parked->intent.id;
        }
      }
      known = read_.emplace(key, copy).first;
    }
    out[known->second.digest] = known->second;
  }
  return out;
}

void OutcomeCheck::check(const std::map<std::string, campaign::HeardSave>& saves, const std::string& daemon_log,
                         std::vector<std::string>& failures) {
  const std::map<std::string, int> installs = campaign::installs_by_copy(daemon_log);
  const std::map<std::string, ParkedCopy> parked = parked_by_digest();
  for (const auto& [digest, s] : saves) {
    if (!s.acked && !s.refused) continue;  // promised, and its CLOSE not answered when the round began
    auto installed = installs.find(campaign::install_key(s.path, s.size, s.file));
    // Either proof is enough: a save whose landing the driver never told still counts when the log
    // shows its install.
    const bool landed = !s.landed.empty() || (installed != installs.end() && installed->second > 0);
    auto copy = parked.find(digest);
    const bool parked_here = copy != parked.end();
    if (parked_here && (!copy->second.noted || copy->second.file != s.file)) {
      failures.push_back(fmt::format("{} of file {} is parked without a note naming its file", named(s), s.file));
    }
    // Tested apart from the parked case below, so one save can add both failures.
    if (s.acked && !landed) {
      failures.push_back(fmt::format("{} of file {} was never installed, says the daemon's log, and no landing told a "
                                     "version of it",
                                     named(s), s.file));
    }
    if (s.acked && parked_here) {
      failures.push_back(fmt::format("{} of file {} is parked in recovery/", named(s), s.file));
    }
    if (s.refused && !landed && !parked_here) {
      failures.push_back(fmt::format("{} of file {} neither landed nor is parked", named(s), s.file));
    }
    if (s.refused && landed && parked_here) {
      failures.push_back(fmt::format("{} of file {} landed and is parked too", named(s), s.file));
    }
  }
}

}  // namespace pelk::file_campaign
