// The gateway's JSON replies. The selector byte picks the reply reader (low nibble, of eleven) and
// the status it answered with (high nibble, of ten); the rest is the reply's body. Every reader
// answers a value or an error sentence, never anything worse.
#include <cstdint>
#include <string>

#include "daemon/remote/gateway/compaction.h"
#include "daemon/remote/gateway/feed.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/gateway/json.h"
#include "daemon/remote/gateway/presence.h"
#include "daemon/remote/gateway/publish.h"
#include "testing/fuzz.h"

namespace pelk::gateway {
namespace {

constexpr uint16_t kStatuses[] = {200, 201, 202, 401, 404, 409, 410, 422, 500, 503};

template <class R>
void answered(const R& r) {
  pelk::fuzz::check(r.ok() || !r.error().text().empty(), "a reply was refused without a sentence");
}

// The field readers every reply reader is built from, on the keys the replies use.
void fields(const std::string& body) {
  for (std::string_view key : {"cursor", "seq", "file", "ranges", "packs", "heads", "more", "retry_after"}) {
    (void)value_at(body, key);
    (void)string_field(body, key);
    (void)u64_field(body, key);
    (void)string_array(body, key);
    (void)u64_array(body, key);
    (void)flag_field(body, key);
    if (auto objects = objects_in(body, key)) {
      for (const std::string& o : *objects) {
        pelk::fuzz::check(o.size() >= 2 && o.front() == '{' && o.back() == '}', "an object is not braced");
      }
    }
  }
  (void)trim_white(body);
  (void)parse_u64(body);
  (void)signed_out(body);
  (void)revoked(body);
  (void)retry_503(body);
  (void)retry_after(body);
  (void)reply_reason(body);
  answered(need(body, "error"));
}

}  // namespace
}  // namespace pelk::gateway

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::gateway;
  const auto [selector, rest] = pelk::fuzz::split(data, size);
  const uint16_t status = kStatuses[(selector >> 4) % std::size(kStatuses)];
  const std::string body(pelk::fuzz::text(rest.data(), rest.size()));
  constexpr std::string_view path = "v1/drives/d/reply";
  switch ((selector & 0x0f) % 11) {
    case 0: answered(heads_reply(status, path, body)); break;
    case 1: answered(changes_reply(status, path, body)); break;
    case 2: answered(walk_reply(status, path, body)); break;
    case 3: answered(feed_record(body, (selector & 0x10) != 0)); break;
    case 4: answered(presence_reply_full(status, path, body)); break;
    case 5: (void)remote_upload(body); break;
    case 6: answered(publish_reply(status, path, body)); break;
    case 7: answered(compaction_reply(status, path, body)); break;
    case 8: answered(references_reply(status, path, body)); break;
    case 9: answered(relocations_reply(status, path, body)); break;
    default: fields(body); break;
  }
  return 0;
}
