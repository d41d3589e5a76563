// Presence: this machine tells the gateway which of a drive's files it has open and which saves it
// is still uploading, and learns which files other machines have open, their uploads in progress
// and where the drive's change feed stands.
//
// Thread-safety: the call blocks its thread; plain values otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daemon/remote/gateway/gateway.h"

namespace pelk::gateway {

struct FileReport {
  std::string file;  // public id
  uint64_t since = 0;  // Unix milliseconds: open here since
};

struct UploadReport {
  std::string file;
  std::string parent;
  std::vector<uint8_t> name_sealed;
  uint64_t size = 0;
  uint64_t sent = 0;
  uint64_t idle_ms = 0;
  uint64_t mtime = 0;
  uint64_t since = 0;
};

struct RemoteHold {
  std::string file;
  std::string device;
  uint64_t since = 0;
  bool live = false;
  std::optional<std::string> device_name;
  std::optional<std::string> person;
  bool mine = false;
};

struct RemoteUpload {
  std::string file;
  std::string parent;
  std::vector<uint8_t> name_sealed;
  std::string device;
  std::optional<std::string> device_name;
  uint64_t size = 0;
  uint64_t sent = 0;  // at most size
  uint64_t idle_ms = 0;
  uint64_t mtime = 0;
  uint64_t since = 0;
  uint64_t age_ms = 0;
  bool live = false;
};

struct FeedPosition {
  uint64_t inc = 0;
  uint64_t top = 0;
  bool operator==(const FeedPosition&) const = default;
};

struct PresenceReply {
  std::optional<FeedPosition> feed;
  std::vector<RemoteHold> holds;
  std::optional<std::vector<RemoteUpload>> uploads;
  uint64_t unreadable_uploads = 0;
  std::vector<std::pair<std::string, std::string>> ignored;  // (file, why)
};

Result<PresenceReply, R2Error> presence_with_uploads(const Gateway& gw, std::string_view drive,
                                                     const std::vector<FileReport>& files,
                                                     const std::vector<UploadReport>& uploads);
std::string presence_body_with(const std::vector<FileReport>& files,
                               const std::vector<UploadReport>& uploads);
Result<PresenceReply, R2Error> presence_reply_full(uint16_t status, std::string_view path,
                                                   const std::string& body);
std::optional<RemoteUpload> remote_upload(std::string_view element);

}  // namespace pelk::gateway
