// The File Provider domains of the application, through the platform's domain manager. A drive
// could be presented as one domain ("com.omberlux.pelkos.drive." + its id); the application adds
// none and removes every domain of the suite when it starts. Desktops here have no File Provider
// framework, so the manager of this machine answers no domains; the rules over the interface are
// what other managers (and tests) meet.
//
// Thread-safety: a manager's calls block their caller until the framework answers (one call at a
// time); the functions here share nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelk::spine {

inline constexpr const char* kSuiteDomainPrefix = "com.omberlux.pelkos.";
inline constexpr const char* kDriveDomainPrefix = "com.omberlux.pelkos.drive.";

struct DomainItem {
  std::string id;
  uint64_t size = 0;  // the document's size, 0 when it has none
};

// One page of a domain's materialized items, sorted by name. `failed` when the framework reported
// an error; the items it reported before that are kept.
struct DomainPage {
  std::vector<DomainItem> items;
  bool failed = false;
  std::optional<std::string> next;  // the token of the page after this one
};

class DomainManager {
 public:
  virtual ~DomainManager() = default;
  // Every domain of the application, by identifier, in the framework's order.
  virtual std::vector<std::string> allDomains() = 0;
  // Asks for the domain's removal; nothing waits for it.
  virtual void removeDomain(const std::string& domain) = 0;
  // A page of the domain's materialized items, from the initial page when `page` is empty; none
  // when the domain has no manager.
  virtual std::optional<DomainPage> materialized(const std::string& domain, const std::string& page) = 0;
  // Evicts one item; true when the framework reported no error.
  virtual bool evict(const std::string& domain, const std::string& item) = 0;
};

// This machine's: no File Provider framework, so no domains.
class NoFileProvider final : public DomainManager {
 public:
  std::vector<std::string> allDomains() override { return {}; }
  void removeDomain(const std::string&) override {}
  std::optional<DomainPage> materialized(const std::string&, const std::string&) override { return std::nullopt; }
  bool evict(const std::string&, const std::string&) override { return false; }
};

// The domains of the suite's drives, in the framework's order.
std::vector<std::string> listDriveDomains(DomainManager& manager);

// The removal at start: every domain of the suite (drive domains and any other of the suite's
// prefix), in order, not waited for and not logged.
void removeSuiteDomains(DomainManager& manager);

}  // namespace pelk::spine
