// What fetching one manifest key gave: the verified row, the reason verification refused it, or the
// fetcher's failure. Neither a refusal nor a failure is an error of the fetch: the batch that needs
// the key acts on it while applying.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/publication/manifest/committed.h"

namespace pelk::adopt {

struct Got {
  enum class Kind : uint8_t { Row, Refused, Failed };

  Kind kind = Kind::Failed;
  std::optional<manifest::CommittedRow> row;  // with Row: fetched, verified and opened
  std::string text;                           // with Refused: the reason; with Failed: the fetcher's text

  static Got verified(manifest::CommittedRow r) { return Got{Kind::Row, std::move(r), {}}; }
  static Got refused(std::string reason) { return Got{Kind::Refused, std::nullopt, std::move(reason)}; }
  static Got failed(std::string reason) { return Got{Kind::Failed, std::nullopt, std::move(reason)}; }

  bool operator==(const Got&) const = default;
};

}  // namespace pelk::adopt
