/*
 * Turns the discoverer's printed report into an aspect and a duration in one pass over its lines.
 * Stream headings split the report into blocks: the duration is taken before the first video
 * heading, the size and orientation after it, and the next heading ends the reading. Indentation
 * is stripped first, so a field is found by its name at any depth, and a number counts only if its
 * whole text parses.
 */
#include "app/views/mosaic/model/clip_report.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace pelk::app::views {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The pieces are views into `text`, which must outlive them. A final newline adds no empty line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    out.push_back(trimmed(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// The value after "name:" when the line starts with it.
std::optional<std::string_view> field(std::string_view line, std::string_view name) {
  // The colon must follow the name directly, so a longer name that merely begins with this one
  // does not match.
  if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  return trimmed(line.substr(name.size() + 1));
}

std::optional<double> positive(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number, so "1920px" fails. Writing the test as !(value > 0) also
  // turns away a parsed "nan", for which every ordering comparison is false.
  if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A stream's heading line: "video #1: ...", "audio #2: ...", "container #0: ...".
bool streamHeading(std::string_view line) {
  for (std::string_view kind : {"video #", "audio #", "subtitles #", "container #", "unknown #"}) {
    if (line.starts_with(kind)) return true;
  }
  return false;
}

// The orientations that turn the picture a quarter turn one way or the other.
bool quarterTurn(std::string_view orientation) {
  return orientation == "rotate-90" || orientation == "rotate-270" || orientation == "flip-rotate-90" ||
         orientation == "flip-rotate-270";
}

}  // namespace

std::optional<double> reportSeconds(std::string_view text) {
  const size_t first = text.find(':');
  // With no first colon there is nothing to search after, so the missing position is passed on and
  // the next line returns none.
  const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto whole = [](std::string_view part) -> std::optional<long> {
    long v = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || v < 0) return std::nullopt;
    return v;
  };
  const auto hours = whole(text.substr(0, first));
  const auto minutes = whole(text.substr(first + 1, second - first - 1));
  std::string_view rest = text.substr(second + 1);
  double seconds = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
  // "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5, while "99:99:99.999999999" fails on its minutes.
  // Hours have no upper limit, and zero seconds pass here; the caller drops a zero duration.
  if (!hours || !minutes || *minutes >= 60 || rest.empty() || error != std::errc() ||
      end != rest.data() + rest.size() || !(seconds >= 0) || seconds >= 60) {
    return std::nullopt;
  }
  return double(*hours) * 3600 + double(*minutes) * 60 + seconds;
}

std::optional<MWShape> clipShapeFromReport(std::string_view report) {
  std::optional<double> duration;
  bool durationSeen = false;
  bool inVideo = false;
  bool videoSeen = false;
  std::optional<double> width;
  std::optional<double> height;
  bool turned = false;
  for (std::string_view line : lines(report)) {
    if (streamHeading(line)) {
      if (videoSeen) break;  // only the first video stream counts
      inVideo = line.starts_with("video #");
      videoSeen = inVideo;
      continue;
    }
    // Orientation lines outside the video block, such as those of the container or an audio
    // stream, never reach this branch and cannot turn the picture.
    if (inVideo) {
      if (auto w = field(line, "Width"); w && !width) width = positive(*w);
      if (auto h = field(line, "Height"); h && !height) height = positive(*h);
      if (auto o = field(line, "image orientation")) turned = quarterTurn(*o);
    } else if (!durationSeen && !videoSeen) {
      if (auto d = field(line, "Duration")) {
        // Set even when the text cannot be read, so a later Duration line never stands in for the
        // first.
        durationSeen = true;
        duration = reportSeconds(*d);
        if (duration && !(*duration > 0)) duration.reset();
      }
    }
  }
  if (!width || !height) return std::nullopt;
  // A 1920 × 1080 stream with a quarter turn gives 1080 / 1920 = 0.5625. Both sides are above zero
  // here, so neither division can fail.
  const double aspect = turned ? *height / *width : *width / *height;
  return MWShape{std::fabs(aspect), duration};
}

}  // namespace pelk::app::views
