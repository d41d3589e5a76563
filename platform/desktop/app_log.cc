/*
 * Turns a printf-style format and typed arguments into a single line of text and hands it to a
 * replaceable sink, or to log_line when none is set. AppLogger::write first drops debug lines that
 * are switched off, then formats, adds the category and level, and delivers. Formatting reads each
 * directive itself and passes snprintf only a conversion rebuilt to suit the argument's real type.
 * The sink and the debug override are process-wide, each behind its own mutex.
 */
#include "platform/desktop/app_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/log.h"

namespace pelk::desktop {

namespace {

std::mutex sink_lock;
// A function-local static is built on first use, so logging during another file's static
// initialisation finds it ready. Hold sink_lock while using the reference.
LogSink& sink() {
  static LogSink s;
  return s;
}

std::mutex debug_lock;
// Empty means that nobody has chosen, so the environment decides. Hold debug_lock while using the
// reference.
std::optional<bool>& debug_override() {
  static std::optional<bool> on;
  return on;
}

bool debug_lines() {
  // Read once per process, and only for presence: a variable set to an empty value still turns
  // debug lines on, and later changes go unnoticed.
  static const bool from_environment = std::getenv("PELK_APP_DEBUG") != nullptr;
  std::lock_guard<std::mutex> g(debug_lock);
  return debug_override().value_or(from_environment);
}

// printf of one number with the conversion's flags, width and precision.
template <class T>
std::string printf_one(const std::string& conversion, T v) {
  char buf[128];
  // snprintf returns the length it needed, without the terminator. A width of 200 overflows buf,
  // so a 201-byte string is filled instead and trimmed to 200.
  int n = std::snprintf(buf, sizeof buf, conversion.c_str(), v);
  if (n < 0) return conversion;
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), conversion.c_str(), v);
  big.resize(static_cast<size_t>(n));
  return big;
}

std::string as_text(const LogArg& a) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string>) return v;
        else if constexpr (std::is_same_v<V, double>) return printf_one("%g", v);
        else return std::to_string(v);
      },
      a.value());
}

// flags, width and precision (without '%' and length) with the conversion c.
std::string render(const std::string& body, char c, const LogArg& a) {
  const auto& v = a.value();
  switch (c) {
    case 's':
    case '@':
      return as_text(a);
    case 'd':
    case 'i':
      // The length is always "ll" to match the cast, whatever the caller wrote. With body "05" the
      // conversion is "%05lld", and 42 prints as 00042.
      if (auto* i = std::get_if<int64_t>(&v)) return printf_one("%" + body + "lld", static_cast<long long>(*i));
      if (auto* u = std::get_if<uint64_t>(&v)) return printf_one("%" + body + "llu", static_cast<unsigned long long>(*u));
      // A double given to an integer conversion loses its fraction, so 3.9 prints as 3.
      if (auto* d = std::get_if<double>(&v)) return printf_one("%" + body + "lld", static_cast<long long>(*d));
      return as_text(a);
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      // Negative values are shown as 64-bit two's complement, so -1 under x prints sixteen f
      // digits even if it began as a narrower type.
      if (auto* i = std::get_if<int64_t>(&v))
        return printf_one("%" + body + "ll" + c, static_cast<unsigned long long>(*i));
      if (auto* u = std::get_if<uint64_t>(&v)) return printf_one("%" + body + "ll" + c, static_cast<unsigned long long>(*u));
      return as_text(a);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
      // Integers are widened to double so that the conversion gets the type it expects; text falls
      // back to its plain form.
      double d = 0;
      if (auto* x = std::get_if<double>(&v)) d = *x;
      else if (auto* i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
      else if (auto* u = std::get_if<uint64_t>(&v)) d = static_cast<double>(*u);
      else return as_text(a);
      return printf_one("%" + body + c, d);
    }
    case 'c':
      if (auto* i = std::get_if<int64_t>(&v)) return std::string(1, static_cast<char>(*i));
      return as_text(a);
    default:
      return as_text(a);
  }
}

}  // namespace

std::string_view levelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::standard: return "default";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
  }
  // Reached only by a value outside the enumeration. The switch has no default label, so a
  // compiler can warn when a new level is left out.
  return "default";
}

// Missing arguments leave their directives in the text: "a %d b %d" with only 1 gives "a 1 b %d".
// Surplus arguments are ignored.
std::string formatLogText(std::string_view format, std::initializer_list<LogArg> args) {
  std::string out;
  auto next = args.begin();
  size_t i = 0;
  while (i < format.size()) {
    char ch = format[i];
    if (ch != '%') {
      out += ch;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // Remembers where the directive began, so one that is cut short or has no argument can be
    // copied out unchanged.
    size_t start = i++;
    bool is_private = false;
    if (i < format.size() && format[i] == '{') {
      size_t close = format.find('}', i);
      if (close == std::string_view::npos) {
        out.append(format.substr(start));
        break;
      }
      std::string_view marks = format.substr(i + 1, close - i - 1);
      is_private = marks.find("private") != std::string_view::npos;
      i = close + 1;
    }
    // Flags, width and precision are kept, while length letters are skipped because render
    // supplies its own. "%{public}05lld" leaves body "05" and conversion d.
    std::string body;
    while (i < format.size() && std::string_view("-+ #0123456789.").find(format[i]) != std::string_view::npos) body += format[i++];
    while (i < format.size() && std::string_view("hlqjztL").find(format[i]) != std::string_view::npos) ++i;
    if (i >= format.size()) {
      out.append(format.substr(start));
      break;
    }
    char conv = format[i++];
    if (next == args.end()) {
      out.append(format.substr(start, i - start));
      continue;
    }
    // A private argument is consumed as well, so the later directives still match their own
    // arguments.
    const LogArg& arg = *next++;
    out += is_private ? std::string("<private>") : render(body, conv, arg);
  }
  // Escaping comes after rendering, so line breaks inside arguments are caught too and one call
  // cannot produce several lines.
  std::string one_line;
  one_line.reserve(out.size());
  for (char c : out) {
    if (c == '\n') one_line += "\\n";
    else if (c == '\r') one_line += "\\r";
    else one_line += c;
  }
  return one_line;
}

std::string logLine(std::string_view category, LogLevel level, std::string_view text) {
  std::string line = "pelkDrive[";
  line.append(category);
  line += "] ";
  line.append(levelName(level));
  line += ": ";
  line.append(text);
  return line;
}

void AppLogger::write(LogLevel level, std::string_view format, std::initializer_list<LogArg> args) const {
  // Tested before formatting, so a switched-off debug line costs no rendering.
  if (level == LogLevel::debug && !debug_lines()) return;
  std::string line = logLine(category_, level, formatLogText(format, args));
  // The sink is copied under the lock and called outside it, so a sink may itself log or replace
  // the sink without deadlock. A thread that has already copied the old sink may still call it
  // after a swap.
  LogSink to;
  {
    std::lock_guard<std::mutex> g(sink_lock);
    to = sink();
  }
  if (to) to(line);
  else log_line(line);
}

// The discarded debug_lines() call makes sure the environment has been read by the time a logger
// exists.
AppLogger appLogger(std::string category) {
  (void)debug_lines();
  return AppLogger(std::move(category));
}

// Returns the previous sink so that a caller can put it back. An empty sink restores delivery
// through log_line.
LogSink setLogSink(LogSink s) {
  std::lock_guard<std::mutex> g(sink_lock);
  LogSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

// Overrides the environment in both directions, and stays in force until the next call.
void setDebugLines(bool on) {
  std::lock_guard<std::mutex> g(debug_lock);
  debug_override() = on;
}

}  // namespace pelk::desktop
