#include "app/spine/links/link_start.h"

#include <strings.h>

#include "app/spine/links/this_copy.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"

namespace pelk::spine {

std::vector<std::string> linksOfArguments(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i)
    if (::strncasecmp(argv[i], "pelkdrive:", 10) == 0) out.emplace_back(argv[i]);
  return out;
}

LinkStart startLinks(const std::vector<std::string>& links) {
  const auto log = desktop::appLogger("host");
  LinkStart out;
  // A link longer than an instance takes is refused here, alone: the start goes on with the rest
  // as if it had not been given, rather than failing for all of them.
  for (const auto& link : links) {
    if (link.size() <= kLinkMaxBytes) {
      out.own_links.push_back(link);
      continue;
    }
    log.error("refused a pelkdrive:// link of %{public}ld bytes: an instance takes at most %{public}ld",
              link.size(), kLinkMaxBytes);
  }
  auto copy = thisCopyFolder();
  if (!copy) {
    log.error("links from other processes are not heard: this program's folder could not be read");
    return out;
  }
  out.copy_folder = *copy;
  auto runtime = desktop::AppPlaces::fromEnvironment().makeRuntimeFolder();
  if (!runtime) {
    log.error("links from other processes are not heard: %{public}s", runtime.error().text);
    return out;
  }
  auto claim = claimLinkInstance(*runtime, *copy, out.own_links);
  if (!claim) {
    log.error("could not reach the running pelkDrive with %{public}ld link(s): %{public}s", out.own_links.size(),
              claim.error().text);
    out.exit_code = 1;
    return out;
  }
  if (std::holds_alternative<LinksDelivered>(*claim)) {
    out.exit_code = 0;
    return out;
  }
  out.listener = std::move(std::get<BecameInstance>(*claim).listener);
  return out;
}

}  // namespace pelk::spine
