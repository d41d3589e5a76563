// QUERY_DIRECTORY, CHANGE_NOTIFY, QUERY_INFO and SET_INFO: their requests (each variable buffer
// read right after the fixed part, whatever its offset field says) and responses. The payloads
// inside the responses are encoded by the information-class encoders. Thread-safe: no state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

struct QueryDirectoryRequest {
  uint16_t structure_size = 0;
  uint8_t file_information_class = 0;
  uint8_t flags = 0;
  uint32_t file_index = 0;
  FileId file_id;
  uint16_t file_name_offset = 0;  // kept, not used
  uint16_t file_name_length = 0;
  uint32_t output_buffer_length = 0;
  Bytes file_name;  // the UTF-16LE search pattern from body offset 32 (header offset 0x60)

  static ProtoResult<QueryDirectoryRequest> parse(std::span<const uint8_t> body);
};

// QueryDirectoryRequest flags. SMB2_INDEX_SPECIFIED (0x04) is accepted and has no effect: a
// listing is never positioned by FileIndex.
inline constexpr uint8_t kRestartScans = 0x01;
inline constexpr uint8_t kReturnSingleEntry = 0x02;
inline constexpr uint8_t kIndexSpecified = 0x04;
inline constexpr uint8_t kReopen = 0x10;

// The layout QUERY_DIRECTORY, QUERY_INFO and CHANGE_NOTIFY answer with: StructureSize 9,
// OutputBufferOffset 72, OutputBufferLength, the buffer.
struct OutputBufferResponse {
  uint16_t structure_size = 9;
  uint16_t output_buffer_offset = 72;
  std::span<const uint8_t> buffer;  // viewed: copied once, into the output

  ProtoResult<void> write_to(Bytes& out) const;
};
using QueryDirectoryResponse = OutputBufferResponse;
using QueryInfoResponse = OutputBufferResponse;
// Every completion the server sends has an empty buffer: 09 00 48 00 00 00 00 00; the status in
// the header tells what changed.
using ChangeNotifyResponse = OutputBufferResponse;

inline constexpr uint16_t kWatchTree = 0x0001;

struct ChangeNotifyRequest {
  uint16_t structure_size = 0;
  uint16_t flags = 0;
  uint32_t output_buffer_length = 0;
  FileId file_id;
  uint32_t completion_filter = 0;
  uint32_t reserved = 0;

  static ProtoResult<ChangeNotifyRequest> parse(std::span<const uint8_t> body);
};

enum class InfoType : uint8_t { File = 1, FileSystem = 2, Security = 3, Quota = 4 };
std::optional<InfoType> info_type_of(uint8_t code);
std::string_view info_type_name(InfoType t);

struct QueryInfoRequest {
  uint16_t structure_size = 0;
  uint8_t info_type = 0;
  uint8_t file_information_class = 0;
  uint32_t output_buffer_length = 0;
  uint16_t input_buffer_offset = 0;  // kept, not used
  uint16_t reserved = 0;
  uint32_t input_buffer_length = 0;
  uint32_t additional_information = 0;
  uint32_t flags = 0;
  FileId file_id;
  Bytes input_buffer;  // from body offset 40

  static ProtoResult<QueryInfoRequest> parse(std::span<const uint8_t> body);
};

struct SetInfoRequest {
  uint16_t structure_size = 0;
  uint8_t info_type = 0;
  uint8_t file_information_class = 0;
  uint32_t buffer_length = 0;
  uint16_t buffer_offset = 0;  // kept, not used
  uint16_t reserved = 0;
  uint32_t additional_information = 0;
  FileId file_id;
  Bytes buffer;  // from body offset 32 (header offset 0x60)

  static ProtoResult<SetInfoRequest> parse(std::span<const uint8_t> body);
};

struct SetInfoResponse {
  // 02 00.
  ProtoResult<void> write_to(Bytes& out) const;
};

}  // namespace pelk::smb
