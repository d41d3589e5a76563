// OncePerCause: whether a failure a retrying loop meets again is worth a log line. A loop that
// retries every few seconds or minutes would otherwise repeat the same line for as long as the
// cause lasts; it says a failure when its cause is new (the first, or another than the last), and
// again after the loop got through once (clear). What counts as the same cause is the caller's:
// the failure's sentence, or that sentence without the figures that change from round to round.
//
// Thread-safety: a plain value; its owner serialises the calls (one thread, or under its lock).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::service {

class OncePerCause {
 public:
  // True when `cause` is not the one given last since the last clear: say the failure now.
  // Either way `cause` is the last one from here on.
  bool news(std::string_view cause) {
    const bool fresh = !last_ || *last_ != cause;
    last_ = std::string(cause);
    return fresh;
  }
  // The loop got through: the next failure is news whatever its cause.
  void clear() { last_.reset(); }

 private:
  std::optional<std::string> last_;
};

// `sentence` with each run of digits (and a decimal point inside one) as "#": the cause of a
// failure whose sentence carries figures that move between rounds (free megabytes, seconds).
std::string without_figures(std::string_view sentence);

}  // namespace pelk::service
