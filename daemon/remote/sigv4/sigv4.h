// Request signing for the object store: AWS Signature Version 4 in the "authorization" header,
// with this system's fixed choices (region "auto", service "s3", the signed headers host, range
// when present, x-amz-content-sha256, x-amz-date and x-amz-security-token when the credentials
// hold one). No presigned URLs, no chunked or unsigned payloads.
//
// Thread-safety: every function is pure; Creds is read only while requests are signed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelk::sigv4 {

struct Creds {
  std::string access_key_id;
  std::string secret_access_key;
  std::optional<std::string> session_token;

  // Credentials without a session token; a lease or the environment supplies one afterwards.
  static Creds permanent(std::string access_key_id, std::string secret_access_key);
};

// "YYYYMMDDTHHMMSSZ" in UTC for a time given as seconds since 1970. A time before 1970 has no
// date stamp: the answer is empty, and no request may be signed with it.
std::optional<std::string> timestamp(int64_t unix_seconds);
std::optional<std::string> timestamp(std::chrono::system_clock::time_point t);

// Keeps ASCII letters, digits and "-._~/", writes every other byte as %XX (upper-case hex).
std::string encode_path(std::string_view text);
// encode_path with "/" written as %2F too.
std::string encode_query(std::string_view text);

// Lower-case hex, two characters per byte.
std::string hex(std::span<const uint8_t> bytes);
std::string sha256_hex(std::span<const uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);
std::array<uint8_t, 32> hmac(std::span<const uint8_t> key, std::span<const uint8_t> message);

// The value of the "authorization" header. encoded_path and canonical_query are the texts the URL
// carries (the query's parameters already in sorted order, empty when there is none); host is the
// endpoint exactly as the Host header carries it.
std::string authorization_with_query(const Creds& creds, std::string_view method,
                                     std::string_view encoded_path, std::string_view canonical_query,
                                     std::string_view host, std::string_view payload_hash,
                                     std::string_view date_stamp,
                                     std::optional<std::string_view> range);

}  // namespace pelk::sigv4
