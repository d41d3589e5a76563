#include "daemon/core/index/blocks/install_group.h"

#include <string>
#include <variant>

#include "daemon/core/index/durability.h"
#include "daemon/core/index/index.h"

namespace pelk::index {
namespace {

// The group's flush of the log, after its commit let the write lock go: the installs it holds are
// answered only once it is done, and as not known to survive a power cut when it failed.
void flush_the_log(Index& index, std::vector<IndexResult<Installed>>& answers) {
  bool any = false;
  for (const auto& a : answers) any = any || a.ok();
  if (!any) return;
  auto flushed = flush_wal_of(index.conn());
  if (flushed) return;
  const IndexError unknown = committed_unflushed(index.conn(), "an install", IndexError(flushed.error()), 0);
  for (auto& a : answers) {
    if (a.ok()) a = Err(unknown);
  }
}

}  // namespace

InstallGroup::InstallGroup(Connections& connections)
    : connections_(connections),
      group_(
          connections,
          [](Index& index, const std::vector<TogetherInstall>& asks) {
            return index.install_together(asks);
          },
          [](const TogetherInstall& ask, const std::string& what) -> IndexResult<Installed> {
            const auto* item = std::get_if<Install::Item>(&ask.target->where);
            return Err(IndexError::InstallUnknown{item ? item->id : 0, "its group's install failed: " + what});
          },
          flush_the_log) {}

IndexResult<Installed> InstallGroup::install(const Install& target, uint64_t size,
                                             const std::vector<chunk::Block>& blocks, std::optional<uint64_t> session,
                                             const Progress& progress) {
  if (blocks.size() >= kGroupedBlocks) {
    PELK_ASSIGN(Connections::Lease lease, connections_.take());
    return lease->install_map_batched(target, size, blocks, session, progress);
  }
  return group_.join(TogetherInstall{&target, size, &blocks, session, &progress});
}

InstallGroup::Counts InstallGroup::counts() const {
  const auto c = group_.counts();
  return Counts{c.groups, c.members};
}

size_t InstallGroup::waiting() const { return group_.waiting(); }

}  // namespace pelk::index
