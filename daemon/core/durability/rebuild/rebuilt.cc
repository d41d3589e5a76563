/*
 * Builds the one-line note from a Rebuild's fields, adding the optional clauses only where there
 * is something to report. An age appears only together with a generation, and took, taken_back and
 * fallback are left out, so a caller that wants them shown must do so itself.
 */
#include "daemon/core/durability/rebuild/rebuilt.h"

#include "daemon/core/durability/rebuild/shown_path.h"
#include "platform/clock.h"

namespace pelk::rebuild {
namespace {

std::string age(int64_t taken_at, int64_t now) {
  // Tested first, since a later taken_at would make d negative and print as "-5 seconds old".
  if (taken_at > now) return "taken at unix " + std::to_string(taken_at) + ", which is in this Mac's future";
  const int64_t d = now - taken_at;
  if (d < 90) return std::to_string(d) + " seconds old";
  if (d >= 5400) return std::to_string(d / 3600) + " hours old";
  // Division rounds down: 5399 seconds give 89 minutes, just as 7199 give 1 hours above.
  return std::to_string(d / 60) + " minutes old";
}

}  // namespace

std::string_view display(Source source) {
  return source == Source::Snapshot ? "the drive's encrypted index snapshot" : "the drive's file manifests";
}

std::string Rebuild::note(int64_t now_secs) const {
  std::string out = "rebuilt index from " + std::string(display(source));
  if (generation) {
    out += " (generation " + std::to_string(*generation) + ", ";
    out += taken_at ? age(*taken_at, now_secs) : std::string("age unknown");
    out += ")";
  }
  out += ": " + std::to_string(files) + " files";
  if (owed > 0) out += "; " + std::to_string(owed) + " block(s) saved here and never shipped are owed again and are uploading";
  if (!holes.empty()) {
    out += "; " + std::to_string(holes.size()) +
           " file(s) came back with a hole where bytes that never left this Mac used to be";
  }
  if (set_aside) {
    if (set_aside->block_files > 0) {
      // The size is in whole units of 1048576 bytes, rounded down, so anything smaller shows as 0
      // MB.
      out += "; " + std::to_string(set_aside->block_files) + " local block(s) (" +
             std::to_string(set_aside->bytes / 1048576) + " MB) belong to no rebuilt file and were set aside in " +
             in_root(set_aside->path) + ", not deleted";
    }
    if (set_aside->index_kept) out += "; the index that would not open was kept beside them";
  }
  return out;
}

// wall_millis counts milliseconds, while taken_at is in seconds.
std::string Rebuild::note() const { return note(platform::wall_millis() / 1000); }

}  // namespace pelk::rebuild
