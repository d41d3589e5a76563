/*
 * Builds the gateway's compaction requests and turns its JSON replies into compact types. The
 * reply functions take a status and a body and do no I/O, so they can be used without a gateway;
 * the path they receive serves error texts. DriveCompaction joins the two halves for one drive and
 * flattens R2Error to plain text for the Authority interface. Relocation lookups are the one call
 * that may split into several requests, sent in groups of parallel threads.
 */
#include "daemon/remote/gateway/compaction.h"

#include <optional>
#include <thread>

#include "daemon/remote/gateway/json.h"
#include "platform/threads.h"

namespace pelk::gateway {
namespace {

// Changes slashes and nothing else: "c/dev/p/x" becomes "c%2Fdev%2Fp%2Fx". A key must therefore
// hold no other character with a meaning in a query, such as "&" or "%".
std::string slashes_encoded(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '/') out += "%2F";
    else out += c;
  }
  return out;
}

R2Error has_no(std::string_view key, std::string_view text) {
  return R2Error::protocol("the gateway's reply has no " + std::string(key) + ": " + std::string(text));
}

}  // namespace

// Ranges go out as one flat list and versions as nested pairs: ranges (0, 300) and (600, 40) with
// version 3 of "theirs" give "ranges":[0,300,600,40] and "versions":[["theirs",3]]. Empty lists
// become [].
std::string compaction_body(std::string_view old_pack, std::string_view new_pack,
                            const std::vector<compact::Range>& ranges,
                            const std::vector<compact::Version>& versions) {
  std::string out = "{\"old\":" + quote(old_pack) + ",\"new\":" + quote(new_pack) + ",\"ranges\":[";
  for (size_t i = 0; i < ranges.size(); i++) {
    if (i) out += ",";
    out += std::to_string(ranges[i].first) + "," + std::to_string(ranges[i].second);
  }
  out += "],\"versions\":[";
  for (size_t i = 0; i < versions.size(); i++) {
    if (i) out += ",";
    out += "[" + quote(versions[i].first) + "," + std::to_string(versions[i].second) + "]";
  }
  return out + "]}";
}

// Sorts the reply three ways: an outcome without a reason means switched, an outcome with a reason
// means the gateway refused, and an error means the reply settles neither. A refusal is thus a
// successful result, and callers must look inside it.
Result<compact::SwitchOutcome, R2Error> compaction_reply(uint16_t status, std::string_view path,
                                                         const std::string& body) {
  auto outcome = string_field(body, "outcome");
  // Status and word must agree; a 200 without "switched" falls through to the protocol error
  // further down.
  if (outcome == "switched" && (status == 200 || status == 201)) return compact::SwitchOutcome{};
  if (status == 409 && outcome == "refused") {
    auto reason = string_field(body, "reason");
    if (!reason) return Err(has_no("reason", body));
    return compact::SwitchOutcome{*reason};
  }
  if (status == 409) return Err(unexpected("POST", path, Reply{status, body}));
  // A 422 counts as a refusal even when its body lacks both fields. With reason "r" and error "e"
  // the text is "refused (422, r): e"; without a reason it is "refused (422): e".
  if (status == 422) {
    std::string error = string_field(body, "error").value_or("");
    auto reason = string_field(body, "reason");
    return compact::SwitchOutcome{reason ? "refused (422, " + *reason + "): " + error
                                         : "refused (422): " + error};
  }
  if (status >= 200 && status <= 299) {
    return Err(R2Error::protocol("the gateway answered " + std::to_string(status) +
                                 " to a compaction without switching: " + body));
  }
  return Err(unexpected("POST", path, Reply{status, body}));
}

// One malformed item fails the whole reply, so a caller never works from a partial list of
// references.
Result<std::vector<compact::Reference>, R2Error> references_reply(uint16_t status, std::string_view path,
                                                                  const std::string& body) {
  if (status != 200) return Err(unexpected("GET", path, Reply{status, body}));
  auto items = objects_in(body, "versions");
  if (!items) return Err(R2Error::protocol("the references reply has no versions array: " + body));
  std::vector<compact::Reference> out;
  for (const auto& item : *items) {
    compact::Reference ref;
    auto file_key = string_field(item, "file_key");
    if (!file_key) return Err(has_no("file_key", item));
    auto version = u64_field(item, "version");
    if (!version) return Err(R2Error::protocol("a reference has no version: " + item));
    auto manifest_key = string_field(item, "manifest_key");
    if (!manifest_key) return Err(has_no("manifest_key", item));
    out.push_back(compact::Reference{*file_key, *version, *manifest_key});
  }
  return out;
}

Result<std::vector<compact::Relocation>, R2Error> relocations_reply(uint16_t status, std::string_view path,
                                                                    const std::string& body) {
  if (status != 200) return Err(unexpected("GET", path, Reply{status, body}));
  auto items = objects_in(body, "relocations");
  if (!items) return Err(R2Error::protocol("the relocations reply has no relocations array: " + body));
  std::vector<compact::Relocation> out;
  for (const auto& item : *items) {
    auto numbers = u64_array(item, "ranges");
    // The numbers are offset and length in turn, so [0,300,600,40] means (0, 300) and (600, 40).
    // The even count is what makes the i + 1 reads below valid.
    if (!numbers || numbers->empty() || numbers->size() % 2 != 0) {
      return Err(R2Error::protocol("a relocation has no (offset, length) pairs: " + item));
    }
    compact::Relocation rel;
    for (size_t i = 0; i < numbers->size(); i += 2) {
      // Checked before the cast, which would otherwise wrap: a length of 4294967296 would become
      // 0.
      if ((*numbers)[i + 1] > UINT32_MAX) {
        return Err(R2Error::protocol("a relocated range is longer than a block can be: " + item));
      }
      rel.ranges.emplace_back((*numbers)[i], static_cast<uint32_t>((*numbers)[i + 1]));
    }
    auto old_pack = string_field(item, "old");
    if (!old_pack) return Err(has_no("old", item));
    auto new_pack = string_field(item, "new");
    if (!new_pack) return Err(has_no("new", item));
    rel.old_pack = *old_pack;
    rel.new_pack = *new_pack;
    out.push_back(std::move(rel));
  }
  return out;
}

// Sends all the packs in one request and does not check their number; relocations keeps it within
// kRelocationChunk and does not call this with an empty list.
Result<std::vector<compact::Relocation>, R2Error> relocations_once(
    const Gateway& gw, std::string_view drive, const std::vector<std::string>& packs) {
  std::string query;
  for (const auto& p : packs) {
    if (!query.empty()) query += "&";
    query += "pack=" + slashes_encoded(p);
  }
  std::string path = "/v1/drives/" + std::string(drive) + "/relocations?" + query;
  PELK_ASSIGN(Reply r, gw.get(path));
  return relocations_reply(r.status, path, r.body);
}

// Cuts the packs into chunks and asks for them group by group, each group finishing before the
// next starts. 1000 packs make 20 chunks, sent as groups of 8, 8 and 4. Up to 50 packs need one
// request, made on the calling thread.
Result<std::vector<compact::Relocation>, R2Error> relocations(const Gateway& gw, std::string_view drive,
                                                              const std::vector<std::string>& packs) {
  if (packs.empty()) return std::vector<compact::Relocation>{};
  if (packs.size() <= kRelocationChunk) return relocations_once(gw, drive, packs);
  std::vector<std::vector<std::string>> chunks;
  for (size_t i = 0; i < packs.size(); i += kRelocationChunk) {
    size_t end = std::min(packs.size(), i + kRelocationChunk);
    chunks.emplace_back(packs.begin() + static_cast<std::ptrdiff_t>(i),
                        packs.begin() + static_cast<std::ptrdiff_t>(end));
  }
  std::vector<compact::Relocation> out;
  using Answer = std::optional<Result<std::vector<compact::Relocation>, R2Error>>;
  for (size_t g = 0; g < chunks.size(); g += kRelocationFanOut) {
    size_t group_end = std::min(chunks.size(), g + kRelocationFanOut);
    // One slot per chunk, sized before any thread starts. Each thread fills its own slot, so no
    // lock is needed as long as the vector is not resized.
    std::vector<Answer> answers(group_end - g);
    {
      std::vector<std::jthread> threads;
      for (size_t c = g; c < group_end; c++) {
        try {
          // The chunk number is copied because the loop moves on while the thread runs; the rest
          // is captured by reference and outlives the join.
          threads.emplace_back([&, c] {
            // An exception leaving a thread would end the process. Storing it as an error also
            // fills the slot, which is read below without a check for emptiness.
            std::string failure = platform::run_caught(
                [&] { answers[c - g].emplace(relocations_once(gw, drive, chunks[c])); });
            if (!failure.empty()) answers[c - g].emplace(Err(R2Error::http(failure)));
          });
        } catch (const std::system_error&) {
          // No thread to spare: ask on this one instead.
          answers[c - g].emplace(relocations_once(gw, drive, chunks[c]));
        }
      }
    }  // joins every thread of the group before any answer is read
    for (auto& a : answers) {
      // The first failure in chunk order ends the lookup: results gathered so far are dropped and
      // later groups are not sent.
      if (!a->ok()) return std::move(*a).failure();
      auto& rels = a->value();
      // Appending by slot keeps the order asked, whichever request finished first.
      out.insert(out.end(), std::make_move_iterator(rels.begin()), std::make_move_iterator(rels.end()));
    }
  }
  return out;
}

Result<std::vector<compact::Reference>, std::string> DriveCompaction::references(const std::string& pack) {
  std::string path = "/v1/drives/" + drive_ + "/references?pack=" + slashes_encoded(pack);
  auto r = gateway_.get(path);
  if (!r.ok()) return Err(r.error().text());
  auto refs = references_reply(r->status, path, r->body);
  if (!refs.ok()) return Err(refs.error().text());
  return std::move(refs).value();
}

// A refusal by the gateway comes back as a value with its reason; the error side means the request
// failed or its reply could not be used, so it does not show that the switch did not happen.
Result<compact::SwitchOutcome, std::string> DriveCompaction::switch_pack(
    const std::string& old_pack, const std::string& new_pack, const std::vector<compact::Range>& ranges,
    const std::vector<compact::Version>& versions) {
  std::string path = "/v1/drives/" + drive_ + "/compactions";
  auto r = gateway_.post(path, compaction_body(old_pack, new_pack, ranges, versions));
  if (!r.ok()) return Err(r.error().text());
  auto outcome = compaction_reply(r->status, path, r->body);
  if (!outcome.ok()) return Err(outcome.error().text());
  return std::move(outcome).value();
}

Result<std::vector<compact::Relocation>, std::string> DriveCompaction::relocations(
    const std::vector<std::string>& packs) {
  // The namespace is spelled out because the bare name would find this member function instead of
  // the free one.
  auto r = gateway::relocations(gateway_, drive_, packs);
  if (!r.ok()) return Err(r.error().text());
  return std::move(r).value();
}

}  // namespace pelk::gateway
