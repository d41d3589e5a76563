// R2Error: one failure of the object-store client (and of the gateway client, which shares it),
// with the sentence a person is shown. Kinds decide what callers do: transport failures and
// throttling are tried again, a refused credential asks for a new one, the rest is final.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "daemon/core/durability/snapshot/store_error.h"

namespace pelk::s3 {

struct R2Error {
  enum class Kind { Config, Http, Status, Short, BadRange, Protocol };

  Kind kind = Kind::Http;
  std::string message;    // Config, Http, Protocol
  std::string label;      // Status: the operation ("get", "put", "list", ...)
  std::string key;        // Status, Short, BadRange
  uint16_t status = 0;    // Status
  std::string excerpt;    // Status: up to 8192 bytes of the answer, secrets removed
  uint32_t wanted = 0;    // Short
  uint64_t got = 0;       // Short
  uint64_t offset = 0;    // BadRange
  uint32_t length = 0;    // BadRange

  static R2Error config(std::string m);
  static R2Error http(std::string m);
  static R2Error protocol(std::string m);
  static R2Error status_error(std::string_view label, std::string_view key, uint16_t status,
                              std::string excerpt);
  static R2Error short_read(std::string_view key, uint32_t wanted, uint64_t got);
  static R2Error bad_range(std::string_view key, uint64_t offset, uint32_t length);

  std::string text() const;

  // True when an operation under the retry policy tries again after this failure: transport
  // failures, and statuses 300-399, 408, 429 and 500-599.
  bool is_transient() const;
  // True when the store refused the credential: 400 or 403 naming ExpiredToken,
  // InvalidAccessKeyId, InvalidToken or SignatureDoesNotMatch in a Code element.
  bool credential_refused() const;
};

// The store interface's kinds: 404 is Missing, 412 Conflict, 416 and short, bad-range and protocol
// failures Content, everything else Failed; the message is always the error's text.
snapshot::StoreError store_error(const R2Error& e);

}  // namespace pelk::s3
