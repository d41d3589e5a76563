#include "smb/protocol/messages/file_id.h"

namespace pelk::smb {

CodecResult<FileId> FileId::read(Reader& r, std::string_view field) {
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

}  // namespace pelk::smb
