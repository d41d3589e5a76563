/*
 * Looks for a landing copy once, so the cell is filled or left empty before the caller gets it.
 */
#include "smb/adapter/landing/landing_reader.h"

#include <fmt/format.h>

#include "platform/log.h"

namespace pelk::smb::adapter {

std::unique_ptr<SetOnce<platform::Fd>> landing_reader(Daemon& link, const Item& item, int64_t open_began) {
  auto cell = std::make_unique<SetOnce<platform::Fd>>();
  std::optional<platform::Fd> file = link.landing_file(item.id);
  // The pointer is still non-null here; callers check is_set() instead.
  if (!file) return cell;
  // Nanoseconds are cut to whole milliseconds: 250,000,000 logs 250, 999,999 logs 0.
  log_line(fmt::format("pelkos-smb: opened {} while its save lands, in {} ms", item.name,
                       (link.clock().now() - open_began) / 1'000'000));
  cell->set(std::move(*file));
  return cell;
}

}  // namespace pelk::smb::adapter
