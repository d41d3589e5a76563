// Judging new names: a name Windows cannot open is refused when it is really new, and let through
// when a save is putting back a name this mount moved away, or when all that is wrong with it comes
// from a sibling it is the temp, lock or auto-save file of.
#include "daemon/core/index/winnames/problem.h"
#include "platform/log.h"
#include "smb/adapter/backend/backend.h"
#include "smb/adapter/backend/names.h"

namespace pelk::smb::adapter {

asio::awaitable<SmbResult<std::optional<std::string>>> Backend::inherited_in(uint64_t folder, const std::string& name) {
  auto listed = co_await link().list_as(folder, false);
  if (!listed) co_return std::move(listed).failure();
  std::vector<std::string> candidates;
  candidates.reserve(listed->size());
  for (Item& item : *listed) candidates.push_back(std::move(item.name));
  for (std::string& left : refusals_->left_in(folder)) candidates.push_back(std::move(left));
  co_return names::inherited_from(name, candidates);
}

asio::awaitable<SmbResult<void>> Backend::judge_new(const std::string& name, const SmbPath& path, uint64_t parent) {
  if (!winname::problem(name)) co_return SmbResult<void>{};
  auto let_through = [&](const std::string& reason) {
    log_line("pelkos-smb: let " + path.display_backslash() + " through although Windows cannot open it: " + reason);
    return SmbResult<void>{};
  };
  auto unreadable = [&](const SmbError& error) {
    return let_through("its folder could not be read to judge it (" + error.display() +
                       "); a save is never refused for that, and if the name stays the drive lists it under names to fix");
  };
  auto inherited = [&](const std::string& sibling) {
    return let_through("all that is wrong with it comes from " + sibling +
                       ", so it is a save's temp, lock or auto-save file");
  };
  if (refusals_->left_lately(parent, name))
    co_return let_through(
        "this mount moved or deleted a file of that name in the last ten minutes, so a save is putting it back");
  auto from = co_await inherited_in(parent, name);
  if (!from) co_return unreadable(from.error());
  if (*from) co_return inherited(**from);
  if (parent != 0) {
    auto placed = co_await link().placed(parent);
    if (!placed) co_return unreadable(placed.error());
    const auto& [folder, grandparent] = *placed;
    if (grandparent && names::saves_through(folder.name)) {
      auto above = co_await inherited_in(*grandparent, name);
      if (!above) co_return unreadable(above.error());
      if (*above) co_return inherited(**above);
    }
  }
  co_return refusals_->check(name, path);
}

}  // namespace pelk::smb::adapter
