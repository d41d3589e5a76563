/*
 * Reads and rewrites the program word of a unit's ExecStart line, and builds on that the two
 * answers a take-over compares: what this copy would run and what the manager has enabled. One
 * span finder serves both reading and rewriting, so they agree on which characters are the
 * program. Templates decide the mode: when set, units are derived from them and written out; when
 * empty, the unit folder is used as it stands.
 */
#include "app/spine/agents/agent_units.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace pelk::spine {
namespace {

constexpr std::string_view kExecStart = "ExecStart=";

// Where the program word of the ExecStart line begins and ends, when there is one.
struct ProgramSpan {
  size_t begin;
  size_t end;
};

// Scans line by line and lets the first ExecStart line decide. In "ExecStart=-/a/b --x" the span
// skips the "-" and covers "/a/b", stopping at the space, so marks and arguments lie outside it.
std::optional<ProgramSpan> programSpan(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    size_t i = at;
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (text.substr(i, kExecStart.size()) == kExecStart) {
      i += kExecStart.size();
      while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
      while (i < end && std::strchr("-@:+!", text[i]) != nullptr) ++i;
      size_t j = i;
      while (j < end && text[j] != ' ' && text[j] != '\t' && text[j] != '\r') ++j;
      if (j > i) return ProgramSpan{i, j};
      return std::nullopt;
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::string unitName(const std::string& label) { return unitOfAgent(label).value_or(label); }

}  // namespace

std::optional<std::string> unitProgram(std::string_view unit_text) {
  auto span = programSpan(unit_text);
  if (!span) return std::nullopt;
  return std::string(unit_text.substr(span->begin, span->end - span->begin));
}

// With programs "/new", "ExecStart=-/old/d --x" becomes "ExecStart=-/new/d --x": only the last
// component of the old path is kept.
std::string unitNamingCopy(std::string_view unit_text, const std::string& programs) {
  std::string out(unit_text);
  auto span = programSpan(unit_text);
  if (!span) return out;
  const std::string program = platform::last_component(unit_text.substr(span->begin, span->end - span->begin));
  out.replace(span->begin, span->end - span->begin, platform::join(programs, program));
  return out;
}

Result<void, std::string> writeCopyUnit(const AgentManager& m, const std::string& label) {
  if (m.templates.empty()) return {};
  const std::string from = platform::join(m.templates, unitName(label));
  auto text = platform::read_file(from);
  if (!text.ok()) return Err("this copy's unit " + from + " could not be read: " + text.error().text);
  const std::string unit = unitNamingCopy(*text, m.programs);
  const std::string to = platform::join(m.unit_folder, unitName(label));
  // An unchanged unit is left unwritten; an unreadable or absent one fails the test and is written
  // below.
  if (auto now = platform::read_file(to); now.ok() && *now == unit) return {};
  // The folder and any missing above it (a first start has no support folder yet), each 0700.
  for (size_t at = m.unit_folder.find('/', 1);; at = m.unit_folder.find('/', at + 1)) {
    // For "/a/b/c" the prefixes are "/a", "/a/b" and, once no slash is left, the whole path, since
    // substr takes npos as the rest. The search starts at 1 to pass over the leading slash. A
    // folder that already exists is accepted and keeps its mode.
    const std::string folder = m.unit_folder.substr(0, at);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      return Err("the folder " + folder + " could not be made: " + std::strerror(errno));
    if (at == std::string::npos) break;
  }
  if (auto put = platform::replace_file(to, unit, 0600); !put.ok())
    return Err("the unit " + to + " could not be written: " + put.error().text);
  return {};
}

std::optional<std::string> copyProgram(const AgentManager& m, const std::string& label) {
  const std::string& folder = m.templates.empty() ? m.unit_folder : m.templates;
  auto text = platform::read_file(platform::join(folder, unitName(label)));
  if (!text.ok()) return std::nullopt;
  if (m.templates.empty()) return unitProgram(*text);
  // The rewrite is done in memory, so the answer is known before writeCopyUnit has put anything on
  // disk.
  return unitProgram(unitNamingCopy(*text, m.programs));
}

std::optional<std::string> registeredProgram(const AgentManager& m, const std::string& label) {
  // One property a call: systemctl prints them in its own order, not the order asked.
  auto value = [&m, &label](const char* property) {
    std::vector<std::string> args = m.prefix;
    for (const char* a : {"show", "-p", property, "--value"}) args.emplace_back(a);
    args.push_back(unitName(label));
    return runForOutput(m.tool, args);
  };
  const std::optional<std::string> state = value("UnitFileState");
  // A failed query and a state other than these two both count as not registered. From here on the
  // agent is registered, so each later failure returns "" rather than none; takeOverAgents relies
  // on that difference to unregister first.
  if (!state || (*state != "enabled" && *state != "linked")) return std::nullopt;
  const std::optional<std::string> fragment = value("FragmentPath");
  if (!fragment || fragment->empty()) return std::string();
  auto text = platform::read_file(*fragment);
  if (!text.ok()) return std::string();
  return unitProgram(*text).value_or(std::string());
}

}  // namespace pelk::spine
