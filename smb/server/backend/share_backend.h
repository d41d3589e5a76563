// ShareBackend: how the server reaches one share's storage. The server holds it by shared
// reference for as long as the share is configured and calls it from any thread of its runtime;
// implementations guard their own state. Waiting operations are coroutines; tree_gone,
// request_began and request_ended must not wait. An optional operation answers none when it does
// not apply, and the caller then takes its fallback (delete or rename by path, fixed figures).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "smb/server/backend/handle.h"

namespace pelk::smb {

class ShareBackend {
 public:
  virtual ~ShareBackend() = default;

  virtual SmbTask<std::unique_ptr<Handle>> open(SmbPath path, OpenOptions options) = 0;
  virtual SmbTask<void> unlink(SmbPath path) = 0;
  // A tree connect to this share ended.
  virtual void tree_gone() {}
  // Around every request on this share.
  virtual void request_began() {}
  virtual void request_ended() {}
  // Deletes the item with this identity, opened at `opened_at` (Handle::opened_at). None: cannot.
  virtual OptionalSmbTask<void> unlink_id(uint64_t identity, uint64_t opened_at);
  // Renames by path. With `replace_if_exists` clear, an existing target answers Exists.
  virtual SmbTask<void> rename(SmbPath from, SmbPath to, bool replace_if_exists) = 0;
  // Whether the item may be deleted; none: no opinion.
  virtual OptionalSmbTask<void> can_unlink_id(uint64_t identity);
  // Renames by identity; none: cannot, the caller renames by path.
  virtual OptionalSmbTask<void> rename_id(uint64_t identity, SmbPath to, bool replace_if_exists);
  // kCapReadOnly, kCapNamedStreams, kCapServerSideCopy.
  virtual uint32_t capabilities() const = 0;
  // The share's size and free bytes; none makes the caller use its fixed figures.
  virtual asio::awaitable<std::optional<FreeSpace>> free_space();
};

}  // namespace pelk::smb
