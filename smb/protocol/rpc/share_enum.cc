#include "smb/protocol/rpc/share_enum.h"

#include "smb/protocol/rpc/ndr_writer.h"

namespace pelk::smb::srvsvc {
namespace {

constexpr uint32_t kLevel = 1;
// Referent ids of the pointers; NDR asks only that they be unique and non-zero.
constexpr uint32_t kContainerRef = 0x00020000;
constexpr uint32_t kBufferRef = 0x00020004;
constexpr uint32_t kNameRef = 0x00021000;
constexpr uint32_t kRemarkRef = 0x00021004;
constexpr uint32_t kResumeRef = 0x00022000;

}  // namespace

Bytes encode_net_share_enum_all_response(std::span<const ShareEntry> entries) {
  Bytes stub;
  dcerpc::NdrWriter w(stub);
  const auto n = static_cast<uint32_t>(entries.size());
  w.u32(kLevel);
  w.u32(kLevel);  // union switch
  w.u32(kContainerRef);
  w.u32(n);  // EntriesRead
  if (n == 0) {
    w.u32(0);  // no buffer
  } else {
    w.u32(kBufferRef);
    w.u32(n);  // conformant array count
    for (uint32_t i = 0; i < n; ++i) {
      w.u32(kNameRef + 8 * i);
      w.u32(entries[i].type);
      w.u32(kRemarkRef + 8 * i);
    }
    for (const ShareEntry& e : entries) {
      w.wchar_string(e.name);
      w.wchar_string(e.remark);
    }
  }
  w.u32(n);  // TotalEntries
  w.u32(kResumeRef);
  w.u32(0);  // resume handle
  w.u32(0);  // success
  return stub;
}

}  // namespace pelk::smb::srvsvc
