// NEGOTIATE: the request (its dialect list; the client's negotiate contexts are not read, the
// answer never depends on them), the response, the 3.1.1 negotiate contexts and the assembly of
// the whole response body. Thread-safe: no state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

enum class Dialect : uint16_t {
  Smb202 = 0x0202,
  Smb210 = 0x0210,
  Smb300 = 0x0300,
  Smb302 = 0x0302,
  Smb311 = 0x0311,
  Smb2Wildcard = 0x02FF,
};
// A code the server knows, or none.
std::optional<Dialect> dialect_of(uint16_t code);
std::string_view dialect_name(Dialect d);

struct NegotiateRequest {
  uint16_t structure_size = 0;
  uint16_t dialect_count = 0;
  uint16_t security_mode = 0;
  uint16_t reserved = 0;
  uint32_t capabilities = 0;
  std::array<uint8_t, 16> client_guid{};
  // ClientStartTime (2.x, 3.0.x), or NegotiateContextOffset, Count and Reserved2 (3.1.1), whole.
  uint64_t negotiate_context_offset_or_client_start_time = 0;
  std::vector<uint16_t> dialects;

  // The list grows as dialects are read: a large count over a short body allocates nothing big.
  static ProtoResult<NegotiateRequest> parse(std::span<const uint8_t> body);
};

struct NegotiateContext {
  uint16_t context_type = 0;
  uint16_t data_length = 0;  // written as given
  uint32_t reserved = 0;
  Bytes data;

  // Appends the contexts, each after the first padded to 8 bytes from the list's start.
  static ProtoResult<void> encode_list(std::span<const NegotiateContext> contexts, Bytes& out);
};

inline constexpr uint16_t kPreauthIntegrityCapabilities = 0x0001;
inline constexpr uint16_t kSigningCapabilities = 0x0008;
inline constexpr uint16_t kHashSha512 = 0x0001;
inline constexpr uint16_t kSigningAesCmac = 0x0001;

struct PreauthIntegrityCapabilities {
  uint16_t hash_algorithm_count = 0;  // written as given
  uint16_t salt_length = 0;           // written as given
  std::vector<uint16_t> hash_algorithms;
  Bytes salt;
  void write_to(Bytes& out) const;
};

struct SigningCapabilities {
  uint16_t signing_algorithm_count = 0;  // written as given
  std::vector<uint16_t> signing_algorithms;
  void write_to(Bytes& out) const;
};

// What this server says of itself in NEGOTIATE, and again when a client asks it to confirm the
// negotiation: signing enabled, not required; DFS, LEASING, LARGE_MTU.
inline constexpr uint16_t kServerSecurityMode = 0x0001;
inline constexpr uint32_t kServerCapabilities = 0x00000007;

struct NegotiateResponse {
  uint16_t security_mode = kServerSecurityMode;
  uint16_t dialect_revision = 0;
  uint16_t negotiate_context_count = 0;
  std::array<uint8_t, 16> server_guid{};
  uint32_t capabilities = kServerCapabilities;
  uint32_t max_transact_size = 0;
  uint32_t max_read_size = 0;
  uint32_t max_write_size = 0;
  uint64_t system_time = 0;
  uint64_t server_start_time = 0;
  uint16_t security_buffer_offset = 128;
  uint32_t negotiate_context_offset = 0;
  Bytes security_buffer;  // its length is SecurityBufferLength

  // The 64 fixed bytes and the token. A token over 65,535 bytes is refused (Codec).
  ProtoResult<void> write_to(Bytes& out) const;
};

// What the NEGOTIATE handler chooses; the layout follows from it.
struct NegotiateAnswer {
  uint16_t dialect = 0;
  std::array<uint8_t, 16> server_guid{};
  uint32_t max_read = 0;   // also the largest transaction
  uint32_t max_write = 0;
  uint64_t system_time = 0;
  uint64_t server_start_time = 0;
  Bytes token;                      // the SPNEGO init token
  std::array<uint8_t, 32> salt{};   // the preauthentication salt, fresh each time (3.1.1)
};

// The whole body: for 3.1.1 the token, zeros up to NegotiateContextOffset ((128 + token + 7)
// rounded down to 8) and the preauthentication and signing contexts, each 8-aligned from the
// header; for other dialects the body ends with the token. Adds nothing on a refusal.
ProtoResult<void> write_negotiate_answer(const NegotiateAnswer& answer, Bytes& out);

}  // namespace pelk::smb
