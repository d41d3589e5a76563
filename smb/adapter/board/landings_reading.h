// How the board's tests read the `landings` file as the application does: whole lines of seven
// tab-separated fields. A text that is not such lines (a line without its line feed, a line with
// more or fewer fields) reads as none.
//
// Thread-safety: pure functions.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace pelk::smb::adapter::testing {

using Fields = std::vector<std::string>;

inline std::optional<std::vector<Fields>> landings_lines(std::string_view text) {
  std::vector<Fields> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    Fields fields;
    size_t at = 0;
    for (;;) {
      const size_t tab = line.find('\t', at);
      fields.emplace_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    if (fields.size() != 7) return std::nullopt;
    lines.push_back(std::move(fields));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The file's lines; none when it cannot be read or is not whole lines.
inline std::optional<std::vector<Fields>> read_landings(const std::string& path) {
  auto text = platform::read_file(path);
  if (!text.ok()) return std::nullopt;
  return landings_lines(*text);
}

// Whether the path still names the file it named when the watch began. A write puts a new file in
// place; the watch holds the old one open, so its inode cannot be reused by a later write.
class Rewritten {
 public:
  explicit Rewritten(const std::string& path)
      : path_(path) {
    if (auto opened = platform::open_file(path, O_RDONLY); opened.ok()) held_ = std::move(opened).value();
  }
  bool operator()() const {
    struct stat now {}, then {};
    if (!held_.valid() || ::fstat(held_.get(), &then) != 0) return true;
    return ::stat(path_.c_str(), &now) != 0 || now.st_ino != then.st_ino || now.st_dev != then.st_dev;
  }

 private:
  std::string path_;
  platform::Fd held_;
};

}  // namespace pelk::smb::adapter::testing
