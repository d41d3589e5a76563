/*
 * Builds the two page markers, turns errors into text and carries cancellation to a handler.
 * Failure text depends on its kind, while ProviderError text also nests its underlying error.
 * Progress guards one handler and a flag with a lock, so cancelling may come before or after
 * registration.
 */
#include "extensions/provider/framework/framework.h"

namespace pelk::provider {

const Bytes& initialPageSortedByName() {
  static const Bytes marker = app::wireString("initial page by name");
  return marker;
}

const Bytes& initialPageSortedByDate() {
  static const Bytes marker = app::wireString("initial page by date");
  return marker;
}

std::string Failure::description() const {
  switch (kind) {
    case daemon: return daemonError.description();
    case framework: return "error " + std::to_string(code) + (item ? " for item " + item->identifier : std::string());
    case cancelled: return "userCancelled";
    case file: return text;
  }
  return "unknown";
}

std::string ProviderError::description() const {
  std::string out = cancelled ? "userCancelled" : "error " + std::to_string(code);
  if (item) out += " for item " + item->identifier;
  // Recurses: code 5, item "a" and a cancelled underlying error give "error 5 for item a
  // (userCancelled)".
  if (underlying) out += " (" + underlying->description() + ")";
  return out;
}

ProviderError frameworkError(int code, std::optional<FileProviderItem> item) {
  ProviderError e;
  e.code = code;
  e.item = std::move(item);
  return e;
}

void Progress::setCancellationHandler(std::function<void()> handler) {
  bool now = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (cancelled_.load()) now = true;
    else handler_ = std::move(handler);
  }
  // Still intact here, since the move happens only when not cancelled. Runs unlocked so the
  // handler can call back into this object without deadlock.
  if (now && handler) handler();
}

void Progress::cancel() {
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The exchange returns the earlier value, so repeat calls stop here.
    if (cancelled_.exchange(true)) return;
    handler = std::move(handler_);
  }
  if (handler) handler();
}

}  // namespace pelk::provider
