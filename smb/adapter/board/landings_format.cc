#include "smb/adapter/board/landings_format.h"

#include "platform/unicode.h"

namespace pelk::smb::adapter {

std::string landings_field(std::string_view text) {
  const std::string utf8 = platform::lossy_utf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20 || byte == 0x7f) {
      out.push_back(' ');
    } else if (byte == 0xc2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9f) {
      // U+0080 to U+009F: 0xC2 followed by 0x80..0x9F (the input is well-formed here).
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}

void append_landings_line(std::string& out, const BoardKey& key, const BoardRow& row, uint64_t done) {
  out += landings_field(key.share);
  out += '\t';
  out += std::to_string(key.file);
  out += '\t';
  out += std::to_string(row.total);
  out += '\t';
  out += std::to_string(done);
  out += '\t';
  out += state_word(row.state);
  out += '\t';
  out += landings_field(row.name);
  out += '\t';
  out += landings_field(row.detail);
  out += '\n';
}

}  // namespace pelk::smb::adapter
