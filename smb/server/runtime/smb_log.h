// The SMB server's log lines, a thin layer over spdlog. Each event is one line on standard error
// (or standard output, once log_to_standard_output was called):
//
//   pelkos-smb: LEVEL message key=value key=value…
//
// first the event's own fields, then those of the context it happened in (the "smb_server" span's
// listen, the "conn" span's peer, the "dispatch" span's cmd/mid/sid/tid), outermost first. The
// context is an explicit value the caller carries (the server's, a connection's, a frame's), never
// thread-local state, because one task moves between threads and one thread runs many tasks.
// A value that is empty or holds white space, a quote, '=' or a control character is shown quoted.
//
// Thread-safety: any threads. set_log_level and the sinks may change while others log.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace spdlog::sinks {
class sink;
}

namespace pelk::smb {

enum class LogLevel { Trace, Debug, Info, Warn, Error, Off };

// "trace", "debug", "info", "warn" (or "warning"), "error", "off", in any case.
std::optional<LogLevel> parse_log_level(std::string_view text);
// "TRACE", "DEBUG", "INFO", "WARN", "ERROR", "OFF".
std::string_view log_level_name(LogLevel level);

// The filter: events below the level are not written (INFO until set).
void set_log_level(LogLevel level);
LogLevel log_level();
bool log_enabled(LogLevel level);

struct LogField {
  std::string key;
  std::string value;
};

// A field from anything fmt can format.
template <class T>
LogField field(std::string_view key, const T& value) {
  return LogField{std::string(key), fmt::format("{}", value)};
}

class LogContext {
 public:
  LogContext() = default;
  // A context inside this one with these fields after its own.
  LogContext with(std::initializer_list<LogField> fields) const;
  std::span<const LogField> fields() const;

 private:
  std::shared_ptr<const std::vector<LogField>> fields_;
};

// The line without its line feed.
std::string format_log_line(LogLevel level, const LogContext& context, std::string_view message,
                            std::span<const LogField> fields);

void log_event(LogLevel level, const LogContext& context, std::string_view message,
               std::initializer_list<LogField> fields = {});

inline void log_trace(const LogContext& c, std::string_view m, std::initializer_list<LogField> f = {}) {
  log_event(LogLevel::Trace, c, m, f);
}
inline void log_debug(const LogContext& c, std::string_view m, std::initializer_list<LogField> f = {}) {
  log_event(LogLevel::Debug, c, m, f);
}
inline void log_info(const LogContext& c, std::string_view m, std::initializer_list<LogField> f = {}) {
  log_event(LogLevel::Info, c, m, f);
}
inline void log_warn(const LogContext& c, std::string_view m, std::initializer_list<LogField> f = {}) {
  log_event(LogLevel::Warn, c, m, f);
}
inline void log_error(const LogContext& c, std::string_view m, std::initializer_list<LogField> f = {}) {
  log_event(LogLevel::Error, c, m, f);
}

// Extra destinations of the lines (each sink is given the formatted line as its payload), beside
// standard error; the test capture uses them.
void attach_log_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void detach_log_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);
// Writes the lines to standard output instead of standard error, from now on (the service's
// standard error is the log of its own lines).
void log_to_standard_output();

}  // namespace pelk::smb
