/*
 * Turns the text of a unit file into a UnitSpec, or into one sentence saying what is wrong with
 * it. parseUnitFile walks the lines, remembers the current section and hands each value to words
 * or parseTimeSpan as its key requires. The first bad line ends the parse, so a caller never gets
 * a half-filled spec.
 */
#include "tools/pelkos-supervisor/unit_file.h"

#include <cctype>
#include <cstdlib>

namespace pelk::supervisor {
namespace {

// The carriage return counts as blank, so files with CRLF line ends read the same. Newlines need
// no care in parseUnitFile, which has already cut the text at them.
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Words split at white space; double or single quotes hold a word together.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  // Tells an empty quoted word from no word at all: "" yields one empty argument, though cur is
  // empty in both cases.
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && i + 1 < s.size()) {
        // Inside quotes a backslash makes the next character literal, so \" does not close the
        // quote and \n gives the letter n. Outside quotes a backslash is an ordinary character.
        cur += s[++i];
      } else {
        cur += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      in_word = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (in_word) out.push_back(cur);
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  // A quote that is never closed is no error: the rest of the line becomes the last word.
  if (in_word) out.push_back(cur);
  return out;
}

}  // namespace

Result<int64_t, std::string> parseTimeSpan(const std::string& text) {
  std::string t = trimmed(text);
  if (t.empty()) return Err(std::string("an empty time span"));
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // What follows the number is the unit, with or without a space: "250ms" gives 250 and "ms", so
  // 250,000,000 ns. One number and one unit is all that is read; "1min 30s" leaves "min 30s" and
  // is refused.
  std::string unit = trimmed(end);
  if (end == t.c_str() || v < 0) return Err("the time span " + t + " is not a number");
  double scale;
  if (unit.empty() || unit == "s" || unit == "sec")
    scale = 1e9;
  else if (unit == "ms" || unit == "msec")
    scale = 1e6;
  else if (unit == "min")
    scale = 60e9;
  else
    return Err("the time span " + t + " has a unit the supervisor does not read");
  return static_cast<int64_t>(v * scale);
}

Result<UnitSpec, std::string> parseUnitFile(const std::string& text, const std::string& name) {
  UnitSpec spec;
  spec.name = name;
  std::string section;
  size_t i = 0;
  int number = 0;
  while (i < text.size()) {
    size_t j = text.find('\n', i);
    if (j == std::string::npos) j = text.size();
    std::string line = trimmed(text.substr(i, j - i));
    i = j + 1;
    ++number;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    size_t eq = line.find('=');
    // This holds in every section, even those whose keys are ignored, so a stray line under
    // [Install] also fails the file.
    if (eq == std::string::npos) return Err(name + " line " + std::to_string(number) + " is not a setting");
    // Only the first equals sign divides key from value: "Environment=A=1" gives the value "A=1".
    std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
    auto bad = [&](const std::string& why) { return Err(name + " line " + std::to_string(number) + ": " + why); };
    if (section == "Service") {
      if (key == "ExecStart") {
        // A second ExecStart replaces the first, whereas Environment and RestartPreventExitStatus
        // add to what earlier lines gave.
        spec.exec = words(value);
        if (spec.exec.empty()) return bad("ExecStart names no program");
      } else if (key == "Environment") {
        for (auto& w : words(value)) {
          if (w.find('=') == std::string::npos) return bad("Environment entry " + w + " has no =");
          spec.environment.push_back(w);
        }
      } else if (key == "Restart") {
        if (value == "no")
          spec.restart = RestartRule::no;
        else if (value == "always")
          spec.restart = RestartRule::always;
        else if (value == "on-failure")
          spec.restart = RestartRule::onFailure;
        else
          return bad("Restart=" + value + " is not one the supervisor runs");
      } else if (key == "RestartPreventExitStatus") {
        for (auto& w : words(value)) {
          char* end = nullptr;
          long code = std::strtol(w.c_str(), &end, 10);
          if (*end || code < 0 || code > 255) return bad("exit status " + w + " is not a number from 0 to 255");
          spec.prevent_restart.insert(int(code));
        }
      } else if (key == "StandardOutput") {
        // Assigned rather than only switched on, so the last line decides: a later value other
        // than null undoes an earlier null.
        spec.output_null = value == "null";
      } else if (key == "StandardError") {
        spec.error_null = value == "null";
      } else if (key == "RestartSec") {
        auto t = parseTimeSpan(value);
        if (!t) return bad(t.error());
        spec.restart_nanos = *t;
      }
    } else if (section == "Unit") {
      if (key == "StartLimitIntervalSec") {
        auto t = parseTimeSpan(value);
        if (!t) return bad(t.error());
        spec.start_limit_interval_nanos = *t;
      } else if (key == "StartLimitBurst") {
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        if (*end || n < 0) return bad("StartLimitBurst=" + value + " is not a count");
        spec.start_limit_burst = int(n);
      }
    }
  }
  // Checked after the last line because the setting may stand anywhere; no single line is at
  // fault, so the message names only the unit.
  if (spec.exec.empty()) return Err(name + " has no ExecStart");
  return spec;
}

}  // namespace pelk::supervisor
