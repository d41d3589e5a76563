/*
 * Builds the presence request body, posts it and turns the reply into typed values.
 * presence_with_uploads ties the steps together: presence_body_with writes the body, the gateway
 * client posts it and presence_reply_full reads the answer. The parts of a reply are held to
 * different standards: an unreadable hold fails the whole reply, an unreadable upload is only
 * counted, and an incomplete ignored entry or feed position is left out.
 */
#include "daemon/remote/gateway/presence.h"

#include "daemon/remote/gateway/json.h"
#include "platform/crypto.h"

namespace pelk::gateway {
namespace {

R2Error has_no(std::string_view key, std::string_view text) {
  return R2Error::protocol("the gateway's reply has no " + std::string(key) + ": " + std::string(text));
}

// The text of the object that starts at `open` (a "{"), up to its matching "}".
std::optional<std::string_view> object_at(std::string_view text, size_t open) {
  size_t depth = 0;
  bool in_string = false, escaped = false;
  for (size_t p = open; p < text.size(); p++) {
    char c = text[p];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    // The character at open must be "{", so depth is 1 before a closing brace is met and the
    // decrement cannot pass below zero. Braces in strings are skipped above: {"s":"}","inc":2}
    // runs to its last brace.
    if (c == '"') in_string = true;
    else if (c == '{') depth++;
    else if (c == '}' && --depth == 0) return text.substr(open, p - open + 1);
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> hex_bytes(std::string_view hex) {
  // Two digits make one byte, so an odd length such as abc is refused rather than shortened.
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  for (char c : hex) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  platform::Bytes out;
  if (!platform::from_hex(hex, out) || out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::string presence_body_with(const std::vector<FileReport>& files,
                               const std::vector<UploadReport>& uploads) {
  std::string out = "{\"files\":[";
  for (size_t i = 0; i < files.size(); i++) {
    if (i) out += ",";
    out += "{\"file\":" + quote(files[i].file) + ",\"since\":" + std::to_string(files[i].since) + "}";
  }
  out += "]";
  // With no uploads the key is left out altogether, not sent as an empty array. In each upload
  // name_sealed needs no quote call, because hex digits have nothing to escape.
  if (!uploads.empty()) {
    out += ",\"uploads\":[";
    for (size_t i = 0; i < uploads.size(); i++) {
      const UploadReport& u = uploads[i];
      if (i) out += ",";
      out += "{\"file\":" + quote(u.file) + ",\"parent\":" + quote(u.parent) + ",\"name_sealed\":\"" +
             platform::to_hex(u.name_sealed) + "\",\"size\":" + std::to_string(u.size) +
             ",\"sent\":" + std::to_string(u.sent) + ",\"idle_ms\":" + std::to_string(u.idle_ms) +
             ",\"mtime\":" + std::to_string(u.mtime) + ",\"since\":" + std::to_string(u.since) + "}";
    }
    out += "]";
  }
  return out + "}";
}

std::optional<RemoteUpload> remote_upload(std::string_view e) {
  RemoteUpload u;
  auto size = u64_field(e, "size");
  auto sent = u64_field(e, "sent");
  auto file = string_field(e, "file");
  auto parent = string_field(e, "parent");
  auto name = string_field(e, "name_sealed");
  auto device = string_field(e, "device");
  auto idle = u64_field(e, "idle_ms");
  auto mtime = u64_field(e, "mtime");
  auto since = u64_field(e, "since");
  auto age = u64_field(e, "age_ms");
  auto state = string_field(e, "state");
  // These tests ask whether a value was read, not whether it is zero, so a sent of 0 is accepted.
  // Only device_name may be missing.
  if (!size || !sent || !file || !parent || !name || !device || !idle || !mtime || !since || !age ||
      !state) {
    return std::nullopt;
  }
  auto bytes = hex_bytes(*name);
  if (!bytes) return std::nullopt;
  u.size = *size;
  // A sent beyond size is cut down to it: 99 of 10 becomes 10.
  u.sent = std::min(*sent, *size);
  u.file = *file;
  u.parent = *parent;
  u.name_sealed = std::move(*bytes);
  u.device = *device;
  u.device_name = string_field(e, "device_name");
  u.idle_ms = *idle;
  u.mtime = *mtime;
  u.since = *since;
  u.age_ms = *age;
  u.live = *state == "live";
  return u;
}

Result<PresenceReply, R2Error> presence_reply_full(uint16_t status, std::string_view path,
                                                   const std::string& body) {
  if (status != 200) return Err(unexpected("POST", path, Reply{status, body}));
  auto holds = objects_in(body, "holds");
  if (!holds) return Err(R2Error::protocol("the presence reply has no holds array: " + body));
  PresenceReply out;
  for (const auto& h : *holds) {
    RemoteHold hold;
    auto file = string_field(h, "file");
    // Returning here also drops the holds already read, so a caller cannot take a partial list for
    // the full one. The error carries the text of the hold at fault.
    if (!file) return Err(has_no("file", h));
    auto device = string_field(h, "device");
    if (!device) return Err(has_no("device", h));
    auto since = u64_field(h, "since");
    if (!since) return Err(R2Error::protocol("a presence hold has no since: " + h));
    auto state = string_field(h, "state");
    if (!state) return Err(has_no("state", h));
    hold.file = *file;
    hold.device = *device;
    hold.since = *since;
    hold.live = *state == "live";
    hold.device_name = string_field(h, "device_name");
    hold.person = string_field(h, "person");
    hold.mine = flag_field(h, "mine");
    out.holds.push_back(std::move(hold));
  }
  if (auto uploads = objects_in(body, "uploads")) {
    // Engaging the optional before the loop keeps two cases apart: no readable uploads array
    // leaves nullopt, while an array that is empty or has no readable element gives an empty
    // vector.
    out.uploads.emplace();
    for (const auto& e : *uploads) {
      if (auto u = remote_upload(e)) out.uploads->push_back(std::move(*u));
      else out.unreadable_uploads++;
    }
  }
  if (auto ignored = objects_in(body, "uploads_ignored")) {
    for (const auto& e : *ignored) {
      auto file = string_field(e, "file");
      auto why = string_field(e, "why");
      if (file && why) out.ignored.emplace_back(*file, *why);
    }
  }
  // Lookups search all the text they are given, so the feed object is cut out first; otherwise an
  // inc or top elsewhere in the body could be taken. A feed that is no object, or lacks either
  // number, stays unset without failing the reply.
  if (auto at = value_at(body, "feed")) {
    size_t p = skip_white(body, *at);
    if (p < body.size() && body[p] == '{') {
      if (auto object = object_at(body, p)) {
        auto inc = u64_field(*object, "inc");
        auto top = u64_field(*object, "top");
        if (inc && top) out.feed = FeedPosition{*inc, *top};
      }
    }
  }
  return out;
}

Result<PresenceReply, R2Error> presence_with_uploads(const Gateway& gw, std::string_view drive,
                                                     const std::vector<FileReport>& files,
                                                     const std::vector<UploadReport>& uploads) {
  std::string path = "/v1/drives/" + std::string(drive) + "/presence";
  PELK_ASSIGN(Reply r, gw.post(path, presence_body_with(files, uploads)));
  return presence_reply_full(r.status, path, r.body);
}

}  // namespace pelk::gateway
