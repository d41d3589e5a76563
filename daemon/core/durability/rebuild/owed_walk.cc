/*
 * Turns an OwedWalk into a few lines of text and back, and keeps that text as one file in the
 * drive root. The file's presence alone decides whether a walk is owed; its content only adds the
 * source and the quarantine folder. What compose writes, parse_owed_walk must read back equal, so
 * the two change together.
 */
#include "daemon/core/durability/rebuild/owed_walk.h"

#include <sys/stat.h>

#include <cerrno>

#include "daemon/core/durability/durable/durable.h"
#include "platform/files.h"

namespace pelk::rebuild {
namespace {

constexpr std::string_view kFirstLine = "this drive's rebuilt index is owed a walk of this Mac's block files";

std::string marker_path(const std::string& root) { return root + "/" + kWalkMarker; }

}  // namespace

std::string compose(const OwedWalk& owed) {
  std::string out(kFirstLine);
  out += "\nsource ";
  out += owed.source == Source::Snapshot ? "snapshot" : "manifests";
  out += "\n";
  if (owed.set_aside) out += "set-aside " + *owed.set_aside + (owed.index_kept ? " index-kept" : " blocks") + "\n";
  return out;
}

OwedWalk parse_owed_walk(std::string_view text) {
  OwedWalk owed;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Without the npos test, a last line with no line break would wrap npos + 1 to 0 and be read
    // forever.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line == "source snapshot") owed.source = Source::Snapshot;
    if (line.starts_with("set-aside ")) {
      std::string_view rest = line.substr(10);
      // Splitting at the last space keeps any spaces inside the folder: "unreconciled/17 blocks"
      // gives "unreconciled/17" and "blocks".
      size_t sp = rest.rfind(' ');
      if (sp == std::string_view::npos || sp == 0) continue;
      std::string_view folder = rest.substr(0, sp);
      // Only a quarantine folder of this root: the marker never names anything else.
      if (!folder.starts_with("unreconciled/") || folder.find("..") != std::string_view::npos) continue;
      owed.set_aside = std::string(folder);
      owed.index_kept = rest.substr(sp + 1) == "index-kept";
    }
  }
  return owed;
}

IoResult<void> owe_walk(const std::string& root, const OwedWalk& owed) {
  return durable::write(marker_path(root), compose(owed));
}

IoResult<std::optional<OwedWalk>> owed_walk(const std::string& root) {
  auto text = platform::read_file(marker_path(root));
  if (!text) {
    // Only absence means that no walk is owed; another read failure is passed on, so a marker that
    // exists is not taken for none.
    if (text.error().is_not_found()) return std::optional<OwedWalk>{};
    return text.failure();
  }
  return std::optional<OwedWalk>{parse_owed_walk(*text)};
}

IoResult<void> walk_done(const std::string& root) { return durable::remove(marker_path(root)); }

}  // namespace pelk::rebuild
