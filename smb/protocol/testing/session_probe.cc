// Probe commands of the session-level messages: parse-negotiate, parse-session-setup,
// parse-tree-connect (a body in hex to its fields), write-negotiate, write-session-setup,
// write-tree-connect (fields to a body in hex), write-error and write-four-byte.
#include <algorithm>

#include "smb/protocol/messages/negotiate.h"
#include "smb/protocol/messages/session_setup.h"
#include "smb/protocol/messages/small_bodies.h"
#include "smb/protocol/messages/tree_connect.h"
#include "smb/protocol/testing/codec_probe.h"

namespace pelk::smb::probe {
namespace {

// With no words the body is empty text, which avoids indexing an empty vector; words after the
// first are ignored.
std::string body_arg(const std::vector<std::string>& words) { return words.empty() ? "" : words[0]; }

// Fits bytes to a fixed-size field: three bytes for N = 16 are followed by 13 zeros, and bytes
// past N are dropped.
template <size_t N>
std::array<uint8_t, N> fixed(const Bytes& b) {
  std::array<uint8_t, N> out{};
  std::copy_n(b.begin(), std::min(b.size(), N), out.begin());
  return out;
}

std::string parse_negotiate(const std::vector<std::string>& words) {
  // The result must be checked before any field is read through it, since a refused body has no
  // request behind it. The other parse commands follow the same order.
  auto q = NegotiateRequest::parse(unhex(body_arg(words)));
  if (!q.ok()) return "error: " + q.error().display();
  std::string dialects;
  // Dialects are joined in decimal, in the order parsed: 0x0202 and 0x0210 give "514,528". The
  // text is still empty at the first one, so no comma leads.
  for (uint16_t d : q->dialects) dialects += (dialects.empty() ? "" : ",") + std::to_string(d);
  // dialect_count is the request's own field, not the length of the list printed. The field shared
  // by the negotiate context offset and the client start time is printed as client_start_time
  // whichever it holds. An empty list is shown as "-", so the word always has a value.
  return Answer()
      .number("structure_size", q->structure_size)
      .number("dialect_count", q->dialect_count)
      .number("security_mode", q->security_mode)
      .number("capabilities", q->capabilities)
      .bytes("client_guid", q->client_guid)
      .number("client_start_time", q->negotiate_context_offset_or_client_start_time)
      .word("dialects", dialects.empty() ? "-" : dialects)
      .line();
}

std::string parse_session_setup(const std::vector<std::string>& words) {
  auto q = SessionSetupRequest::parse(unhex(body_arg(words)));
  if (!q.ok()) return "error: " + q.error().display();
  // The security buffer's offset and length are printed as the request's fields, next to the bytes
  // parsed, so that a test can compare them.
  return Answer()
      .number("structure_size", q->structure_size)
      .number("flags", q->flags)
      .number("security_mode", q->security_mode)
      .number("capabilities", q->capabilities)
      .number("channel", q->channel)
      .number("security_buffer_offset", q->security_buffer_offset)
      .number("security_buffer_length", q->security_buffer_length)
      .number("previous_session_id", q->previous_session_id)
      .bytes("security_buffer", q->security_buffer)
      .line();
}

std::string parse_tree_connect(const std::vector<std::string>& words) {
  auto q = TreeConnectRequest::parse(unhex(body_arg(words)));
  if (!q.ok()) return "error: " + q.error().display();
  // A path that path_str cannot give is printed as "-", so the answer still succeeds and carries
  // the offset and length.
  return Answer()
      .number("structure_size", q->structure_size)
      .number("flags", q->flags)
      .number("path_offset", q->path_offset)
      .number("path_length", q->path_length)
      .text("path", q->path_str().value_or("-"))
      .line();
}

std::string write_negotiate(const std::vector<std::string>& words) {
  const Fields f(words);
  NegotiateAnswer a;
  a.dialect = static_cast<uint16_t>(f.number("dialect"));
  // The GUID is fitted to 16 bytes and the salt below to 32, zero-filled at the end when short;
  // the token keeps whatever length it was given.
  a.server_guid = fixed<16>(f.bytes("server_guid"));
  a.max_read = static_cast<uint32_t>(f.number("max_read"));
  a.max_write = static_cast<uint32_t>(f.number("max_write"));
  a.system_time = f.number("system_time");
  a.server_start_time = f.number("server_start_time");
  a.token = f.bytes("token");
  a.salt = fixed<32>(f.bytes("salt"));
  Bytes out;
  // Encoding may fail after bytes were appended, so the buffer is used only when the result is ok.
  auto wrote = write_negotiate_answer(a, out);
  return wrote.ok() ? hex(out) : "error: " + wrote.error().display();
}

std::string write_session_setup(const std::vector<std::string>& words) {
  const Fields f(words);
  Bytes out;
  // The temporary response lives until the end of this statement, so it and its token outlast
  // write_to. session_flags keeps its low 16 bits.
  auto wrote = SessionSetupResponse{static_cast<uint16_t>(f.number("session_flags")), f.bytes("token")}.write_to(out);
  return wrote.ok() ? hex(out) : "error: " + wrote.error().display();
}

std::string write_tree_connect(const std::vector<std::string>& words) {
  const Fields f(words);
  TreeConnectResponse r;
  // Only the low 8 bits are kept: 257 becomes 1. Fields of the response not set here keep their
  // defaults.
  r.share_type = static_cast<uint8_t>(f.number("share_type"));
  r.maximal_access = static_cast<uint32_t>(f.number("maximal_access"));
  Bytes out;
  auto wrote = r.write_to(out);
  return wrote.ok() ? hex(out) : "error: " + wrote.error().display();
}

// Takes no fields: the words are ignored and a default-constructed response is encoded, so the
// output does not depend on the input.
std::string write_error(const std::vector<std::string>&) {
  Bytes out;
  auto wrote = ErrorResponse{}.write_to(out);
  return wrote.ok() ? hex(out) : "error: " + wrote.error().display();
}

std::string write_four_byte(const std::vector<std::string>&) {
  Bytes out;
  auto wrote = FourByteResponse{}.write_to(out);
  return wrote.ok() ? hex(out) : "error: " + wrote.error().display();
}

// Each object ties a command name to its function when it is constructed, during initialization of
// the namespace-scope objects, which within one source file follows the order written.
const Registration kWriteError("write-error", write_error);
const Registration kWriteFourByte("write-four-byte", write_four_byte);
const Registration kParseNegotiate("parse-negotiate", parse_negotiate);
const Registration kParseSessionSetup("parse-session-setup", parse_session_setup);
const Registration kParseTreeConnect("parse-tree-connect", parse_tree_connect);
const Registration kWriteNegotiate("write-negotiate", write_negotiate);
const Registration kWriteSessionSetup("write-session-setup", write_session_setup);
const Registration kWriteTreeConnect("write-tree-connect", write_tree_connect);

}  // namespace
}  // namespace pelk::smb::probe
