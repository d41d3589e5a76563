/*
 * Walks the scratch root, then the drive's folder in it, and judges entries by extension and by
 * whether their partner of the same stem stands beside them: .part with .land in the folder, .part
 * with .txt in recovery/. Copies that may stay are counted, the rest add sentences, and a failure
 * does not stop the walk. Files are looked up one after another, so the driver must be idle
 * meanwhile.
 */
#include "tools/campaign/scratch_check.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <filesystem>
#include <variant>

#include "daemon/service/write/stage_files/note.h"
#include "platform/files.h"
#include "smb/adapter/recovery/cut_off.h"
#include "smb/adapter/recovery/writer_ended.h"

namespace pelk::campaign {
namespace {

namespace fs = std::filesystem;
namespace stage_files = service::stage_files;

std::vector<fs::path> entries(const std::string& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  // A folder that is missing or cannot be opened gives an empty list: errors end the loop instead
  // of throwing.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    out.push_back(it->path());
  }
  return out;
}

// lstat does not follow links, so a symlink whose target is gone still stands.
bool stands(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

fs::path partner(fs::path path, const char* extension) { return path.replace_extension(extension); }

void check_recovery(const fs::path& recovery, ScratchFindings& out) {
  for (const fs::path& p : entries(recovery)) {
    const std::string ext = p.extension().string();
    // A pair is counted once, at its note; the .part branch below only looks for a missing note.
    if (ext == ".txt") {
      if (!stands(partner(p, ".part"))) {
        out.failures.push_back(fmt::format("{} is a note without its copy", p.string()));
        continue;
      }
      auto text = platform::read_file(p.string());
      if (!text) {
        out.failures.push_back(fmt::format("{} cannot be read: {}", p.string(), text.error().text));
        continue;
      }
      const stage_files::Note note = stage_files::parse_note(*text);
      if (std::holds_alternative<stage_files::Parked>(note)) {
        ++out.parked;
      } else if (std::holds_alternative<stage_files::Kept>(note) &&
                 text->find(smb::adapter::kCutOffParagraph) != std::string::npos) {
        ++out.lone;  // a copy an ended run was still writing, kept for the person at a later start
      } else if (std::holds_alternative<stage_files::Kept>(note)) {
        // Reached by a Kept note whose text lacks the cut-off paragraph; with it, the copy was
        // counted as lone above.
        out.failures.push_back(fmt::format("{} was kept aside for the person, though its file is on the drive",
                                           partner(p, ".part").string()));
      } else {
        out.failures.push_back(fmt::format("{} is not a parked save's note", p.string()));
      }
    } else if (ext == ".part") {
      if (!stands(partner(p, ".txt"))) {
        out.failures.push_back(fmt::format("{} is a copy without its note", p.string()));
      }
    } else {
      out.failures.push_back(fmt::format("{} is left in recovery/", p.string()));
    }
  }
}

}  // namespace

ScratchFindings check_scratch(const std::string& root, const std::string& folder, pid_t driver) {
  // The dash ends the number: for process 41, "41-" matches 41-2.part but not 417-2.part.
  const std::string running = std::to_string(driver) + "-";
  ScratchFindings out;
  for (const fs::path& p : entries(root)) {
    // Compared as text, so the folder must be spelled as the root joined with its name, without a
    // trailing slash.
    if (p.string() == folder) continue;
    if (p.filename() == "recovery" && fs::is_directory(p) && entries(p.string()).empty()) continue;
    out.failures.push_back(fmt::format("{} is left in the shared stage", p.string()));
  }
  for (const fs::path& p : entries(folder)) {
    const std::string ext = p.extension().string();
    if (p.filename() == "recovery" && fs::is_directory(p)) {
      check_recovery(p, out);
    } else if (ext == ".part") {
      struct stat st {};
      if (stands(partner(p, ".land"))) {
        out.failures.push_back(fmt::format("{} is still owed: its intent stands after the landings settled",
                                           p.string()));
      } else if (p.filename().string().starts_with(running)) {
        // Tested before writer_ended, since a copy whose writer still runs would be counted as
        // lone in the next branch.
        out.failures.push_back(fmt::format("{} is a copy of the running driver with nothing landing", p.string()));
      } else if (!smb::adapter::writer_ended(p.string())) {
        ++out.lone;  // its process id was taken by another process since
      } else if (::lstat(p.c_str(), &st) != 0 || st.st_nlink != 1) {
        out.failures.push_back(fmt::format("{} is a second name of a parked save, which reclaim removes", p.string()));
      } else {
        ++out.lone;
      }
    } else if (ext == ".land") {
      // An intent whose copy stands was already reported at the .part, so only one without a copy
      // is named here.
      if (!stands(partner(p, ".part"))) {
        out.failures.push_back(fmt::format("{} is an intent without its copy", p.string()));
      }
    } else {
      out.failures.push_back(fmt::format("{} is left in the scratch folder", p.string()));
    }
  }
  return out;
}

}  // namespace pelk::campaign
