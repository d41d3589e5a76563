#include "smb/server/handlers/query_info.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "smb/protocol/messages/info.h"
#include "smb/server/handlers/info_encoders.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/open.h"
#include "smb/server/state/tree_connect.h"

namespace pelk::smb {
namespace {

// File information classes.
constexpr uint8_t kFileBasic = 4, kFileStandard = 5, kFileInternal = 6, kFileEa = 7, kFileAccess = 8,
                  kFileName = 9, kFilePosition = 14, kFileFullEa = 15, kFileMode = 16, kFileAlignment = 17,
                  kFileAll = 18, kFileStream = 22, kFileNetworkOpen = 34;
// File-system information classes.
constexpr uint8_t kFsVolume = 1, kFsSize = 3, kFsDevice = 4, kFsAttribute = 5, kFsFullSize = 7;

struct AllocationUnits {
  uint64_t total = 0;
  uint64_t available = 0;
};
// Without figures from the backend: 4 PiB, half of it free.
constexpr AllocationUnits kFixedUnits{uint64_t{1} << 40, uint64_t{1} << 39};

// The whole units a backend's byte figures come to, the remainders dropped.
AllocationUnits allocation_units(const std::optional<FreeSpace>& space) {
  if (!space) return kFixedUnits;
  return AllocationUnits{space->total_bytes / kAllocationUnitBytes, space->free_bytes / kAllocationUnitBytes};
}

// What one query works from, gathered before any class is chosen.
struct Queried {
  SmbResult<DirEntry> stat = Err(SmbError(SmbError::Io));
  // The open's own name: its path's last part, which a rename through this open keeps current
  // even where the backend's handle still knows the name it was opened by.
  std::string name;
  uint64_t file_id_number = 0;
  uint32_t granted = 0;
  bool streams = false;
};

// An encoded answer, or the status refusing the class.
using Answer = Result<Bytes, uint32_t>;

asio::awaitable<Answer> file_class(uint8_t info_class, const Queried& q, const SharedOpen& open) {
  if (!q.stat.ok()) co_return Err(q.stat.error().to_nt_status());
  DirEntry e = *q.stat;
  e.name = q.name;
  const uint64_t index_number = e.file_id != 0 ? e.file_id : q.file_id_number;
  switch (info_class) {
    case kFileBasic: co_return encode_file_basic_information(e);
    case kFileStandard: co_return encode_file_standard_information(e);
    case kFileInternal: co_return encode_file_internal_information(index_number);
    case kFileEa: co_return encode_file_ea_information();
    case kFileAccess: co_return encode_file_access_information(q.granted);
    case kFileName: co_return encode_file_name_information(e.name);
    case kFilePosition: co_return encode_file_position_information();
    case kFileFullEa: co_return Err(STATUS_NO_EAS_ON_FILE);
    case kFileMode: co_return encode_file_mode_information(0);
    case kFileAlignment: co_return encode_file_alignment_information();
    case kFileAll: co_return encode_file_all_information(e, index_number, q.granted);
    case kFileNetworkOpen: co_return encode_file_network_open_information(e);
    case kFileStream: {
      SmbResult<std::vector<StreamInfo>> streams = Err(SmbError(SmbError::Io));
      {
        auto held = co_await open->read();
        if (!held->handle) co_return Err(STATUS_FILE_CLOSED);
        streams = co_await held->handle->list_streams();
      }
      if (!streams.ok()) co_return Err(streams.error().to_nt_status());
      co_return encode_file_stream_information(e, *streams);
    }
    default: co_return Err(STATUS_INVALID_INFO_CLASS);
  }
}

asio::awaitable<Answer> file_system_class(uint8_t info_class, const Queried& q, ShareBackend& backend) {
  switch (info_class) {
    case kFsVolume: co_return encode_fs_volume_information(q.stat.ok() ? q.stat->created : 0);
    case kFsSize: {
      const AllocationUnits units = allocation_units(co_await backend.free_space());
      co_return encode_fs_size_information(units.total, units.available);
    }
    case kFsFullSize: {
      const AllocationUnits units = allocation_units(co_await backend.free_space());
      co_return encode_fs_full_size_information(units.total, units.available);
    }
    case kFsDevice: co_return encode_fs_device_information();
    case kFsAttribute:
      co_return encode_fs_attribute_information(q.streams ? kFsAttributes | kFsAttributeNamedStreams : kFsAttributes);
    default: co_return Err(STATUS_INVALID_INFO_CLASS);
  }
}

}  // namespace

asio::awaitable<HandlerResponse> handle_query_info(RequestContext& ctx, const Smb2Header& header,
                                                   std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto parsed = QueryInfoRequest::parse(request_body(request));
  if (!parsed.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  const QueryInfoRequest& req = *parsed;
  const std::optional<InfoType> type = info_type_of(req.info_type);
  if (!type) co_return HandlerResponse::err(STATUS_INVALID_INFO_CLASS);
  log_debug(conn.log, "probe query_info",
            {field("info_type", info_type_name(*type)), field("class", req.file_information_class)});

  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return HandlerResponse::err(tree.error());
  auto open = co_await find_open(*tree, req.file_id);
  if (!open.ok()) co_return HandlerResponse::err(open.error());

  std::shared_ptr<ShareBackend> backend;
  {
    auto t = co_await (*tree)->read();
    backend = t->share->backend;
  }
  Queried q;
  q.streams = (backend->capabilities() & kCapNamedStreams) != 0;
  {
    auto held = co_await (*open)->read();
    if (!held->handle) co_return HandlerResponse::err(STATUS_FILE_CLOSED);
    q.name = held->path.components.empty() ? std::string() : held->path.components.back();
    q.file_id_number = held->file_id.persistent;
    q.granted = held->granted;
    q.stat = co_await held->handle->stat();
  }

  Answer answer = Err(STATUS_NOT_SUPPORTED);
  switch (*type) {
    case InfoType::File: answer = co_await file_class(req.file_information_class, q, *open); break;
    case InfoType::FileSystem: answer = co_await file_system_class(req.file_information_class, q, *backend); break;
    case InfoType::Security: answer = encode_minimal_security_descriptor(); break;
    case InfoType::Quota: break;
  }
  if (!answer.ok()) co_return HandlerResponse::err(answer.error());
  // The whole answer or none of it: clients size their buffers by the class, so a part is no use.
  if (answer->size() > req.output_buffer_length) co_return HandlerResponse::err(STATUS_INFO_LENGTH_MISMATCH);

  HandlerResponse r;
  (void)QueryInfoResponse{.buffer = *answer}.write_to(r.body);
  co_return r;
}

}  // namespace pelk::smb
