/*
 * Rewrites a configuration file as a list of lines and uses that to put a cache budget in it. The
 * budget path takes the volume's room, turns it into gigabytes, and lets autoBudgetLines decide
 * inside the edit callback whether the lines change. Reading, the UTF-8 check and the replacement
 * all sit in rewriteConfig, so an edit deals only with lines.
 */
#include "app/models/default_budget.h"

#include <cerrno>
#include <sys/statvfs.h>

#include "app/models/cache_limit.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace pelk::app::models {
namespace {

// Gigabytes used when the room is unknown. The log line in writeDefaultBudget spells the same
// figure out, so the two change together.
constexpr int64_t kWithoutFigures = 10;
constexpr const char* kNotWritten = "default cache budget not written: ";

}  // namespace

std::optional<std::pair<uint64_t, uint64_t>> volumeRoom(const std::string& folder) {
  struct statvfs s {};
  // Both counts are in units of f_frsize, and f_bavail leaves out blocks reserved for privileged
  // users. Widening before the multiplication keeps it in 64 bits.
  if (::statvfs(folder.c_str(), &s) != 0) return std::nullopt;
  return std::pair{static_cast<uint64_t>(s.f_bavail) * s.f_frsize, static_cast<uint64_t>(s.f_blocks) * s.f_frsize};
}

std::vector<std::string> configLines(const std::string& text) {
  // Text ending in a line feed yields an empty last element: "a\n" gives "a" and "", and empty
  // text gives one empty line. configText adds its own final line feed, so an edit that keeps that
  // element gains a blank line at the end.
  std::vector<std::string> lines;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return lines;
    at = end + 1;
  }
}

std::string configText(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text + "\n";
}

void writeDefaultBudget(const std::string& configPath, const BudgetLog& log) {
  writeDefaultBudget(configPath, volumeRoom(platform::folder_of(configPath)), log);
}

std::optional<std::string> rewriteConfig(const std::string& configPath, const ConfigEdit& edit) {
  std::string text;
  if (auto read = platform::read_file(configPath); read.ok()) {
    text = std::move(*read);
  } else if (read.error().code != ENOENT) {
    // Its other settings would be lost with a rewrite.
    return read.error().text;
  }
  if (!platform::is_valid_utf8(text)) return configPath + " is not UTF-8 text";
  auto lines = edit(configLines(text));
  if (!lines) return std::nullopt;
  // The mode applies whatever the old file had, so a 0644 file comes out as 0600.
  if (auto written = platform::replace_file(configPath, configText(*lines), 0600); !written.ok()) {
    return written.error().text;
  }
  return std::nullopt;
}

void writeDefaultBudget(const std::string& configPath, const std::optional<std::pair<uint64_t, uint64_t>>& room,
                        const BudgetLog& log) {
  const auto failed = rewriteConfig(configPath, [&](const std::vector<std::string>& lines) {
    int64_t gb = kWithoutFigures;
    if (room) {
      gb = CacheLimit::defaultBudgetGB(room->first, room->second);
    } else {
      log("could not read free space; default cache budget is 10 GB");
    }
    return autoBudgetLines(lines, gb);
  });
  if (failed) log(kNotWritten + *failed);
}

}  // namespace pelk::app::models
