// Whole-object reads, ranged reads and size probes.
#include <limits>

#include "daemon/remote/s3/r2.h"
#include "daemon/remote/s3/text.h"

namespace pelk::s3 {

namespace {

// A missing tag and one with unprintable bytes both come back as an empty string, so a bad tag
// does not fail the read.
std::string etag_of(const HttpHead& head) {
  const std::string* tag = head.find("etag");
  if (tag == nullptr || !printable_ascii(*tag)) return "";
  return *tag;
}

// The body of an expected answer, at most largest bytes (the exchange kept one byte more).
Result<Bytes, R2Error> read_at_most(std::string_view key, HttpExchange& answer, uint64_t largest) {
  // Checked before the size: a body cut off by a broken connection may be under the limit and
  // would otherwise pass as complete.
  if (answer.body_failure) return Err(R2Error::http(*answer.body_failure));
  if (answer.over_cap || answer.body.size() > largest) {
    std::string m = "get ";
    m.append(key).append(": body larger than the ").append(std::to_string(largest)).append(" bytes expected");
    return Err(R2Error::protocol(std::move(m)));
  }
  return std::move(answer.body);
}

// Stays at the maximum instead of wrapping to 0, which would turn an unlimited read into a cap of
// nothing.
uint64_t plus_one(uint64_t v) { return v == std::numeric_limits<uint64_t>::max() ? v : v + 1; }

}  // namespace

Result<Object, R2Error> R2::get(std::string_view key, uint64_t largest) const {
  // The whole call is built anew inside the lambda, so each attempt starts with a fresh request.
  return retrying("get", key, [&]() -> Result<Object, R2Error> {
    Call c;
    c.method = "GET";
    c.path = object_path(key);
    c.label = "get";
    c.key = std::string(key);
    c.expected = {200};
    c.limits.response_body = Millis(1'800'000);
    // The extra byte makes an oversized body visible: with a limit of 99,999 the exchange may keep
    // 100,000, and read_at_most then refuses it instead of returning a cut body.
    c.body_cap = plus_one(largest);
    // Refuses by the declared length as soon as the head is in. An answer that declares none
    // passes here and is measured by read_at_most.
    c.check_head = [&](const HttpHead& head) -> std::optional<R2Error> {
      const auto length = declared_length(head.find("content-length"));
      if (length && *length > largest) {
        std::string m = "get ";
        m.append(key).append(": ").append(std::to_string(*length)).append(" bytes, more than the ");
        m.append(std::to_string(largest)).append(" expected");
        return R2Error::protocol(std::move(m));
      }
      return std::nullopt;
    };
    PELK_ASSIGN(HttpExchange answer, call(c));
    std::string etag = etag_of(answer.head);
    PELK_ASSIGN(Bytes bytes, read_at_most(key, answer, largest));
    return Object{std::move(bytes), std::move(etag)};
  });
}

Result<Ranged, R2Error> R2::get_range_once(std::string_view key, uint64_t offset, uint32_t length) const {
  // Zero is tested first because length - 1 would wrap. The second test keeps offset + length - 1
  // within 64 bits, so the very last offset is still valid with length 1.
  if (length == 0 || offset > std::numeric_limits<uint64_t>::max() - (length - 1)) {
    return Err(R2Error::bad_range(key, offset, length));
  }
  const uint64_t last = offset + (length - 1);
  Call c;
  c.method = "GET";
  c.path = object_path(key);
  c.range = "bytes=" + std::to_string(offset) + "-" + std::to_string(last);
  c.label = "get";
  c.key = std::string(key);
  // A 200 would mean that the range was ignored and the whole object is coming, so it is not
  // accepted.
  c.expected = {206};
  c.limits.response_head = block_bound_;
  c.body_cap = plus_one(length);
  c.body_reserve = length;  // the length asked for, never more: the answer's own claims are not trusted

  // Clears the times of earlier calls, so those read below belong to this one.
  reset_phase_times();
  Timed timed;
  auto answer = call(c);
  // The head (or the failure) is back: what the connection took is known now.
  const PhaseTimes& phases = phase_times();
  timed.resolve_time = phases.last_resolve;
  timed.connect_time = phases.last_connect;
  if (!answer.ok()) return std::move(answer).failure();
  timed.ttfb = answer->ttfb;
  PELK_ASSIGN(Bytes bytes, read_at_most(key, *answer, length));
  timed.total = answer->total;
  // Counts what arrived, which may be less than length; a short answer is left to the caller to
  // judge.
  timed.bytes = bytes.size();
  return Ranged{std::move(bytes), timed};
}

Result<Ranged, R2Error> R2::get_range(std::string_view key, uint64_t offset, uint32_t length) const {
  // Each attempt builds its own timings, so the result describes the successful one and leaves out
  // earlier failures and waits.
  return retrying("get", key, [&]() -> Result<Ranged, R2Error> { return get_range_once(key, offset, length); });
}

Result<std::optional<uint64_t>, R2Error> R2::head_len(std::string_view key) const {
  using Answer = std::optional<uint64_t>;
  return retrying("head", key, [&]() -> Result<Answer, R2Error> {
    Call c;
    c.method = "HEAD";
    c.path = object_path(key);
    c.label = "head";
    c.key = std::string(key);
    // Listing 404 as expected keeps it from becoming an error, so a missing object ends as an
    // empty optional.
    c.expected = {200, 404};
    PELK_ASSIGN(HttpExchange answer, call(c));
    if (answer.head.status == 404) return Answer();
    const auto length = declared_length(answer.head.find("content-length"));
    if (!length) return Err(R2Error::protocol("head " + std::string(key) + ": no content-length"));
    return Answer(*length);
  });
}

}  // namespace pelk::s3
