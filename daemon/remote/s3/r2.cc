/*
 * Turns settings into a client of the object store, signs and sends its requests, and judges what
 * comes back. An operation describes its request in a Call; call signs it, sends it through the
 * HTTP agent and passes the exchange to expect, which separates accepted answers from errors.
 * Along the way both mark the store as heard on a clock that copies of the client share. Text
 * taken from a refused answer goes through redact before it enters an error. The helpers at the
 * end log a failed attempt, pause before the next and size the send limit.
 */
#include "daemon/remote/s3/r2.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "daemon/remote/s3/retry_pause.h"
#include "daemon/remote/s3/text.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/loopback.h"
#include "platform/text.h"

namespace pelk::s3 {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim_space(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

using platform::quoted;

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void replace_all(std::string& text, std::string_view needle, std::string_view with) {
  // An empty needle is found at every position, so the loop would never end.
  if (needle.empty()) return;
  size_t at = 0;
  while ((at = text.find(needle, at)) != std::string::npos) {
    text.replace(at, needle.size(), with);
    // Resumes after the inserted text, so a replacement that contains the needle is not replaced
    // again.
    at += with.size();
  }
}

constexpr std::string_view kRedacted = "[redacted]";

// An answer that says it is an HTML page came from something other than the store (a captive
// portal or a proxy). An answer that is empty by its status or its declared length carries no
// page, whatever its content type says: some stores label their empty answers text/html.
bool is_html_page(const HttpHead& head) {
  const std::string* type = head.find("content-type");
  if (type == nullptr || !printable_ascii(*type)) return false;
  std::string_view t = *type;
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  // Only the first nine characters count, so "Text/HTML; charset=utf-8" matches too.
  if (lower_ascii(t.substr(0, 9)) != "text/html") return false;
  if (head.status == 204 || head.status == 304) return false;  // answers that never carry a body
  const std::string* length = head.find("content-length");
  // With no declared length the answer is taken to carry a page.
  return length == nullptr || trim_space(*length) != "0";
}

}  // namespace

// The clock passed in reaches only the agent. The liveness times come from
// platform::monotonic_nanos, so a substitute clock does not move silent_for.
R2::R2(std::string endpoint, std::string bucket, std::string access_key_id, std::string secret_access_key,
       platform::NanosClock clock)
    : endpoint_(std::move(endpoint)),
      bucket_(std::move(bucket)),
      creds_(sigv4::Creds::permanent(std::move(access_key_id), std::move(secret_access_key))),
      agent_(std::make_shared<HttpAgent>(AgentSettings{.clock = std::move(clock)})),
      heard_(std::make_shared<Heard>()) {
  // Only the variable's presence matters: even the value "0" selects 30 s.
  block_bound_ = std::getenv("PELKOS_NO_BLOCK_BOUND") != nullptr ? Millis(30'000) : Millis(4'000);
  // Silence is counted from construction, so a client that has heard nothing yet does not report
  // the clock's whole age.
  heard_->at = platform::monotonic_nanos();
}

Result<R2, R2Error> R2::from_env() {
  return from_settings([](std::string_view name) -> std::optional<std::string> {
    // A string_view need not end in a NUL, which getenv requires, hence the copy.
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  });
}

Result<R2, R2Error> R2::from_settings(const Lookup& setting) {
  // A value that is not UTF-8 counts as unset, as if the variable were missing.
  auto get = [&](std::string_view name) -> std::optional<std::string> {
    auto v = setting(name);
    if (v && !valid_utf8(*v)) return std::nullopt;
    return v;
  };
  std::string endpoint;
  // The fixture takes precedence: when it is set, the account id and host suffix are not read at
  // all.
  if (auto fixture = get("PELKOS_R2_ENDPOINT")) {
    if (!is_loopback(*fixture)) {
      return Err(R2Error::config("PELKOS_R2_ENDPOINT is a test fixture and must be a loopback address, not " +
                                 quoted(*fixture)));
    }
    endpoint = *fixture;
  } else {
    auto account = get("PELKOS_R2_ACCOUNT_ID");
    if (!account) return Err(R2Error::config("PELKOS_R2_ACCOUNT_ID is unset"));
    // The provider's domain is a setting of its own: no built-in host stands behind account ids.
    auto suffix = get("PELKOS_R2_HOST_SUFFIX");
    std::string_view domain = suffix ? std::string_view(*suffix) : std::string_view();
    while (domain.starts_with('.')) domain.remove_prefix(1);
    domain = trim_space(domain);
    if (domain.empty()) {
      return Err(R2Error::config(
          "PELKOS_R2_HOST_SUFFIX is unset, so no endpoint can be formed from PELKOS_R2_ACCOUNT_ID; set it to "
          "the object store's host domain"));
    }
    // Account "abc" gives "abc.objects" whether the suffix is "objects" or ".objects", as leading
    // dots were dropped above.
    endpoint = *account + "." + std::string(domain);
  }
  std::string values[3];
  const char* names[3] = {"PELKOS_R2_BUCKET", "PELKOS_R2_ACCESS_KEY_ID", "PELKOS_R2_SECRET_ACCESS_KEY"};
  for (int i = 0; i < 3; ++i) {
    auto v = get(names[i]);
    if (!v) return Err(R2Error::config(std::string(names[i]) + " is unset"));
    values[i] = std::move(*v);
  }
  R2 client(std::move(endpoint), std::move(values[0]), std::move(values[1]), std::move(values[2]));
  // A blank token is treated as none, because call sends the token header whenever a token is set.
  if (auto token = get("PELKOS_R2_SESSION_TOKEN"); token && !trim_space(*token).empty()) {
    client.set_session_token(std::move(*token));
  }
  return client;
}

bool R2::is_loopback(std::string_view endpoint) { return platform::is_loopback_address(endpoint); }

// Works on its own copy, so the caller's client keeps its prefix. "/a/b/" becomes "a/b", and a
// prefix of slashes alone becomes empty.
R2 R2::with_prefix(R2 client, std::string_view prefix) {
  while (prefix.starts_with('/')) prefix.remove_prefix(1);
  while (prefix.ends_with('/')) prefix.remove_suffix(1);
  client.prefix_ = std::string(prefix);
  return client;
}

void R2::heard() const {
  const int64_t now = platform::monotonic_nanos();
  std::lock_guard<std::mutex> lock(heard_->mu);
  // The time was read before the lock was taken, so a thread with an older reading may get here
  // last; the maximum keeps the clock from moving back.
  heard_->at = std::max(heard_->at, now);
}

std::chrono::nanoseconds R2::silent_for() const {
  int64_t at = 0;
  {
    std::lock_guard<std::mutex> lock(heard_->mu);
    at = heard_->at;
  }
  return std::chrono::nanoseconds(std::max<int64_t>(0, platform::monotonic_nanos() - at));
}

void R2::carry_heard_from(const R2& other) {
  // Copies of one client share the same clock, and locking its mutex twice on one thread is
  // undefined.
  if (other.heard_ == heard_) return;
  std::unique_lock<std::mutex> source(other.heard_->mu);
  std::unique_lock<std::mutex> mine(heard_->mu);
  // Takes over the other's time even if it is earlier, so the silence continues as the other
  // client saw it.
  heard_->at = other.heard_->at;
}

bool R2::is_permanent_cloud_key() const {
  if (is_loopback(endpoint_)) return false;
  return !creds_.session_token || trim_space(*creds_.session_token).empty();
}

std::string R2::scheme() const { return is_loopback(endpoint_) ? "http" : "https"; }

// The key goes in unencoded because call encodes the whole path once; encoding it here as well
// would turn each "%" into "%25".
std::string R2::object_path(std::string_view key) const {
  std::string p = "/" + bucket_ + "/";
  p.append(key);
  return p;
}

std::string R2::redact(std::string_view text) const {
  std::string out(text);
  // A refused signature's answer echoes what was signed, the token's line included.
  for (std::string_view tag : {"CanonicalRequest", "CanonicalRequestBytes", "StringToSign", "StringToSignBytes"}) {
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    size_t at = 0;
    while ((at = out.find(open, at)) != std::string::npos) {
      const size_t from = at + open.size();
      const size_t to = out.find(close, from);
      // If the closing tag is missing, everything to the end is replaced, since there is no
      // telling where the signed text stops.
      out.replace(from, (to == std::string::npos ? out.size() : to) - from, kRedacted);
      at = from + kRedacted.size();
    }
  }
  std::vector<std::string> secrets;
  if (!creds_.secret_access_key.empty()) secrets.push_back(creds_.secret_access_key);
  if (creds_.session_token && !trim_space(*creds_.session_token).empty()) {
    secrets.push_back(*creds_.session_token);
    // The token may also be echoed in its query-encoded form, which a search for the raw text
    // would miss.
    secrets.push_back(sigv4::encode_query(*creds_.session_token));
  }
  for (const auto& s : secrets) replace_all(out, s, kRedacted);
  return out;
}

Result<HttpExchange, R2Error> R2::expect(HttpExchange outcome, std::string_view label, std::string_view key,
                                         std::span<const uint16_t> expected) const {
  // A failed send returns before heard, so it does not shorten the measured silence.
  if (outcome.failure) return Err(R2Error::http(*outcome.failure));
  heard();
  const uint16_t status = outcome.head.status;
  // Checked before the status, because a captive portal often answers 200 and its page would
  // otherwise be accepted as the object.
  if (is_html_page(outcome.head)) {
    std::string m(label);
    m.append(" ").append(key).append(": HTTP ").append(std::to_string(status));
    m.append(" came back as an HTML page, not from the backend (captive portal or proxy?)");
    return Err(R2Error::http(std::move(m)));
  }
  // An expected status passes even when the body failed or overran its cap, so callers have to
  // look at those fields themselves.
  if (std::find(expected.begin(), expected.end(), status) != expected.end()) return outcome;
  std::string excerpt;
  // An unreadable body only changes the excerpt; the error still carries the status, on which the
  // retry decision and probe_signed's 404 check rest.
  if (outcome.body_failure) {
    excerpt = "<body unreadable: " + *outcome.body_failure + ">";
  } else if (outcome.over_cap || outcome.body.size() > 8192) {
    excerpt = "<body unreadable: longer than 8192 bytes>";
  } else {
    std::string_view text(reinterpret_cast<const char*>(outcome.body.data()), outcome.body.size());
    excerpt = valid_utf8(text) ? redact(text) : "<body unreadable: not UTF-8 text>";
  }
  return Err(R2Error::status_error(label, key, status, std::move(excerpt)));
}

Result<HttpExchange, R2Error> R2::call(const Call& c) const {
  const std::string payload_hash = sigv4::sha256_hex(c.body);
  // The same encoded path goes into the signature and the URL, as do the date and payload hash
  // into the signature and their headers. If the two differed, the store would compute another
  // signature and refuse the request.
  const std::string encoded = sigv4::encode_path(c.path);
  auto date = sigv4::timestamp(std::chrono::system_clock::now());
  if (!date) {
    return Err(R2Error::config("the system clock reads earlier than 1970, so no request can be signed"));
  }
  const std::string authorization = sigv4::authorization_with_query(
      creds_, c.method, encoded, c.query, endpoint_, payload_hash, *date,
      c.range ? std::optional<std::string_view>(*c.range) : std::nullopt);

  HttpRequest req;
  req.method = c.method;
  req.url = scheme() + "://" + endpoint_ + encoded;
  if (!c.query.empty()) req.url += "?" + c.query;
  req.host = endpoint_;
  req.headers.emplace_back("x-amz-content-sha256", payload_hash);
  req.headers.emplace_back("x-amz-date", *date);
  req.headers.emplace_back("authorization", authorization);
  if (creds_.session_token) req.headers.emplace_back("x-amz-security-token", *creds_.session_token);
  if (c.range) req.headers.emplace_back("range", *c.range);
  for (const auto& h : c.extra_headers) req.headers.push_back(h);
  req.body = c.body;
  req.limits = c.limits;

  // The request holds only a raw pointer to this reader, so it has to live until send returns.
  std::unique_ptr<Paced> paced;
  if (c.pacer != nullptr) {
    paced = c.pacer->body(c.body);
    req.paced = paced.get();
  }

  // A BodyPlan can stop the exchange but cannot say why, so the reason is kept here until send
  // returns.
  std::optional<R2Error> head_error;
  HttpHooks hooks;
  // Marks each chunk as it is reported, so that a long transfer does not look like silence until
  // it ends.
  hooks.on_chunk = [this](size_t) { heard(); };
  hooks.on_head = [&](const HttpHead& head) -> BodyPlan {
    if (is_html_page(head)) return BodyPlan{true, 0};
    if (std::find(c.expected.begin(), c.expected.end(), head.status) == c.expected.end()) {
      return BodyPlan{false, 8193};  // one byte past the excerpt's limit tells a longer body apart
    }
    if (c.check_head) {
      head_error = c.check_head(head);
      if (head_error) return BodyPlan{true, 0};
    }
    return BodyPlan{false, c.body_cap, c.body_reserve};
  };
  HttpExchange outcome = agent_->send(req, hooks);
  paced.reset();  // the body has gone (or never will): let the pacer forget it
  // The judgement comes first, so a transport failure or an HTML page is reported ahead of a head
  // error; the head error then rejects an answer whose status was accepted.
  PELK_ASSIGN(HttpExchange judged, expect(std::move(outcome), c.label, c.key, c.expected));
  if (head_error) return Err(std::move(*head_error));
  return judged;
}

void log_retry(std::string_view label, std::string_view key, int attempt, const R2Error& e) {
  std::string line = "pelkos-r2: ";
  line.append(label).append(" ").append(key).append(" failed on attempt ").append(std::to_string(attempt));
  line.append("/3, retrying: ").append(e.text());
  log_line(line);
}

namespace {
// Kept per thread, so a replaced pause affects only retries on the thread that set it.
thread_local RetryPause RETRY_PAUSE;
}  // namespace

void set_retry_pause(RetryPause pause) { RETRY_PAUSE = std::move(pause); }

void sleep_before_retry(int attempt) {
  const std::chrono::seconds pause(1LL << attempt);
  // A replacement receives the duration and runs instead of the sleep.
  if (RETRY_PAUSE) return RETRY_PAUSE(pause);
  std::this_thread::sleep_for(pause);
}

Millis send_limit_for(uint64_t length) {
  // The division drops fractions: 249,999 bytes get 60 s, and a 33,554,432-byte part gets 60 + 134
  // = 194 s.
  return Millis((60 + static_cast<int64_t>(length / 250'000)) * 1000);
}

Runner plain_runner(const R2& client) {
  // The runner keeps a reference, so the client must outlive it.
  return [&client](const StoreRequest& request) { return request(client); };
}

}  // namespace pelk::s3
