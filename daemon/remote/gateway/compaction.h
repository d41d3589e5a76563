// The gateway as compaction authority: which published versions use a pack, switching them to a
// compacted pack, and where ranges of compacted packs went. Relocation lookups ask for at most 50
// packs per request and run up to 8 requests at once; answers come back in the order asked.
//
// Thread-safety: the calls block their thread; `relocations` runs its requests on scoped threads
// of its own that share the Gateway. A DriveCompaction is a borrowed view for one worker.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/durability/compact/authority.h"
#include "daemon/remote/gateway/gateway.h"

namespace pelk::gateway {

inline constexpr size_t kRelocationChunk = 50;
inline constexpr size_t kRelocationFanOut = 8;

Result<std::vector<compact::Relocation>, R2Error> relocations(const Gateway& gw, std::string_view drive,
                                                              const std::vector<std::string>& packs);
Result<std::vector<compact::Relocation>, R2Error> relocations_once(
    const Gateway& gw, std::string_view drive, const std::vector<std::string>& packs);

std::string compaction_body(std::string_view old_pack, std::string_view new_pack,
                            const std::vector<compact::Range>& ranges,
                            const std::vector<compact::Version>& versions);
Result<compact::SwitchOutcome, R2Error> compaction_reply(uint16_t status, std::string_view path,
                                                         const std::string& body);
Result<std::vector<compact::Reference>, R2Error> references_reply(uint16_t status, std::string_view path,
                                                                  const std::string& body);
Result<std::vector<compact::Relocation>, R2Error> relocations_reply(uint16_t status, std::string_view path,
                                                                    const std::string& body);

class DriveCompaction : public compact::Authority {
 public:
  DriveCompaction(const Gateway& gateway, std::string_view drive) : gateway_(gateway), drive_(drive) {}
  Result<std::vector<compact::Reference>, std::string> references(const std::string& pack) override;
  Result<compact::SwitchOutcome, std::string> switch_pack(
      const std::string& old_pack, const std::string& new_pack,
      const std::vector<compact::Range>& ranges,
      const std::vector<compact::Version>& versions) override;
  Result<std::vector<compact::Relocation>, std::string> relocations(
      const std::vector<std::string>& packs) override;

 private:
  const Gateway& gateway_;
  std::string drive_;
};

}  // namespace pelk::gateway
