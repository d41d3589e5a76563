/*
 * Turns each event into one line of text and passes it through a single process-wide spdlog logger
 * to a set of sinks that can change at run time. log_event applies the level filter first, then
 * format_log_line joins the message, the event's fields and the context's fields. The finished
 * line travels as the log payload, and the sinks here write that payload without spdlog's own
 * pattern. Contexts are immutable field lists, so they can be shared between tasks without a lock.
 */
#include "smb/server/runtime/smb_log.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include "platform/log.h"
#include "platform/text.h"

namespace pelk::smb {
namespace {

// One write(2) per line, so lines of different threads never interleave.
class StderrLineSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 protected:
  // The null_mutex base takes no lock of its own; the dist_sink_mt that owns this sink holds its
  // mutex while calling it.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    log_line(std::string_view(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}
};

// One write(2) per line on standard output.
class StdoutLineSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string line(msg.payload.data(), msg.payload.size());
    line += '\n';
    // write(2) may take only part of the line: if it accepts 60 of 100 bytes, the next turn starts
    // at offset 60 with 40 left. An interrupted call leaves `done` as it was and is retried;
    // another error, or a zero result, drops the rest of the line, since there is nowhere to
    // report it.
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(1, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void flush_() override {}
};

struct SmbLogger {
  // Declared before `logger`, which is built from it: members are initialised in declaration
  // order.
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
  // Kept as a member so that log_to_standard_output can later remove this very sink by its
  // pointer.
  std::shared_ptr<spdlog::sinks::sink> standard_error = std::make_shared<StderrLineSink>();
  spdlog::logger logger{"pelkos-smb", sinks};
  SmbLogger() {
    sinks->add_sink(standard_error);
    // The sink set lets every level through, leaving the choice to the logger's level, the one
    // set_log_level changes.
    sinks->set_level(spdlog::level::trace);
    logger.set_level(spdlog::level::info);
  }
};

SmbLogger& smb_logger() {
  static SmbLogger* instance = new SmbLogger();  // lives to the end: tasks may log during exit
  return *instance;
}

spdlog::level::level_enum to_spdlog(LogLevel level) {
  switch (level) {
    case LogLevel::Trace: return spdlog::level::trace;
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warn: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Off: break;
  }
  return spdlog::level::off;
}

bool needs_quotes(std::string_view value) {
  if (value.empty()) return true;
  // Read as unsigned char: where char is signed, bytes from 0x80 up would be negative, pass the
  // `<= 0x20` test and force quotes around all non-ASCII text.
  for (unsigned char c : value) {
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '=') return true;
  }
  return false;
}

// Each field brings its own leading space, so an empty list adds nothing and leaves no trailing
// blank. Only values are quoted; keys are written as given.
void append_fields(std::string& line, std::span<const LogField> fields) {
  for (const auto& f : fields) {
    line += ' ';
    line += f.key;
    line += '=';
    line += needs_quotes(f.value) ? platform::quoted(f.value) : f.value;
  }
}

}  // namespace

std::optional<LogLevel> parse_log_level(std::string_view text) {
  std::string lower;
  // Folds ASCII letters only, independent of the locale. Blanks are not trimmed, so " info" is not
  // recognised.
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "trace") return LogLevel::Trace;
  if (lower == "debug") return LogLevel::Debug;
  if (lower == "info") return LogLevel::Info;
  if (lower == "warn" || lower == "warning") return LogLevel::Warn;
  if (lower == "error") return LogLevel::Error;
  if (lower == "off") return LogLevel::Off;
  return std::nullopt;
}

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Trace: return "TRACE";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Off: break;
  }
  return "OFF";
}

void set_log_level(LogLevel level) { smb_logger().logger.set_level(to_spdlog(level)); }

LogLevel log_level() {
  switch (smb_logger().logger.level()) {
    case spdlog::level::trace: return LogLevel::Trace;
    case spdlog::level::debug: return LogLevel::Debug;
    case spdlog::level::info: return LogLevel::Info;
    case spdlog::level::warn: return LogLevel::Warn;
    case spdlog::level::err: return LogLevel::Error;
    default: return LogLevel::Off;
  }
}

bool log_enabled(LogLevel level) {
  // Off needs its own test: it is spdlog's highest level, so should_log would accept an event of
  // level Off whatever the filter is.
  return level != LogLevel::Off && smb_logger().logger.should_log(to_spdlog(level));
}

// Copies the parent's fields into a new list and appends the new ones, so the parent and contexts
// already derived from it are unaffected. A repeated key is kept twice, the outer one first.
LogContext LogContext::with(std::initializer_list<LogField> fields) const {
  auto all = std::make_shared<std::vector<LogField>>();
  if (fields_) *all = *fields_;
  all->insert(all->end(), fields.begin(), fields.end());
  LogContext out;
  out.fields_ = std::move(all);
  return out;
}

// The span points into the shared list, so it is valid only while a context holding that list is
// alive.
std::span<const LogField> LogContext::fields() const {
  if (!fields_) return {};
  return *fields_;
}

std::string format_log_line(LogLevel level, const LogContext& context, std::string_view message,
                            std::span<const LogField> fields) {
  std::string line = "pelkos-smb: ";
  line += log_level_name(level);
  line += ' ';
  line += message;
  append_fields(line, fields);
  append_fields(line, context.fields());
  return line;
}

void log_event(LogLevel level, const LogContext& context, std::string_view message,
               std::initializer_list<LogField> fields) {
  // Tested before formatting, so a filtered event costs no line building; its fields were already
  // made by the caller.
  if (!log_enabled(level)) return;
  std::string line = format_log_line(level, context, message, std::span(fields.begin(), fields.size()));
  // Passed as a plain string view, not as a format string, so braces in a message or value come
  // out literally.
  smb_logger().logger.log(to_spdlog(level), spdlog::string_view_t(line.data(), line.size()));
}

void attach_log_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  smb_logger().sinks->add_sink(std::move(sink));
}

void log_to_standard_output() {
  SmbLogger& l = smb_logger();
  // Removed before the new sink is added, so no line goes to both outputs. Sinks attached by
  // others stay in place.
  l.sinks->remove_sink(l.standard_error);
  l.sinks->add_sink(std::make_shared<StdoutLineSink>());
}

void detach_log_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  // Matched by pointer identity; a sink that is not in the set changes nothing.
  smb_logger().sinks->remove_sink(sink);
}

}  // namespace pelk::smb
