/*
 * Optional operations answer none by default, which differs from an error: it sends the caller to
 * its fallback instead of failing the request.
 */
#include "smb/server/backend/share_backend.h"

namespace pelk::smb {

OptionalSmbTask<void> ShareBackend::unlink_id(uint64_t, uint64_t) { co_return std::nullopt; }
OptionalSmbTask<void> ShareBackend::can_unlink_id(uint64_t) { co_return std::nullopt; }
OptionalSmbTask<void> ShareBackend::rename_id(uint64_t, SmbPath, bool) { co_return std::nullopt; }
asio::awaitable<std::optional<FreeSpace>> ShareBackend::free_space() { co_return std::nullopt; }

}  // namespace pelk::smb
