/*
 * Decides which landings deserve a notice and words it. freshLandings picks the stuck lines by
 * comparing their keys with the caller's told set, and the title and body are then built from a
 * line alone. The told set is the only state kept between calls, so the same set has to be passed
 * each time.
 */
#include "app/spine/landings/landing_notices.h"

#include <time.h>

#include "app/spine/daemon/free_up_space.h"
#include "platform/desktop/home_volume.h"

namespace pelk::app {
namespace {

using State = LandingLine::State;

bool stuck(const LandingLine& line) { return line.state == State::full || line.state == State::kept; }

}  // namespace

std::string lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // "///" has shrunk to "/" by now; without this case the search below would find that slash and
  // return an empty name.
  if (path == "/") return "/";
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string landingNoticeKey(const LandingLine& line) {
  std::string key = line.share + "/" + std::to_string(line.fileID) + "/" + std::string(stateWord(line.state));
  if (line.state == State::kept) key += "/" + line.why;
  return key;
}

// Works in two passes: first the keys of the stuck lines now listed, to forget what has left
// `full`, then the telling. Forgetting must come first, or a stale key could hold back a notice.
std::vector<size_t> freshLandings(const std::vector<LandingLine>& lines, std::set<std::string>& told) {
  std::set<std::string> keys;
  for (const LandingLine& line : lines) {
    if (stuck(line)) keys.insert(landingNoticeKey(line));
  }
  // A full landing's key ends with its state word; a kept copy's goes on with the copy's path.
  const std::string fullWord = "/" + std::string(stateWord(State::full));
  // With "Docs/7/full" told and file 7 now listed as waiting, the key is erased here, and the next
  // time it is full it is told again.
  std::erase_if(told, [&](const std::string& key) { return key.ends_with(fullWord) && !keys.count(key); });
  std::vector<size_t> fresh;
  for (size_t i = 0; i < lines.size(); ++i) {
    // insert reports false for a key already in the set, so two lines with the same key in one
    // list give one notice, at the first position.
    if (stuck(lines[i]) && told.insert(landingNoticeKey(lines[i])).second) fresh.push_back(i);
  }
  return fresh;
}

std::string landingNoticeTitle(const LandingLine& line) {
  const std::string name = lastPathComponent(line.name);
  if (line.state == State::full) return "Finishing paused: this device is full";
  if (line.state == State::kept) return name + " couldn\u2019t finish";
  return "Finishing " + name + " on " + line.share;
}

std::string landingNoticeBody(const LandingLine& line) { return landingNoticeBody(line, desktop::homeVolumeName()); }

std::string landingNoticeBody(const LandingLine& line, std::string_view disk) {
  const std::string name = lastPathComponent(line.name);
  if (line.state == State::full) {
    return name + " is safe on this device and finishes on " + line.share + " once there\u2019s room. Free up space on " +
           std::string(disk) + " and it carries on by itself.";
  }
  // Has to stand before the plain `kept` case, which would match these lines too and say that the
  // file is gone from the drive.
  if (line.state == State::kept && line.neverLanded) {
    // An unknown time leaves out the whole ", saved ..." part, so the brackets then hold only the
    // size.
    const std::string when = savedAtText(line.savedAt);
    return "This save (" + byteCountText(line.size) + (when.empty() ? "" : ", saved " + when) +
           ") didn\u2019t reach the drive, so the drive doesn\u2019t have these changes. Your copy is kept on this "
           "device; Transfers in PELK DRIVE shows you where, and keeps or discards all such copies at once.";
  }
  if (line.state == State::kept) {
    return "The file it was saved to isn\u2019t on the drive any more. Your copy is kept on this device; Transfers in "
           "PELK DRIVE shows you where.";
  }
  return "Your copy of " + name + " is safe on this device; PELK DRIVE is finishing it on " + line.share + ".";
}

std::string savedAtText(std::optional<int64_t> seconds) {
  if (!seconds) return "";
  const time_t at = static_cast<time_t>(*seconds);
  struct tm local = {};
  char text[32] = {};
  // localtime_r fails when the year does not fit its field, and strftime gives 0 when the text
  // does not fit; both read as no time. "2027-01-03 14:02" takes 16 of the 32 bytes.
  if (!::localtime_r(&at, &local) || ::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0) return "";
  return text;
}

}  // namespace pelk::app
