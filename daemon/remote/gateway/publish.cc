/*
 * Drives one publish request through up to three stages: pack promotion, staging of a large
 * manifest, and the publication post itself. publish_from runs them in that order, because the
 * publication body carries only a hash of a staged manifest, so the object must be in the
 * workspace first. The caller's `promoted` counter is the state kept between calls, letting a
 * later call resume where promotion stopped. publish_body builds the JSON that is posted and
 * publish_reply maps status and body to an outcome. Answers the outbox can act on come back as
 * outcomes; the rest become R2Error.
 */
#include "daemon/remote/gateway/publish.h"

#include "daemon/remote/gateway/json.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/log.h"

namespace pelk::gateway {
namespace {

std::string sha256_hex(std::span<const uint8_t> bytes) {
  auto digest = platform::sha256(bytes);
  return platform::to_hex(digest);
}

std::string promotions_body(const std::vector<std::string>& batch) {
  std::string out = "{\"packs\":[";
  for (size_t i = 0; i < batch.size(); i++) {
    if (i) out += ",";
    out += quote(batch[i]);
  }
  return out + "]}";
}

// Used once status and result have already matched but the number that outcome needs is absent, so
// the error quotes the whole body.
R2Error reply_has_no(std::string_view key, const std::string& body) {
  return R2Error::protocol("the gateway's publication reply has no " + std::string(key) + ": " + body);
}


}  // namespace

// The key depends only on the prefix and the manifest bytes, so a repeated attempt with the same
// manifest looks at the same object. Prefixes "d/drv/w/dev/" and "d/drv/w/dev" both give
// "d/drv/w/dev/m/" followed by 64 hex digits.
std::string staged_manifest_key(std::string_view workspace_prefix, std::span<const uint8_t> manifest) {
  while (workspace_prefix.ends_with('/')) workspace_prefix.remove_suffix(1);
  return std::string(workspace_prefix) + "/m/" + sha256_hex(manifest);
}

std::string publish_body(const outbox::PublishRequest& r) {
  bool live = r.kind == outbox::Kind::Live;
  std::string out = "{\"file_key\":" + quote(r.public_id) +
                    ",\"expected_version\":" + std::to_string(r.expected) + ",\"op_id\":" + quote(r.op_id) +
                    ",\"incarnation\":" + std::to_string(r.incarnation) + ",\"kind\":" +
                    (live ? "\"live\"" : "\"tombstone\"");
  if (live) {
    // The limit is inclusive and must agree with the staging test in publish_from: 1048576 bytes
    // go inline, 1048577 are named by hash. If the two differed, the body could name an object
    // that was not staged.
    if (r.manifest.size() <= kInlineManifest) {
      out += ",\"manifest\":\"" + base64url(r.manifest) + "\"";
    } else {
      out += ",\"manifest_sha256\":\"" + sha256_hex(r.manifest) + "\"";
    }
  }
  out += ",\"packs\":[";
  for (size_t i = 0; i < r.packs.size(); i++) {
    if (i) out += ",";
    out += quote(r.packs[i]);
  }
  out += "]";
  if (!r.ranges.empty()) {
    out += ",\"ranges\":{";
    // Range lists pair with packs by index, and the shorter list decides. With packs a and b and
    // one range list, only a gets an entry.
    size_t n = std::min(r.packs.size(), r.ranges.size());
    for (size_t i = 0; i < n; i++) {
      if (i) out += ",";
      out += quote(r.packs[i]) + ":[";
      for (size_t j = 0; j < r.ranges[i].size(); j++) {
        if (j) out += ",";
        // Pairs are flattened into one array, so {0,10} and {20,5} become [0,10,20,5].
        out += std::to_string(r.ranges[i][j].first) + "," + std::to_string(r.ranges[i][j].second);
      }
      out += "]";
    }
    out += "}";
  }
  return out + "}";
}

// An outcome needs the status and the result word to agree: "published" counts only with 200 or
// 201, so a 202 saying "published" ends as a protocol error below.
Result<outbox::PublishOutcome, R2Error> publish_reply(uint16_t status, std::string_view path,
                                                      const std::string& body) {
  auto result = string_field(body, "result");
  if (result == "published" && (status == 200 || status == 201)) {
    auto version = u64_field(body, "version");
    if (!version) return Err(reply_has_no("version", body));
    return outbox::PublishOutcome(
        outbox::Accepted{*version, string_field(body, "manifest_key"), flag_field(body, "replayed")});
  }
  if (status == 409 && result == "fenced") {
    auto inc = u64_field(body, "incarnation");
    if (!inc) return Err(reply_has_no("incarnation", body));
    return outbox::PublishOutcome(outbox::Fenced{*inc});
  }
  if (status == 409 && result == "conflict") {
    auto version = u64_field(body, "version");
    if (!version) return Err(reply_has_no("version", body));
    return outbox::PublishOutcome(outbox::Conflict{*version});
  }
  if (status == 409) return Err(unexpected("POST", path, Reply{status, body}));
  if (status == 422) {
    auto missing = string_array(body, "missing");
    // An empty or absent list names nothing to supply, so such a 422 is an error and not a Missing
    // outcome.
    if (missing && !missing->empty()) return outbox::PublishOutcome(outbox::Missing{*missing});
    return Err(unexpected("POST", path, Reply{status, body}));
  }
  if (status >= 200 && status <= 299) {
    return Err(R2Error::protocol("the gateway answered " + std::to_string(status) +
                                 " to a publication without publishing: " + body));
  }
  return Err(unexpected("POST", path, Reply{status, body}));
}

Result<outbox::PublishOutcome, R2Error> publish_from(const Gateway& gw, std::string_view drive,
                                                     const outbox::PublishRequest& request,
                                                     const std::optional<Workspace>& workspace,
                                                     uint64_t& promoted,
                                                     std::optional<std::chrono::nanoseconds> deadline,
                                                     const platform::NanosClock& clock) {
  const bool live = request.kind == outbox::Kind::Live;
  const uint64_t packs = request.packs.size();
  const uint64_t manifest_len = request.manifest.size();
  // The limits apply to live versions only; a tombstone passes whatever its size. The check comes
  // before the first request, so a refusal leaves the gateway and the counter untouched.
  if (live && (manifest_len > outbox::kMaxManifestBytes || packs > outbox::kMaxPacks)) {
    return Err(R2Error::config("too large to publish: its manifest is " + std::to_string(manifest_len) +
                               " bytes in " + std::to_string(packs) + " packs, and a drive publishes at most " +
                               std::to_string(outbox::kMaxManifestBytes) + " bytes in " +
                               std::to_string(outbox::kMaxPacks) + " packs"));
  }
  const std::string base = "/v1/drives/" + std::string(drive);

  // Requests of 512 packs or fewer skip this phase, as does one whose counter already covers the
  // list.
  if (packs > kPromoteAbove && promoted < packs) {
    const int64_t started = clock();
    bool first = true;
    const std::string path = base + "/promotions";
    while (promoted < packs) {
      // The deadline is looked at between batches, never before the first, so a call with a very
      // short deadline still attempts one batch. A batch in progress is not cut off, nor are its
      // reposts.
      if (!first && deadline && std::chrono::nanoseconds(clock() - started) >= *deadline) {
        return outbox::PublishOutcome(outbox::Promoting{promoted, packs});
      }
      first = false;
      // For 1200 packs, `end` runs 512, 1024, 1200, so the last batch holds 176.
      uint64_t end = std::min(packs, promoted + kPromotionBatch);
      std::vector<std::string> batch(request.packs.begin() + static_cast<std::ptrdiff_t>(promoted),
                                     request.packs.begin() + static_cast<std::ptrdiff_t>(end));
      bool not_offered = false;
      while (true) {
        PELK_ASSIGN(Reply r, gw.post(path, promotions_body(batch)));
        if (r.status == 404 && string_field(r.body, "error") == "not found") {
          not_offered = true;
          break;
        }
        if (r.status != 200) return Err(unexpected("POST", path, r));
        auto missing = string_array(r.body, "missing");
        auto deferred = string_array(r.body, "deferred");
        if (!missing || !deferred) {
          return Err(R2Error::protocol("the gateway's promotion reply has no missing and deferred lists: " +
                                       r.body));
        }
        if (!missing->empty()) return outbox::PublishOutcome(outbox::Missing{*missing});
        // Reposting an unchanged batch could go on without end, so a reply that deferred all of it
        // stops the call. After a partial deferral only the deferred packs are posted again.
        if (deferred->size() == batch.size()) {
          return Err(R2Error::http("the gateway promoted none of a batch of " + std::to_string(batch.size()) +
                                   " packs in its time"));
        }
        if (deferred->empty()) break;
        batch = std::move(*deferred);
      }
      if (not_offered) break;  // this gateway does not promote: publish at once
      // Advances only when the whole batch is through. A failure halfway leaves the counter at the
      // batch's start, and the next call offers that batch again from its first pack.
      promoted = end;
    }
  }

  std::optional<std::string> staged;
  if (live && manifest_len > kInlineManifest) {
    if (!workspace || workspace->client == nullptr) {
      return Err(R2Error::config("a " + std::to_string(manifest_len) +
                                 " byte manifest must be staged, and this drive issued no workspace credential"));
    }
    std::string key = staged_manifest_key(workspace->prefix, request.manifest);
    PELK_ASSIGN(std::optional<uint64_t> there, workspace->client->head_len(key));
    // An object of the right length under this hash-derived key is reused, which spares a second
    // upload after an earlier undecided attempt. A missing object or another length leads to a
    // put.
    if (!there || *there != manifest_len) {
      PELK_TRY(workspace->client->put_with(key, request.manifest, s3::send_limit_for(manifest_len),
                                           std::nullopt, nullptr));
    }
    staged = key;
  }

  const std::string path = base + "/publications";
  PELK_ASSIGN(Reply r, gw.post(path, publish_body(request)));
  // Only a 503 with this reason restarts promotion; another 503 goes on to publish_reply and
  // becomes an error.
  if (r.status == 503 && string_field(r.body, "reason") == "promote") {
    promoted = 0;
    return outbox::PublishOutcome(outbox::Promoting{0, packs});
  }
  PELK_ASSIGN(outbox::PublishOutcome outcome, publish_reply(r.status, path, r.body));
  // Accepted and Conflict settle the op. After Fenced or Missing, or an error returned above, the
  // staged object stays so that the next attempt can find it.
  bool decided = std::holds_alternative<outbox::Accepted>(outcome) ||
                 std::holds_alternative<outbox::Conflict>(outcome);
  if (staged && decided) {
    auto removed = workspace->client->delete_object(*staged);
    // The gateway has already decided, so a failed delete is only logged; returning it as an error
    // would hide the outcome from the caller.
    if (!removed.ok()) {
      log_line("pelkos-r2: the staged manifest " + *staged +
               " was not deleted after its publication was decided, and stays in the workspace: " +
               removed.error().text());
    }
  }
  return outcome;
}

}  // namespace pelk::gateway
