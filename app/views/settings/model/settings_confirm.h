// SettingsConfirm: the data of one confirmation question, the answers a person can give, and the
// plain interface of whatever shows the question and routes the answer back (the confirmation
// host of the window). The builders make each question's wording from plain values.
//
// Thread-safety: plain values and pure functions; an asker is used on the GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelk::app::views {

struct SettingsConfirm {
  std::string title;
  std::string body;
  std::vector<std::string> extra;  // warnings, one notice each
  std::string verb;
  std::string cancel = "Cancel";
  std::optional<std::string> typeName;
  std::optional<std::string> alternate;
  bool destructive = false;
  std::optional<std::string> who;
  std::optional<std::string> notified;
  std::optional<std::string> undo;

  bool operator==(const SettingsConfirm&) const = default;

  // Freeing an item's copy on this device.
  static SettingsConfirm makeOnlineOnly(const std::string& item, bool keptOffline, bool isFolder);
};

// In this order: the main choice, the second way out, cancel.
enum class ConfirmAnswer { verb, alternate, cancel };

// Shows one question at a time and calls the handler once with the person's answer.
class ConfirmAsking {
 public:
  virtual ~ConfirmAsking() = default;
  virtual void ask(const SettingsConfirm& confirm, std::function<void(ConfirmAnswer)> handler) = 0;
};

// "Only this device. Nobody else’s files change."
inline constexpr const char* kOnlyThisDevice = "Only this device. Nobody else\u2019s files change.";

}  // namespace pelk::app::views
