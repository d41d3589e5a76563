/*
 * Gathers named settings from the environment, from pairs and from dotenv text. Text passes
 * through parse_dotenv into add_text, which never replaces a name already held, so the order of
 * loading is the order of precedence. for_drive lays a drive's .env beneath a copy of the current
 * settings. It uses load_private, which checks the type and owner of the file, where load_dotenv
 * simply reads a path.
 */
#include "daemon/remote/env/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_set>

#include "daemon/remote/gateway/json.h"
#include "platform/files.h"
#include "platform/unicode.h"

extern char** environ;

namespace pelk::env {
namespace {

std::string_view trim(std::string_view s) { return gateway::trim_white(s); }

// Quotes need not be paired: every q at either end goes, however many there are.
std::string_view strip_all(std::string_view s, char q) {
  while (!s.empty() && s.front() == q) s.remove_prefix(1);
  while (!s.empty() && s.back() == q) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_dotenv(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::unordered_set<std::string_view> seen;  // views into the caller's text
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    line = trim(line);
    if (line.size() >= 7 && line.starts_with("export ")) line.remove_prefix(7);
    if (line.empty() || line.front() == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, eq));
    // Double quotes go first, then single ones, so "'x'" gives x but '"x"' keeps its double
    // quotes. Text after a # stays part of the value: A=1 # note gives "1 # note".
    std::string_view value = strip_all(strip_all(trim(line.substr(eq + 1)), '"'), '\'');
    // The first line naming a setting wins. A line such as =x yields an empty name, which add_text
    // drops.
    if (seen.insert(name).second) out.emplace_back(name, value);
  }
  return out;
}

Settings Settings::from_environment() {
  Settings s;
  for (char** e = environ; e && *e; e++) {
    std::string_view entry(*e);
    // Splits at the first equals sign, so A=b=c is A with the value b=c.
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    s.values_.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  return s;
}

Settings Settings::from_pairs(std::vector<std::pair<std::string, std::string>> pairs) {
  Settings s;
  for (auto& [n, v] : pairs) s.values_.emplace(std::move(n), std::move(v));
  return s;
}

// Nothing means the name is not held; a setting with an empty value comes back as an empty string.
std::optional<std::string> Settings::get(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void Settings::add_text(std::string_view text) {
  // Text that is not valid UTF-8 is dropped whole, not line by line.
  if (!platform::is_valid_utf8(text)) return;
  for (auto& [name, value] : parse_dotenv(text)) {
    // A pair the process environment could not hold is no setting; it must not end anything.
    if (name.empty() || name.find('\0') != std::string::npos ||
        value.find('\0') != std::string::npos) {
      continue;
    }
    values_.emplace(std::move(name), std::move(value));  // keeps an existing name
  }
}

void Settings::load_dotenv(const std::string& path) {
  auto text = platform::read_file(path);
  // A file that cannot be read leaves the settings as they were, with no report.
  if (text.ok()) add_text(*text);
}

Loaded Settings::load_private(const std::string& path) {
  Loaded out;
  // O_NOFOLLOW makes a link in the last component fail with ELOOP, and O_NONBLOCK keeps the open
  // from waiting on a named pipe. A missing file returns with refused unset.
  int raw = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (raw < 0) {
    if (errno == ELOOP) out.refused = path + " is a symbolic link, so it is not read";
    return out;
  }
  platform::Fd fd(raw);
  struct stat st {};
  // Checks the open descriptor rather than the path, so the answer is about the very file that is
  // read below.
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return out;
  if (st.st_uid != geteuid()) {
    out.refused = path + " belongs to uid " + std::to_string(st.st_uid) +
                  ", not to this account, so its settings are not used";
    return out;
  }
  out.widened = private_files::narrow_fd(fd.get());
  std::string text;
  char buf[65536];
  uint64_t offset = 0;
  while (true) {
    auto n = platform::pread_full(fd.get(), buf, sizeof buf, offset, path);
    // Leaves before add_text, so a file that fails partway adds nothing.
    if (!n.ok()) return out;
    text.append(buf, *n);
    offset += *n;
    // A short read marks the end. A file of exactly 65536 bytes takes a second read, which returns
    // 0.
    if (*n < sizeof buf) break;
  }
  add_text(text);
  return out;
}

std::pair<Settings, Loaded> Settings::for_drive(const std::string& drive_root) const {
  Settings copy = *this;
  Loaded loaded = copy.load_private(platform::join(drive_root, ".env"));
  return {std::move(copy), std::move(loaded)};
}

}  // namespace pelk::env
