/*
 * Reads a FileId inside a larger structure and maps commands to where that id sits in their
 * bodies.
 */
#include "smb/protocol/messages/file_id.h"

namespace pelk::smb {

CodecResult<FileId> FileId::read(Reader& r, std::string_view field) {
  // The second reader starts at r's position over the same input, so an error carries both the
  // FileId field and the caller's; r moves on only once both halves are read.
  Reader inner(r.input(), "FileId", r.position());
  FileId id;
  auto persistent = inner.u64("persistent");
  if (!persistent.ok()) return Err(std::move(persistent).error().within(field, r.structure()));
  auto volatile_id = inner.u64("volatile");
  if (!volatile_id.ok()) return Err(std::move(volatile_id).error().within(field, r.structure()));
  id.persistent = *persistent;
  id.volatile_ = *volatile_id;
  r.seek(inner.position());
  return id;
}

std::optional<size_t> file_id_body_offset(Command command) {
  switch (command) {
    case Command::Close:
    case Command::Flush:
    case Command::Lock:
    case Command::Ioctl:
    case Command::QueryDirectory:
    case Command::ChangeNotify:
    case Command::OplockBreak: return 8;
    case Command::Read:
    case Command::Write:
    case Command::SetInfo: return 16;
    case Command::QueryInfo: return 24;
    default: return std::nullopt;
  }
}

}  // namespace pelk::smb
