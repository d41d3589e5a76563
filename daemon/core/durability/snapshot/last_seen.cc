/*
 * Keeps one line of text beside the index and replaces it as a whole, through a temporary file and
 * a rename, so a reader finds the old line or the new one. Writing reads the present record first
 * and leaves a newer one alone. A missing, unreadable or malformed record reads as nothing, and so
 * does not block a write.
 */
#include "daemon/core/durability/snapshot/last_seen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"

namespace pelk::snapshot {

namespace {

std::string record_path(const std::string& index_path) {
  return platform::join(platform::folder_of(index_path), "snapshot-head");
}

IoResult<void> replace_record(const std::string& path, const std::string& line) {
  const std::string tmp = sidecar(path, ".tmp");
  ::unlink(tmp.c_str());  // a twin left by an earlier failed write; its absence is the usual case
  // O_EXCL makes the open fail if the name exists again after the unlink, so the line goes into a
  // file created here with owner-only permissions.
  PELK_ASSIGN(platform::Fd fd, platform::open_file(tmp, O_WRONLY | O_CREAT | O_EXCL, 0600));
  PELK_TRY(platform::write_all(fd.get(), line, tmp));
  // Flushed before the rename, so the final name does not come to stand for contents still waiting
  // to be written.
  PELK_TRY(platform::full_flush(fd.get(), tmp));
  fd.reset();
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    IoError e = IoError::last("rename " + tmp + " to " + path);
    ::unlink(tmp.c_str());
    return Err(std::move(e));
  }
  return {};
}

}  // namespace

std::string last_seen_line(const LastSeen& seen) {
  return std::to_string(seen.generation) + " " + platform::to_hex(seen.digest) + "\n";
}

std::optional<LastSeen> parse_last_seen(std::string_view text) {
  const std::string_view line = platform::trim_white_space(text);
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto generation = platform::parse_decimal_u64(line.substr(0, blank));
  if (!generation) return std::nullopt;
  platform::Bytes digest;
  // The split is at the first blank, so a second blank or a trailing field lands in the digits and
  // fails to decode. The size test also keeps the copy below inside the 32-byte array.
  if (!platform::from_hex(line.substr(blank + 1), digest) || digest.size() != 32) return std::nullopt;
  LastSeen seen;
  seen.generation = *generation;
  std::copy(digest.begin(), digest.end(), seen.digest.begin());
  return seen;
}

std::optional<LastSeen> read_last_seen(const std::string& index_path) {
  auto text = platform::read_file(record_path(index_path));
  if (!text) return std::nullopt;
  return parse_last_seen(*text);
}

void write_last_seen(const std::string& index_path, const Digest& digest, uint64_t generation) {
  // Only a strictly newer record wins: with 10 on file, 9 is dropped, while another 10 replaces
  // the digest.
  if (auto current = read_last_seen(index_path); current && current->generation > generation) return;
  const std::string path = record_path(index_path);
  const std::string line = last_seen_line(LastSeen{generation, digest});
  if (auto written = replace_record(path, line); !written) {
    log_line("pelkos: could not record snapshot generation " + std::to_string(generation) + " as last seen at " +
             path + ": " + written.error().text + "; rollback past it will not be detected here");
  }
}

}  // namespace pelk::snapshot
