// MemoryAuthority: a compaction authority held in memory for tests. It answers references from
// what the test put in, records every switch asked for, answers switches as scripted (switched by
// default, recording the relocation; a switch it already made is answered switched again), and
// serves the relocations it holds. Any call can be made to fail with a text.
//
// Thread-safety: any number of threads may call it at once.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/compact/authority.h"

namespace pelk::testing {

class MemoryAuthority : public compact::Authority {
 public:
  struct Switch {
    std::string old_pack;
    std::string new_pack;
    std::vector<compact::Range> ranges;
    std::vector<compact::Version> versions;
    bool operator==(const Switch&) const = default;
  };
  // A scripted answer to the next switch that is not a repeat: an error text, or refused with a reason.
  struct Answer {
    bool error = false;
    std::string text;
  };

  Result<std::vector<compact::Reference>, std::string> references(const std::string& pack) override;
  Result<compact::SwitchOutcome, std::string> switch_pack(const std::string& old_pack, const std::string& new_pack,
                                                          const std::vector<compact::Range>& ranges,
                                                          const std::vector<compact::Version>& versions) override;
  Result<std::vector<compact::Relocation>, std::string> relocations(const std::vector<std::string>& packs) override;

  void add_reference(const std::string& pack, compact::Reference reference);
  void add_relocation(compact::Relocation relocation);
  void answer_next_switch(Answer answer);
  // Every later references, relocations or switch call fails with the text; none clears it.
  void fail_references(std::optional<std::string> text);
  void fail_relocations(std::optional<std::string> text);
  void fail_switches(std::optional<std::string> text);

  std::vector<Switch> switches() const;
  size_t relocation_asks() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::vector<compact::Reference>> references_;
  std::vector<compact::Relocation> relocations_;
  std::deque<Answer> answers_;
  std::vector<Switch> switches_;
  size_t relocation_asks_ = 0;
  std::optional<std::string> references_fail_;
  std::optional<std::string> relocations_fail_;
  std::optional<std::string> switches_fail_;
};

}  // namespace pelk::testing
