/*
 * Both functions filter by prefix a list the manager returned by value, so removing domains inside
 * the loop does not disturb the iteration.
 */
#include "app/spine/evict/domain_manager.h"

namespace pelk::spine {

std::vector<std::string> listDriveDomains(DomainManager& manager) {
  std::vector<std::string> out;
  for (auto& domain : manager.allDomains())
    if (domain.starts_with(kDriveDomainPrefix)) out.push_back(std::move(domain));
  return out;
}

void removeSuiteDomains(DomainManager& manager) {
  for (const auto& domain : manager.allDomains())
    if (domain.starts_with(kSuiteDomainPrefix)) manager.removeDomain(domain);
}

}  // namespace pelk::spine
