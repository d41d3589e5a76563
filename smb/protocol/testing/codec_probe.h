// The probe's commands: each takes the words after its name on one line (fields as name=value,
// integers in decimal or 0x hex, bytes as hex) and answers one line, for the peer checks that
// compare our codecs with another implementation's.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "smb/protocol/reader.h"

namespace pelk::smb::probe {

// Fields of one line: "name=value" words.
class Fields {
 public:
  explicit Fields(const std::vector<std::string>& words);
  uint64_t number(std::string_view name, uint64_t fallback = 0) const;
  Bytes bytes(std::string_view name) const;
  std::string text(std::string_view name) const;
  bool has(std::string_view name) const { return values_.count(std::string(name)) != 0; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

std::string hex(std::span<const uint8_t> bytes);
Bytes unhex(std::string_view text);

// A line of answer fields, "name=value" joined by spaces.
class Answer {
 public:
  Answer& number(std::string_view name, uint64_t v);
  Answer& bytes(std::string_view name, std::span<const uint8_t> b);
  Answer& text(std::string_view name, std::string_view t);
  // The value as it stands (no spaces in it).
  Answer& word(std::string_view name, std::string_view w);
  const std::string& line() const { return line_; }

 private:
  std::string line_;
};

using ProbeCommand = std::function<std::string(const std::vector<std::string>& words)>;
// The commands by name; each family of codecs adds its own.
std::map<std::string, ProbeCommand>& commands();

struct Registration {
  Registration(std::string name, ProbeCommand c) { commands().emplace(std::move(name), std::move(c)); }
};

}  // namespace pelk::smb::probe
