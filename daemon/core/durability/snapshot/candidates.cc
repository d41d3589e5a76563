/*
 * Builds the list a restore walks through from either source. HEAD entries are copied in reverse,
 * while listed names are filtered by folder, parsed, sorted and then cut to the limit.
 */
#include "daemon/core/durability/snapshot/candidates.h"

#include <algorithm>

#include "platform/crypto.h"
#include "platform/text.h"

namespace pelk::snapshot {

std::vector<Candidate> candidates_from_head(const std::vector<Generation>& generations) {
  std::vector<Candidate> out;
  out.reserve(generations.size());
  for (auto it = generations.rbegin(); it != generations.rend(); ++it)
    out.push_back(Candidate{it->at, it->generation, it->id, it->len, it->digest});
  return out;
}

std::optional<Candidate> parse_listed_name(std::string_view name, uint64_t size) {
  // The length is tested first, which keeps name[20] and the substr calls in range: 20 + 1 + 32 =
  // 53.
  if (name.size() != kListedNameChars || name[20] != '-') return std::nullopt;
  std::string_view number = name.substr(0, 20);
  std::string_view digits = number[0] == '+' ? number.substr(1) : number;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Twenty digits can exceed 64 bits, so 99999999999999999999 gives no value here, while 2^63 does
  // parse and is stopped by the kMaxGeneration bound.
  std::optional<uint64_t> generation = platform::parse_decimal_u64(digits);
  if (!generation || *generation < 1 || *generation > kMaxGeneration) return std::nullopt;
  platform::Bytes id;
  if (!platform::from_hex(name.substr(21), id) || id.size() != 16) return std::nullopt;
  if (size > kMaxBodyBytes) return std::nullopt;
  Candidate c;
  c.generation = *generation;
  std::copy(id.begin(), id.end(), c.id.begin());
  c.len = size;
  return c;
}

std::vector<Candidate> candidates_from_listing(const std::vector<Entry>& listed, std::string_view folder) {
  std::vector<Candidate> out;
  for (const Entry& e : listed) {
    if (e.key.size() < folder.size() || e.key.compare(0, folder.size(), folder) != 0) continue;
    if (auto c = parse_listed_name(std::string_view(e.key).substr(folder.size()), e.size)) out.push_back(*c);
  }
  // Sorting before the cut keeps the highest generations. Being stable, it leaves two bodies of
  // the same generation in listing order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Candidate& a, const Candidate& b) { return a.generation > b.generation; });
  if (out.size() > kMaxListedCandidates) out.resize(kMaxListedCandidates);
  return out;
}

}  // namespace pelk::snapshot
