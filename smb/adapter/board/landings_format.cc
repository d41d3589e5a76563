/*
 * Appends a board row to the caller's string as text, putting the share, name and detail through
 * one cleaning step so that none of them can split the line.
 */
#include "smb/adapter/board/landings_format.h"

#include "daemon/service/write/stage_files/plain_text.h"
#include "platform/unicode.h"

namespace pelk::smb::adapter {

std::string landings_field(std::string_view text) {
  // Malformed bytes are replaced before control characters are, so "a\tb" comes out as "a b".
  return service::stage_files::controls_as_spaces(platform::lossy_utf8(text));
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
