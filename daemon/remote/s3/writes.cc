// Writes: single PUTs (optionally conditional and paced), content-addressed payload uploads,
// multipart uploads and deletes.
#include <blake3.h>

#include "daemon/remote/s3/r2.h"
#include "daemon/remote/s3/text.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/log.h"

namespace pelk::s3 {

namespace {

std::string text_of(const Bytes& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

// The answer of create and complete: text of at most 65,536 bytes.
Result<std::string, R2Error> answer_text(const HttpExchange& answer) {
  // Failures of the transfer and the cap are checked before the text, so that a cut-off answer is
  // never taken for a whole one. Both callers set body_cap to the 65,536 bytes the second message
  // names.
  if (answer.body_failure) return Err(R2Error::http(*answer.body_failure));
  if (answer.over_cap) return Err(R2Error::http("the answer is longer than 65536 bytes"));
  if (!valid_utf8(answer.body)) return Err(R2Error::http("the answer is not UTF-8 text"));
  return text_of(answer.body);
}

// Makes a tag fit for the text of an XML element. Quotes, which ETags usually carry, need no
// escape there. Going through the input once keeps the ampersands it writes from being escaped
// again.
std::string escape_etag(std::string_view tag) {
  std::string out;
  for (char c : tag) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// Has no retry loop of its own: put_payload and put_object wrap it in retrying. The clock
// therefore starts afresh on each run, and the returned time covers just the run that succeeded,
// without earlier failures or the pauses between them.
Result<Timed, R2Error> R2::put_with(std::string_view key, std::span<const uint8_t> body, Millis send_limit,
                                    const std::optional<Condition>& condition, Pacer* pacer) const {
  Call c;
  c.method = "PUT";
  c.path = object_path(key);
  c.label = "put";
  c.key = std::string(key);
  c.expected = {200};
  c.body = body;
  c.pacer = pacer;
  c.limits.send_body = send_limit;
  if (condition) c.extra_headers.emplace_back(condition->name, condition->value);
  c.body_cap = 0;  // the answer to a PUT is dropped unread
  const int64_t start = platform::monotonic_nanos();
  PELK_TRY(call(c));
  Timed timed;
  timed.bytes = body.size();
  timed.total = std::chrono::nanoseconds(platform::monotonic_nanos() - start);
  return timed;
}

// The key is the prefix, a slash and the payload's BLAKE3 digest as 64 hex digits. Equal payloads
// get equal keys, so a repeated upload, such as a retry after a lost answer, writes the same bytes
// to the same place.
Result<std::pair<std::string, Timed>, R2Error> R2::put_payload(std::span<const uint8_t> payload,
                                                               Pacer* pacer) const {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, payload.data(), payload.size());
  uint8_t digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);
  const std::string key = prefix_ + "/" + sigv4::hex(digest);
  PELK_ASSIGN(Timed timed, retrying("put", key, [&]() -> Result<Timed, R2Error> {
                // Each attempt gets 300,000 ms, five minutes, to send the body, whatever its size.
                return put_with(key, payload, Millis(300'000), std::nullopt, pacer);
              }));
  return std::make_pair(key, timed);
}

Result<void, R2Error> R2::delete_object(std::string_view key) const {
  return retrying("delete", key, [&]() -> Result<void, R2Error> {
    Call c;
    c.method = "DELETE";
    c.path = object_path(key);
    c.label = "delete";
    c.key = std::string(key);
    // 404 counts as success: the object is gone either way, for instance when an earlier attempt
    // deleted it and its answer was lost.
    c.expected = {204, 404};
    c.body_cap = 0;
    PELK_TRY(call(c));
    return {};
  });
}

namespace {

// A multipart request of method on the object's path with a signed query.
Call multipart_call(const R2& client, const std::string& key, std::string method, std::string query,
                    std::string_view label) {
  Call c;
  c.method = std::move(method);
  c.path = client.object_path(key);
  c.query = std::move(query);
  c.label = label;
  c.key = key;
  return c;
}

}  // namespace

// Creates the upload, sends the parts in order, then completes it; if a part or the completion
// fails, it aborts the upload and returns that first error. Each step gets its client from run, so
// no client is kept between steps, and the upload id and the collected ETags carry the state. A
// failed create returns at once, as there is no id to abort yet.
Result<void, R2Error> put_multipart(std::string_view key, std::span<const uint8_t> body, const Runner& run) {
  const std::string k(key);

  std::string upload_id;
  PELK_TRY(run([&](const R2& client) -> Result<void, R2Error> {
    return retrying("create multipart", k, [&]() -> Result<void, R2Error> {
      // The equals sign stays although the value is empty, because a signed canonical query needs
      // it.
      Call c = multipart_call(client, k, "POST", "uploads=", "create multipart");
      c.expected = {200};
      c.body_cap = 65'536;
      PELK_ASSIGN(HttpExchange answer, client.call(c));
      PELK_ASSIGN(std::string text, answer_text(answer));
      auto id = element(text, "UploadId");
      // The id is XML text and is unescaped before use. A missing element and an empty one end in
      // the same error.
      std::string decoded = id ? unescape(*id) : std::string();
      if (decoded.empty()) return Err(R2Error::protocol("create multipart " + k + ": no UploadId"));
      upload_id = std::move(decoded);
      return {};
    });
  }));
  // Encoded once for all later queries; a slash in the id, for example, becomes %2F.
  const std::string id_query = sigv4::encode_query(upload_id);

  std::vector<std::string> etags;
  std::optional<R2Error> failure;
  // Part numbers start at 1, and the last part takes what is left: a body of two kPartSize plus
  // one byte gives parts 1, 2 and 3, the third a single byte long.
  for (uint64_t at = 0, number = 1; at < body.size(); at += kPartSize, ++number) {
    const auto part = body.subspan(at, std::min<uint64_t>(kPartSize, body.size() - at));
    std::string etag;
    auto sent = run([&](const R2& client) -> Result<void, R2Error> {
      return retrying("put part", k, [&]() -> Result<void, R2Error> {
        Call c = multipart_call(client, k, "PUT",
                                "partNumber=" + std::to_string(number) + "&uploadId=" + id_query, "put part");
        c.expected = {200};
        c.body = part;
        c.limits.send_body = send_limit_for(part.size());
        c.body_cap = 0;
        PELK_ASSIGN(HttpExchange answer, client.call(c));
        const std::string* tag = answer.head.find("etag");
        // Completion must quote the tag of each part, so a part without a usable one counts as
        // failed even though the store answered 200.
        if (tag == nullptr || !printable_ascii(*tag)) {
          return Err(R2Error::protocol("put part " + std::to_string(number) + " of " + k + ": no ETag"));
        }
        etag = *tag;
        return {};
      });
    });
    // Leaves the loop rather than the function, so that the abort below still runs.
    if (!sent.ok()) {
      failure = std::move(sent).error();
      break;
    }
    etags.push_back(std::move(etag));
  }

  if (!failure) {
    std::string doc = "<CompleteMultipartUpload>";
    // etags holds one entry for each part sent, in order, so index i belongs to part i + 1.
    for (size_t i = 0; i < etags.size(); ++i) {
      doc += "<Part><PartNumber>" + std::to_string(i + 1) + "</PartNumber><ETag>" + escape_etag(etags[i]) +
             "</ETag></Part>";
    }
    doc += "</CompleteMultipartUpload>";
    auto completed = run([&](const R2& client) -> Result<void, R2Error> {
      return retrying("complete multipart", k, [&]() -> Result<void, R2Error> {
        Call c = multipart_call(client, k, "POST", "uploadId=" + id_query, "complete multipart");
        c.expected = {200};
        // doc lives outside the lambdas, so each retry sends the same bytes.
        c.body = platform::as_bytes(doc);
        c.body_cap = 65'536;
        PELK_ASSIGN(HttpExchange answer, client.call(c));
        PELK_ASSIGN(std::string text, answer_text(answer));
        // A completion can fail inside a 200 answer: only the result document counts. Some stores
        // name that document ...Response rather than ...Result.
        if (text.find("<CompleteMultipartUploadResult") == std::string::npos &&
            text.find("<CompleteMultipartUploadResponse") == std::string::npos) {
          return Err(R2Error::protocol("complete multipart " + k + ": " + client.redact(text)));
        }
        return {};
      });
    });
    if (completed.ok()) return {};
    failure = std::move(completed).error();
  }

  // Tried once per run, without retrying; 404 means the upload no longer exists, which is as good
  // as aborted.
  auto aborted = run([&](const R2& client) -> Result<void, R2Error> {
    Call c = multipart_call(client, k, "DELETE", "uploadId=" + id_query, "abort multipart");
    c.expected = {204, 404};
    c.body_cap = 0;
    PELK_TRY(client.call(c));
    return {};
  });
  // A failed abort is only logged, so that it does not hide the error that caused it.
  if (!aborted.ok()) {
    log_line("pelkos-r2: could not abort the failed multipart upload of " + k + ": " + aborted.error().text() +
             "; its parts stay billable until R2 expires them");
  }
  // failure is set on both ways here: by a failed part or by a failed completion.
  return Err(std::move(*failure));
}

// A body of exactly kMultipartAbove bytes still goes out as a single PUT; one byte more is sent in
// parts.
Result<void, R2Error> put_object(std::string_view key, std::span<const uint8_t> body, const Runner& run) {
  if (body.size() > kMultipartAbove) return put_multipart(key, body, run);
  return run([&](const R2& client) -> Result<void, R2Error> {
    return retrying("put", key, [&]() -> Result<void, R2Error> {
      PELK_TRY(client.put_with(key, body, send_limit_for(body.size()), std::nullopt, nullptr));
      return {};
    });
  });
}

}  // namespace pelk::s3
