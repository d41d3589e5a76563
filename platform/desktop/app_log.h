// The application's log: every logger is made by appLogger(category) and writes one standard-error
// line per call, "pelkDrive[category] level: text". Lines take printf-style formats with the
// privacy marks of the application's sentences: "%{public}s" and a plain "%s" print the argument,
// "%{private}s" (any conversion) prints "<private>". Debug lines are written only when the
// environment held PELK_APP_DEBUG (read once, at the first logger) or a test enables them.
// Thread-safety: loggers are values that any thread may use; each line is one write, so lines of
// different threads never interleave. The sink may be swapped only while no other thread logs.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace pelk::desktop {

enum class LogLevel { debug, info, standard, error, fault };

// "debug", "info", "default", "error", "fault".
std::string_view levelName(LogLevel level);

// One argument of a line, kept as given so "%d" and "%s" each print it their own way.
class LogArg {
 public:
  template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>) && std::is_signed_v<T>
  LogArg(T v) : v_(static_cast<int64_t>(v)) {}
  template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>) && std::is_unsigned_v<T>
  LogArg(T v) : v_(static_cast<uint64_t>(v)) {}
  LogArg(bool v) : v_(static_cast<int64_t>(v)) {}
  LogArg(double v) : v_(v) {}
  LogArg(std::string_view v) : v_(std::string(v)) {}
  LogArg(const std::string& v) : v_(v) {}
  LogArg(const char* v) : v_(std::string(v ? v : "(null)")) {}

  const std::variant<int64_t, uint64_t, double, std::string>& value() const { return v_; }

 private:
  std::variant<int64_t, uint64_t, double, std::string> v_;
};

// The text of a line: the format with each conversion replaced by its argument. A conversion
// without an argument prints as written; "%%" prints "%". Line breaks in the result become "\n"
// so a line stays one line.
std::string formatLogText(std::string_view format, std::initializer_list<LogArg> args);

// The whole line without its line feed: "pelkDrive[" + category + "] " + level + ": " + text.
std::string logLine(std::string_view category, LogLevel level, std::string_view text);

class AppLogger {
 public:
  explicit AppLogger(std::string category) : category_(std::move(category)) {}
  const std::string& category() const { return category_; }

  template <class... A>
  void debug(std::string_view format, const A&... a) const { write(LogLevel::debug, format, {LogArg(a)...}); }
  template <class... A>
  void info(std::string_view format, const A&... a) const { write(LogLevel::info, format, {LogArg(a)...}); }
  // The default level.
  template <class... A>
  void log(std::string_view format, const A&... a) const { write(LogLevel::standard, format, {LogArg(a)...}); }
  template <class... A>
  void error(std::string_view format, const A&... a) const { write(LogLevel::error, format, {LogArg(a)...}); }
  template <class... A>
  void fault(std::string_view format, const A&... a) const { write(LogLevel::fault, format, {LogArg(a)...}); }

  void write(LogLevel level, std::string_view format, std::initializer_list<LogArg> args) const;

 private:
  std::string category_;
};

AppLogger appLogger(std::string category);

// Where whole lines go (standard error unless replaced). Answers the sink it replaced; an empty
// function restores standard error.
using LogSink = std::function<void(std::string_view line)>;
LogSink setLogSink(LogSink sink);
// Overrides PELK_APP_DEBUG for this process (tests).
void setDebugLines(bool on);

}  // namespace pelk::desktop
