#include "smb/server/handlers/oplock_break.h"

#include "smb/protocol/writer.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_oplock_break(RequestContext&, const Smb2Header&, std::span<const uint8_t>) {
  HandlerResponse r;
  Writer w(r.body);
  w.u16(24);  // StructureSize
  w.u8(0);    // OplockLevel: none
  w.u8(0);
  w.u32(0);
  w.u64(0xFFFFFFFFFFFFFFFF);  // FileId: none
  w.u64(0xFFFFFFFFFFFFFFFF);
  co_return r;
}

}  // namespace pelk::smb
