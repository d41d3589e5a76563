// Conditions: a background worker's table of what currently holds it back. A condition is logged
// once when it begins or changes kind (its state) and once more when it clears, so a failure that
// lasts for hours writes two lines rather than one per poll. The headline is the message of the
// first condition, in an order the worker gives, that is set.
//
// Thread-safety: belongs to one worker and is touched only by that worker's thread.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelk::service {

class Conditions {
 public:
  struct Entry {
    std::string state;    // tells one situation of the condition from another
    std::string message;  // logged when the situation began; its current description
  };

  // `who` begins every line: the drive's label.
  explicit Conditions(std::string who) : who_(std::move(who)) {}

  // Nothing happens when the key is set with an equal state (the first message stays); otherwise
  // the message is logged and becomes the entry.
  void set(std::string_view key, std::string state, std::string message);
  // Removes the key, logging the message only when the key was set.
  void clear(std::string_view key, std::string_view message);

  const Entry* find(std::string_view key) const;
  // The message of the first key of `order` that is set; none when none is.
  std::optional<std::string> headline(std::span<const std::string_view> order) const;

 private:
  std::string who_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace pelk::service
