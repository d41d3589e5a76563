#include "platform/log.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "platform/text.h"

namespace pelk {

void log_line(std::string_view line) {
  // Names and paths inside a line are the peers' choice: a line break among them would end this
  // line and start one of their making.
  std::string out = platform::escape_controls(line);
  out += '\n';
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::write(2, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to say it
    }
    done += static_cast<size_t>(n);
  }
}

bool first_time(std::string_view key) {
  static std::mutex mu;
  static auto* seen = new std::set<std::string, std::less<>>();
  std::lock_guard<std::mutex> lock(mu);
  if (seen->find(key) != seen->end()) return false;
  seen->emplace(key);
  return true;
}

}  // namespace pelk
