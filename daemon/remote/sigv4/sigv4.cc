/*
 * Builds the Authorization value of an AWS Signature Version 4 request, along with the timestamps,
 * percent-encoding and digests that go into it. authorization_with_query expects its path and
 * query already encoded and its date stamp in the form timestamp gives, because it cuts the date
 * out by position. The request must then be sent with the very values that were signed, or the
 * store computes another signature.
 */
#include "daemon/remote/sigv4/sigv4.h"

#include <cstdio>

#include "platform/crypto.h"

namespace pelk::sigv4 {

namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";
// Region, service and terminator enter both the scope and the signing key, and the two must agree.
constexpr std::string_view kRegion = "auto";
constexpr std::string_view kService = "s3";
constexpr std::string_view kTerminator = "aws4_request";

std::span<const uint8_t> bytes_of(std::string_view s) { return platform::as_bytes(s); }

// Civil date from days since 1970-01-01 (proleptic Gregorian), counting eras of 400 years that
// start on 1 March of year 0 so that the leap day falls at the end of each counted year.
void civil_from_days(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  // Moves day 0 from 1970-01-01 to 1 March of year 0. For 1970-01-01 this gives era 4, day 135080
  // of the era, year 369 of the era and day 306 of that year.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing by 365: one for each four years, except at centuries,
  // but again at the 400th year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and 153 is the length of five months from March on. Day 306
  // gives month 10, which is January, day 1; January and February belong to the next calendar
  // year, hence the 1 added below.
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

Creds Creds::permanent(std::string access_key_id, std::string secret_access_key) {
  return Creds{std::move(access_key_id), std::move(secret_access_key), std::nullopt};
}

std::optional<std::string> timestamp(int64_t unix_seconds) {
  if (unix_seconds < 0) return std::nullopt;
  const int64_t days = unix_seconds / 86400;
  const int64_t secs = unix_seconds % 86400;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(days, year, month, day);
  // A fifth digit would shift the fixed layout, such as 19700101T000000Z, whose first eight
  // characters serve as the scope's date.
  if (year > 9999) return std::nullopt;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld%02u%02uT%02lld%02lld%02lldZ", static_cast<long long>(year), month,
                day, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60));
  return std::string(buf);
}

std::optional<std::string> timestamp(std::chrono::system_clock::time_point t) {
  const auto since = t.time_since_epoch();
  // duration_cast cuts towards zero, so half a second before 1970 gives 0 here; the step below
  // makes it -1, which is then refused.
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // Round towards the past, so a moment just before 1970 is not taken for 1970 itself.
  if (std::chrono::seconds(secs) > since) --secs;
  return timestamp(static_cast<int64_t>(secs));
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes, with the
// upper-case digits the signature rules ask for. Slashes stay. Text must be encoded only once,
// since a percent sign itself becomes %25.
std::string encode_path(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// The slash is the one character encode_path keeps that a query value must not: a/b+c becomes
// a%2Fb%2Bc.
std::string encode_query(std::string_view text) {
  std::string path = encode_path(text);
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/') {
      out += "%2F";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string hex(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string sha256_hex(std::span<const uint8_t> bytes) {
  const auto digest = platform::sha256(bytes);
  return hex(digest);
}

std::string sha256_hex(std::string_view bytes) { return sha256_hex(bytes_of(bytes)); }

std::array<uint8_t, 32> hmac(std::span<const uint8_t> key, std::span<const uint8_t> message) {
  return platform::hmac_sha256(key, message);
}

std::string authorization_with_query(const Creds& creds, std::string_view method,
                                     std::string_view encoded_path, std::string_view canonical_query,
                                     std::string_view host, std::string_view payload_hash,
                                     std::string_view date_stamp,
                                     std::optional<std::string_view> range) {
  std::string headers;
  std::string signed_headers;
  // Adds to the header lines and the list of names together, so the two cannot drift apart. It
  // does not sort: the calls below must stay in alphabetical order, as the canonical form
  // requires.
  auto add = [&](std::string_view name, std::string_view value) {
    headers.append(name).append(":").append(value).append("\n");
    if (!signed_headers.empty()) signed_headers += ";";
    signed_headers.append(name);
  };
  add("host", host);
  if (range) add("range", *range);
  add("x-amz-content-sha256", payload_hash);
  add("x-amz-date", date_stamp);
  if (creds.session_token) add("x-amz-security-token", *creds.session_token);

  std::string canonical;
  canonical.append(method).append("\n");
  canonical.append(encoded_path).append("\n");
  canonical.append(canonical_query).append("\n");
  // Each header line already ends in a newline, so this one makes the blank line before the names.
  canonical.append(headers).append("\n");
  canonical.append(signed_headers).append("\n");
  canonical.append(payload_hash);

  const std::string_view scope_date = date_stamp.substr(0, 8);
  std::string scope;
  scope.append(scope_date).append("/").append(kRegion).append("/").append(kService).append("/").append(
      kTerminator);

  std::string to_sign;
  to_sign.append(kAlgorithm).append("\n");
  to_sign.append(date_stamp).append("\n");
  to_sign.append(scope).append("\n");
  to_sign.append(sha256_hex(canonical));

  // The secret only starts a chain of HMACs over date, region, service and terminator, in the
  // order of the scope. The resulting key is good for that scope alone, and the secret itself does
  // not appear in the output.
  const std::string first_key = "AWS4" + creds.secret_access_key;
  auto k = hmac(bytes_of(first_key), bytes_of(scope_date));
  k = hmac(k, bytes_of(kRegion));
  k = hmac(k, bytes_of(kService));
  k = hmac(k, bytes_of(kTerminator));
  const std::string signature = hex(hmac(k, bytes_of(to_sign)));

  std::string out;
  out.append(kAlgorithm).append(" Credential=").append(creds.access_key_id).append("/").append(scope);
  out.append(", SignedHeaders=").append(signed_headers).append(", Signature=").append(signature);
  return out;
}

}  // namespace pelk::sigv4
