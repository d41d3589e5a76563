// smb_codec_probe: reads one command a line on standard input and answers each on standard
// output, so that a peer check in Python runs its whole table through one process.
#include "smb/protocol/testing/codec_probe.h"

#include <iostream>
#include <sstream>

namespace pelk::smb::probe {

Fields::Fields(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    const size_t eq = w.find('=');
    if (eq != std::string::npos) values_[w.substr(0, eq)] = w.substr(eq + 1);
  }
}

uint64_t Fields::number(std::string_view name, uint64_t fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : std::stoull(it->second, nullptr, 0);
}

Bytes Fields::bytes(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? Bytes{} : unhex(it->second);
}

std::string Fields::text(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second;
}

std::string hex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

Bytes unhex(std::string_view text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

Answer& Answer::number(std::string_view name, uint64_t v) {
  if (!line_.empty()) line_ += ' ';
  line_ += std::string(name) + "=" + std::to_string(v);
  return *this;
}

Answer& Answer::bytes(std::string_view name, std::span<const uint8_t> b) {
  if (!line_.empty()) line_ += ' ';
  line_ += std::string(name) + "=" + hex(b);
  return *this;
}

Answer& Answer::text(std::string_view name, std::string_view t) {
  return bytes(name, std::span(reinterpret_cast<const uint8_t*>(t.data()), t.size()));
}

Answer& Answer::word(std::string_view name, std::string_view w) {
  if (!line_.empty()) line_ += ' ';
  line_ += std::string(name) + "=" + std::string(w);
  return *this;
}

std::map<std::string, ProbeCommand>& commands() {
  static std::map<std::string, ProbeCommand> table;
  return table;
}

}  // namespace pelk::smb::probe

int main() {
  using namespace pelk::smb::probe;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    auto it = commands().find(name);
    std::cout << (it == commands().end() ? "error: unknown command " + name : it->second(words)) << std::endl;
  }
  return 0;
}
