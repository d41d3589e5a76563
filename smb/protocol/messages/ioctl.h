// IOCTL request and response, the control codes the server knows, and the fixed layouts of the
// inputs and outputs it reads and writes. The request's input is read right after the fixed part
// (body offset 56) with the bounded read; its output buffer is not read. Thread-safe: no state.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

inline constexpr uint32_t kFsctlValidateNegotiateInfo = 0x00140204;
inline constexpr uint32_t kFsctlSrvRequestResumeKey = 0x00140078;
inline constexpr uint32_t kFsctlSrvCopyChunk = 0x001440F2;
inline constexpr uint32_t kFsctlSrvCopyChunkWrite = 0x001480F2;
inline constexpr uint32_t kFsctlPipeTransceive = 0x0011C017;
inline constexpr uint32_t kFsctlDfsGetReferrals = 0x00060194;
inline constexpr uint32_t kFsctlDfsGetReferralsEx = 0x00060198;

struct IoctlRequest {
  uint16_t structure_size = 0;
  uint16_t reserved = 0;
  uint32_t ctl_code = 0;
  FileId file_id;
  uint32_t input_offset = 0;  // kept, not used
  uint32_t input_count = 0;
  uint32_t max_input_response = 0;
  uint32_t output_offset = 0;
  uint32_t output_count = 0;
  uint32_t max_output_response = 0;
  uint32_t flags = 0;
  uint32_t reserved2 = 0;
  Bytes input;

  static ProtoResult<IoctlRequest> parse(std::span<const uint8_t> body);
};

struct IoctlResponse {
  uint32_t ctl_code = 0;
  FileId file_id;
  Bytes output;
  // StructureSize 49, the request's code and id, OutputOffset 112 and the output.
  ProtoResult<void> write_to(Bytes& out) const;
};

// The fixed head of a copy request (SRV_COPYCHUNK_COPY): the 24-byte SourceKey, read as the
// source's FileId and the 8 bytes after it, and ChunkCount; the chunk entries after the 32 bytes
// are not read. Fewer than 32 bytes do not parse.
struct CopyChunkCopy {
  static constexpr size_t kSize = 32;
  FileId source;
  std::array<uint8_t, 8> key_tail{};
  uint32_t chunk_count = 0;
  uint32_t reserved = 0;  // kept, not used

  static ProtoResult<CopyChunkCopy> parse(std::span<const uint8_t> input);
};

// The answer to a copy request (SRV_COPYCHUNK_RESPONSE): 12 bytes.
struct CopyChunkResponse {
  static constexpr size_t kSize = 12;
  uint32_t chunks_written = 0;
  uint32_t chunk_bytes_written = 0;
  uint32_t total_bytes_written = 0;
  void write_to(Bytes& out) const;
};

// The answer to a resume-key request (SRV_REQUEST_RESUME_KEY): the 24-byte ResumeKey, made of the
// FileId's two halves and 8 zero bytes, then ContextLength 0 and 4 zero bytes of Context, which
// clients read whatever the length says: 32 bytes.
struct ResumeKeyResponse {
  static constexpr size_t kSize = 32;
  FileId key;
  void write_to(Bytes& out) const;
};

// The answer to a negotiation check (VALIDATE_NEGOTIATE_INFO response): 24 bytes.
struct ValidateNegotiateInfoResponse {
  static constexpr size_t kSize = 24;
  uint32_t capabilities = 0;
  std::array<uint8_t, 16> server_guid{};
  uint16_t security_mode = 0;
  uint16_t dialect = 0;
  void write_to(Bytes& out) const;
};

}  // namespace pelk::smb
