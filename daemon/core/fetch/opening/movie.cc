/*
 * Finds a movie's length in seconds and stores it on the file's index row. Recording starts with
 * file_movie_seconds, which hops over top-level boxes by their sizes until it meets "moov", then
 * hands the start of that box's body to movie_seconds. That function does no box walking: it
 * searches for the "mvhd" tag and decodes the bytes behind it. File reads use pread, so the
 * caller's descriptor keeps its offset.
 */
#include "daemon/core/fetch/opening/movie.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"

namespace pelk::opening {
namespace {

constexpr double kShortest = 0.1;
constexpr double kLongest = 360'000.0;
constexpr int kBoxesOnDisk = 64;
constexpr uint64_t kMovieBoxRead = 65'536;

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint64_t be64(const uint8_t* p) { return (uint64_t{be32(p)} << 32) | be32(p + 4); }

// Fills all n bytes or returns false: short reads are continued and EINTR is retried, while end of
// file counts as failure.
bool read_at(int fd, uint8_t* buf, size_t n, uint64_t pos) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, buf + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

std::optional<double> movie_seconds(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kTag[] = {'m', 'v', 'h', 'd'};
  if (bytes.size() < 4) return std::nullopt;
  auto from = bytes.begin();
  for (;;) {
    const auto at = std::search(from, bytes.end(), std::begin(kTag), std::end(kTag));
    if (at == bytes.end()) return std::nullopt;
    const size_t after = static_cast<size_t>(at - bytes.begin()) + 4;
    const size_t r = bytes.size() - after;
    // A tag that ends the buffer has no version byte behind it, so p[0] below would lie out of
    // bounds.
    if (r == 0) return std::nullopt;
    const uint8_t* p = bytes.data() + after;
    std::optional<std::pair<uint32_t, uint64_t>> found;  // timescale, duration
    // Version 1 stores its two times in 8 bytes each, so the timescale lies at 4 + 16 = 20 and the
    // duration ends at 32; version 0 has 4-byte fields and ends at 20.
    if (p[0] == 1 && r >= 32) found = {{be32(p + 20), be64(p + 24)}};
    else if (p[0] == 0 && r >= 20) found = {{be32(p + 12), be32(p + 16)}};
    // A zero timescale cannot divide; such a header, like one out of bounds, only sends the search
    // on to the next tag.
    if (found && found->first != 0) {
      const double seconds = static_cast<double>(found->second) / static_cast<double>(found->first);
      if (seconds >= kShortest && seconds <= kLongest) return seconds;
    }
    if (r < 4) return std::nullopt;
    from = at + 4;
  }
}

std::optional<double> file_movie_seconds(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  uint64_t pos = 0;
  for (int box = 0; box < kBoxesOnDisk; ++box) {
    if (pos > length || length - pos < 8) return std::nullopt;
    uint8_t head[8];
    if (!read_at(fd, head, 8, pos)) return std::nullopt;
    uint64_t size = be32(head);
    uint64_t header = 8;
    if (size == 1) {
      uint8_t wide[8];
      if (!read_at(fd, wide, 8, pos + 8)) return std::nullopt;
      size = be64(wide);
      header = 16;
    } else if (size == 0) {
      size = length - pos;
    }
    // A size of at least its header makes pos advance on each pass, and comparing with length -
    // pos avoids the overflow that pos + size could have with a 64-bit size.
    if (size < header || size > length - pos) return std::nullopt;
    if (std::memcmp(head + 4, "moov", 4) == 0) {
      std::vector<uint8_t> body(std::min(size - header, kMovieBoxRead));
      if (!read_at(fd, body.data(), body.size(), pos + header)) return std::nullopt;
      return movie_seconds(body);
    }
    pos += size;
  }
  return std::nullopt;
}

void record_movie_seconds_on(sql::Conn& conn, int64_t file, int64_t generation, std::string_view name,
                             int fd) {
  const auto seconds = file_movie_seconds(fd);
  if (!seconds) return;
  char figure[64];
  std::snprintf(figure, sizeof figure, "%.2f", *seconds);
  // The generation condition keeps this duration off a row whose content was replaced after the
  // save; such a row shows up below as zero changes.
  auto done = conn.run("UPDATE files SET movie_seconds = ?2 WHERE id = ?1 AND dir = 0 AND generation = ?3", file,
                        *seconds, generation);
  if (!done) {
    log_line("pelkos-core: " + std::string(name) + ": its duration (" + figure + " s) was not recorded (" +
             done.error().display() + "); its first open will fetch the head in two waves");
  } else if (conn.changes() == 0) {
    log_line("pelkos-core: " + std::string(name) + ": its duration (" + figure +
             " s) was not recorded: the file changed after this save installed it; its first open will fetch the "
             "head in two waves");
  }
}

}  // namespace pelk::opening
