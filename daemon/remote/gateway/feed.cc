/*
 * Builds the feed requests of a drive and turns the gateway's replies into adopt values. The free
 * functions compose a path, send it through the Gateway and hand status and body to a matching
 * reader, which needs no connection and can be called by itself. Both page readers pass each array
 * element through feed_record, and the first bad record fails the page. DriveFeed wraps the two
 * page calls with a fixed page size and converts their errors for the pass.
 */
#include "daemon/remote/gateway/feed.h"

#include "daemon/remote/gateway/json.h"

namespace pelk::gateway {
namespace {

std::string drive_path(std::string_view drive, std::string_view rest) {
  return "/v1/drives/" + std::string(drive) + std::string(rest);
}

R2Error has_no(std::string_view key, std::string_view text) {
  return R2Error::protocol("the gateway's reply has no " + std::string(key) + ": " + std::string(text));
}

// Used for the numeric fields seq and version; the text fields of a record are reported through
// has_no or need, whose wording differs.
R2Error record_has_no(std::string_view key, std::string_view text) {
  return R2Error::protocol("a feed record has no " + std::string(key) + ": " + std::string(text));
}

Reply as_reply(uint16_t status, const std::string& body) { return Reply{status, body}; }

}  // namespace

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. A "/" is 0x2F and
// gives "%2F": high four bits 2, low four bits 15.
std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Where char is signed, a byte of 0x80 or more would be negative and c >> 4 would index before
    // kHex.
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Reads one element of a page. Kind, seq, file and version are required, and an unknown kind is an
// error rather than a skipped record.
Result<adopt::Change, R2Error> feed_record(std::string_view object, bool device_required) {
  adopt::Change c;
  auto kind = string_field(object, "kind");
  if (!kind) return Err(has_no("kind", object));
  if (*kind == "live") {
    c.tombstone = false;
  } else if (*kind == "tombstone") {
    c.tombstone = true;
  } else {
    return Err(R2Error::protocol("a feed record's kind is " + debug_quoted(*kind) + ": " +
                                 std::string(object)));
  }
  auto seq = u64_field(object, "seq");
  if (!seq) return Err(record_has_no("seq", object));
  c.seq = *seq;
  auto file = string_field(object, "file");
  if (!file) return Err(has_no("file", object));
  c.public_id = *file;
  auto version = u64_field(object, "version");
  if (!version) return Err(record_has_no("version", object));
  c.version = *version;
  // The manifest key may be absent, for a live record too; it is then left empty and not reported.
  c.manifest_key = string_field(object, "manifest_key");
  // Without device_required the device is not read at all, so it stays empty even if the record
  // has one.
  if (device_required) {
    PELK_ASSIGN(c.device, need(object, "device"));
  }
  c.first_seq = u64_field(object, "first_seq");
  return c;
}

Result<adopt::Heads, R2Error> heads_reply(uint16_t status, std::string_view path, const std::string& body) {
  if (status != 200) return Err(unexpected("GET", path, as_reply(status, body)));
  auto items = objects_in(body, "heads");
  if (!items) return Err(R2Error::protocol("the heads walk has no heads array: " + body));
  adopt::Heads out;
  for (const auto& item : *items) {
    PELK_ASSIGN(adopt::Change c, feed_record(item, false));
    out.heads.push_back(std::move(c));
  }
  auto as_of = string_field(body, "as_of");
  if (!as_of) return Err(has_no("as_of", body));
  out.as_of = *as_of;
  // No next means this was the last page; a caller walks on by passing next back as after.
  out.next = string_field(body, "next");
  return out;
}

Result<std::optional<adopt::Page>, R2Error> changes_reply(uint16_t status, std::string_view path,
                                                          const std::string& body) {
  // Tested before the body is read, so a 410 gives an empty optional whatever text comes with it.
  if (status == 410) return std::optional<adopt::Page>{};
  if (status != 200) return Err(unexpected("GET", path, as_reply(status, body)));
  auto items = objects_in(body, "changes");
  if (!items) return Err(R2Error::protocol("the change feed has no changes array: " + body));
  adopt::Page page;
  for (const auto& item : *items) {
    PELK_ASSIGN(adopt::Change c, feed_record(item, true));
    page.changes.push_back(std::move(c));
  }
  auto cursor = string_field(body, "cursor");
  if (!cursor) return Err(has_no("cursor", body));
  page.cursor = *cursor;
  // A missing flag does not fail the page, unlike a missing cursor.
  page.more = flag_field(body, "more");
  return std::optional<adopt::Page>(std::move(page));
}

// Status and result must agree: 200 with "recorded" gives nothing, 409 with "fenced" gives the
// gateway's incarnation, and other combinations are errors.
Result<std::optional<uint64_t>, R2Error> walk_reply(uint16_t status, std::string_view path,
                                                    const std::string& body) {
  auto result = string_field(body, "result");
  if (status == 200 && result == "recorded") return std::optional<uint64_t>{};
  if (status == 409 && result == "fenced") {
    auto inc = u64_field(body, "incarnation");
    if (!inc) return Err(R2Error::protocol("a fenced walk reply has no incarnation: " + body));
    return std::optional<uint64_t>(*inc);
  }
  // A success status without the recorded result must not pass as recorded. A 204 with an empty
  // body ends here, as does a 200 that says "fenced".
  if (status >= 200 && status <= 299) {
    return Err(R2Error::protocol("the gateway answered " + std::to_string(status) +
                                 " to a walk report without recording it: " + body));
  }
  return Err(unexpected("POST", path, as_reply(status, body)));
}

Result<adopt::Heads, R2Error> heads(const Gateway& gw, std::string_view drive,
                                    const std::optional<std::string>& after, uint64_t limit) {
  std::string path = drive_path(drive, "/heads?limit=" + std::to_string(limit));
  // Without after the parameter is left out, which asks for the first page.
  if (after) path += "&after=" + percent_encode(*after);
  PELK_ASSIGN(Reply r, gw.get(path));
  return heads_reply(r.status, path, r.body);
}

Result<std::optional<adopt::Page>, R2Error> changes(const Gateway& gw, std::string_view drive,
                                                    const std::optional<std::string>& cursor,
                                                    uint64_t limit) {
  std::string path = drive_path(drive, "/changes?limit=" + std::to_string(limit));
  if (cursor) path += "&cursor=" + percent_encode(*cursor);
  PELK_ASSIGN(Reply r, gw.get(path));
  return changes_reply(r.status, path, r.body);
}

Result<std::optional<uint64_t>, R2Error> report_walk(const Gateway& gw, std::string_view drive,
                                                     uint64_t incarnation) {
  std::string path = drive_path(drive, "/walked");
  PELK_ASSIGN(Reply r, gw.post(path, "{\"incarnation\":" + std::to_string(incarnation) + "}"));
  return walk_reply(r.status, path, r.body);
}

adopt::SourceError source_error(const R2Error& e) { return adopt::SourceError{fault_of(e), e.text()}; }

Result<std::optional<adopt::Page>, adopt::SourceError> DriveFeed::changes(
    const std::optional<std::string>& cursor) {
  // The namespace is spelled out because inside the class the plain name finds the member, which
  // takes other arguments.
  auto r = gateway::changes(gateway_, drive_, cursor, kFeedPage);
  if (!r.ok()) return Err(source_error(r.error()));
  return std::move(r).value();
}

Result<adopt::Heads, adopt::SourceError> DriveFeed::heads(const std::optional<std::string>& after) {
  auto r = gateway::heads(gateway_, drive_, after, kFeedPage);
  if (!r.ok()) return Err(source_error(r.error()));
  return std::move(r).value();
}

}  // namespace pelk::gateway
