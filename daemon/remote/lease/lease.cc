/*
 * Obtains short-lived storage credentials from the gateway, checks them, and keeps one per drive.
 * lease posts the request and lease_reply turns the answer into a Lease, with a nested workspace
 * Lease when the answer carries one. Leases::credential serves the kept lease until its refresh
 * time, then renews it, falling back on the old one while that has not expired; its failures are
 * kept per drive for stalled to report. check_layout works separately on the facts of a lease and
 * decides which storage layout it stands for, or refuses it.
 */
#include "daemon/remote/lease/lease.h"

#include "daemon/remote/gateway/json.h"
#include "platform/log.h"

namespace pelk::lease {
namespace {

using gateway::string_field;
using gateway::u64_field;

// Names the missing key and nothing of the body, since the body may hold keys and tokens that must
// not reach an error text.
R2Error has_no(std::string_view key) {
  return R2Error::config("the gateway's credential has no " + std::string(key));
}

Result<std::string, R2Error> text_of(const std::string& body, std::string_view key) {
  auto v = string_field(body, key);
  if (!v) return Err(has_no(key));
  return *v;
}

Result<uint64_t, R2Error> number_of(const std::string& body, std::string_view key) {
  auto v = u64_field(body, key);
  if (!v) return Err(has_no(key));
  return *v;
}

// plus_seconds gives nothing when the sum does not fit, so an enormous lifetime becomes an error
// and not a wrapped time.
Result<Moment, R2Error> after(Moment now, uint64_t seconds) {
  auto m = now.plus_seconds(seconds);
  if (!m) {
    return Err(R2Error::config("the gateway minted a credential whose life of " + std::to_string(seconds) +
                               "s runs past the clock"));
  }
  return *m;
}

// What the caller may see of a refused credentials answer: the fields the daemon's text tests
// read ("reason", "detail", "retry", "retry_after"), never the rest of the body, which may carry
// secrets. A 2xx answer other than 201 keeps nothing at all.
std::string safe_excerpt(uint16_t status, const std::string& body) {
  if (status >= 200 && status <= 299) return "";
  std::string out;
  // The first field opens the object and later ones add a comma; the brace is closed at the end
  // only if something was added. A body with a retry flag and reason "busy" gives
  // {"retry":true,"reason":"busy"}, and one with none of the four fields gives an empty string.
  auto add = [&](std::string field) { out += (out.empty() ? "{" : ",") + field; };
  if (auto v = u64_field(body, "retry_after")) add("\"retry_after\":" + std::to_string(*v));
  if (gateway::flag_field(body, "retry")) add("\"retry\":true");
  if (auto v = string_field(body, "reason")) add("\"reason\":" + gateway::quote(*v));
  if (auto v = string_field(body, "detail")) add("\"detail\":" + gateway::quote(*v));
  return out.empty() ? "" : out + "}";
}

// Strips the scheme and trailing slashes, because client() passes the store a bare host, with its
// port if there is one.
std::string host_of(std::string_view endpoint) {
  if (endpoint.starts_with("https://")) endpoint.remove_prefix(8);
  else if (endpoint.starts_with("http://")) endpoint.remove_prefix(7);
  while (endpoint.ends_with('/')) endpoint.remove_suffix(1);
  return std::string(endpoint);
}

}  // namespace

// Only a 201 is read as a lease. Each required field that is absent ends the call with an error,
// so a partly filled lease is not returned.
Result<Lease, R2Error> lease_reply(uint16_t status, std::string_view path, const std::string& body,
                                   Moment now) {
  if (status != 201) {
    if (path.starts_with('/')) path.remove_prefix(1);
    return Err(R2Error::status_error("POST", path, status, safe_excerpt(status, body)));
  }
  PELK_ASSIGN(uint64_t expires, number_of(body, "expires_in_seconds"));
  PELK_ASSIGN(uint64_t refresh, number_of(body, "refresh_in_seconds"));
  // Equality is refused too: a refresh at 900s of a 900s life would leave no time to renew while
  // the old credential still works.
  if (refresh >= expires) {
    return Err(R2Error::config("the gateway minted a credential due for refresh at " + std::to_string(refresh) +
                               "s of a " + std::to_string(expires) + "s life"));
  }
  Lease out;
  // This one field decides whether there is a workspace credential. Without it `write` stays
  // empty; with it, the other write fields become required. Endpoint and bucket have no write
  // variant and are shared with the main credential.
  if (string_field(body, "write_accessKeyId")) {
    PELK_ASSIGN(uint64_t w_expires, number_of(body, "write_expires_in_seconds"));
    PELK_ASSIGN(uint64_t w_refresh, number_of(body, "write_refresh_in_seconds"));
    if (w_refresh >= w_expires) {
      return Err(R2Error::config("the gateway minted a workspace credential due for refresh at " +
                                 std::to_string(w_refresh) + "s of a " + std::to_string(w_expires) + "s life"));
    }
    auto w = std::make_shared<Lease>();
    w->access_key_id = *string_field(body, "write_accessKeyId");
    PELK_ASSIGN(w->secret_access_key, text_of(body, "write_secretAccessKey"));
    PELK_ASSIGN(w->session_token, text_of(body, "write_sessionToken"));
    PELK_ASSIGN(w->endpoint, text_of(body, "endpoint"));
    PELK_ASSIGN(w->bucket, text_of(body, "bucket"));
    PELK_ASSIGN(w->prefix, text_of(body, "write_prefix"));
    PELK_ASSIGN(w->scope, text_of(body, "write_scope"));
    PELK_ASSIGN(w->expires_at, after(now, w_expires));
    PELK_ASSIGN(w->refresh_at, after(now, w_refresh));
    out.write = std::move(w);
  }
  PELK_ASSIGN(out.access_key_id, text_of(body, "accessKeyId"));
  PELK_ASSIGN(out.secret_access_key, text_of(body, "secretAccessKey"));
  PELK_ASSIGN(out.session_token, text_of(body, "sessionToken"));
  PELK_ASSIGN(out.endpoint, text_of(body, "endpoint"));
  PELK_ASSIGN(out.bucket, text_of(body, "bucket"));
  PELK_ASSIGN(out.prefix, text_of(body, "prefix"));
  PELK_ASSIGN(out.scope, text_of(body, "scope"));
  // Kept optional, because check_layout treats an answer without a layout differently from one
  // that states it.
  out.storage_layout = u64_field(body, "storage_layout");
  PELK_ASSIGN(out.expires_at, after(now, expires));
  PELK_ASSIGN(out.refresh_at, after(now, refresh));
  // Both credentials come from one answer and are renewed together, so the earlier refresh time
  // counts. With refresh at 600s and 300s, the lease is due at 300s. The time only moves earlier,
  // so it stays before expires_at.
  if (out.write && out.write->refresh_at < out.refresh_at) out.refresh_at = out.write->refresh_at;
  return out;
}

Result<Lease, R2Error> lease(const Gateway& gw, std::string_view drive) {
  return lease(gw, drive, Moment::now);
}

Result<Lease, R2Error> lease(const Gateway& gw, std::string_view drive, const std::function<Moment()>& clock) {
  std::string path = "/v1/drives/" + std::string(drive) + "/credentials";
  PELK_ASSIGN(gateway::Reply r, gw.post(path, std::nullopt));
  // Read after the post returns, so lifetimes count from the answer's arrival and a slow request
  // cannot make a lease due before it arrived.
  Moment now = clock();
  return lease_reply(r.status, path, r.body, now);
}

LayoutFacts Lease::layout_facts() const {
  LayoutFacts f{storage_layout, scope, prefix, std::nullopt};
  if (write) f.write_prefix = write->prefix;
  return f;
}

// Builds a new client on each call. The session token is set separately and belongs to the same
// credential as the two keys. Called on the lease in `write`, it gives a client for the workspace.
s3::R2 Lease::client() const {
  s3::R2 r(host_of(endpoint), bucket, access_key_id, secret_access_key);
  r.set_session_token(session_token);
  return r;
}

// Returns 1 or 2, or a sentence saying why the credential is refused. `pinned` is the layout seen
// earlier for this drive, empty if there is none.
Result<uint64_t, std::string> check_layout(const LayoutFacts& f, std::string_view drive_view,
                                           std::optional<uint64_t> pinned) {
  const std::string drive(drive_view);
  // A workspace prefix without a stated layout skips this block and is held to the layout 2 rules.
  // Otherwise no layout or layout 1 gives 1, layout 2 goes on to the checks below, and a number
  // such as 3 is refused.
  if (!f.write_prefix || f.layout) {
    if (!f.layout || *f.layout == 1) {
      // An empty `pinned` compares unequal to 2, so a drive not seen before is accepted as layout
      // 1.
      if (pinned == 2u) {
        return Err("DOWNGRADE REFUSED: this Mac has seen drive " + drive +
                   " as layout 2, and the gateway now answers " +
                   (f.layout ? "layout " + std::to_string(*f.layout) : std::string("no layout")) + " with a " +
                   f.scope + " credential over " + f.prefix +
                   "; a drive's layout cannot change, so nothing will be shipped or published with it");
      }
      return uint64_t{1};
    }
    if (*f.layout != 2) {
      return Err("drive " + drive + " is storage layout " + std::to_string(*f.layout) +
                 ", which this client does not know, so nothing is written");
    }
  }
  const std::string expected = "d/" + drive + "/";
  // The match is exact: for drive "drv" only "d/drv/" passes, so neither a wider prefix nor a
  // narrower one is accepted.
  if (f.prefix != expected) {
    return Err("the gateway minted a credential over " + f.prefix + " for drive " + drive +
               ", whose prefix is " + expected);
  }
  if (f.scope != kReadOnlyScope) {
    return Err("the gateway says drive " + drive + " is layout 2 but minted a " + f.scope +
               " credential over " + f.prefix +
               ": on layout 2 no client may write committed keys, so this credential is not used to write");
  }
  // An absent workspace prefix is accepted here; a present one must lie under the drive's "w/"
  // folder, such as "d/drv/w/dev/".
  if (f.write_prefix && !f.write_prefix->starts_with(f.prefix + "w/")) {
    return Err("the workspace credential for drive " + drive + " is scoped to " + *f.write_prefix +
               ", outside " + f.prefix + "w/");
  }
  return uint64_t{2};
}

// Returns a copy. A stall does not mean the drive has no credential: it is also noted while an old
// lease is still in use.
std::optional<Stall> Leases::stalled(const std::string& drive) const {
  auto it = stalls_.find(drive);
  if (it == stalls_.end()) return std::nullopt;
  return it->second;
}

void Leases::note(const std::string& drive, const R2Error& e) {
  stalls_[drive] = Stall{gateway::fault_of(e), e.text()};
}

// The returned pointer refers to the entry in leases_. A renewal overwrites that entry in place,
// and a failed renewal past the expiry erases it, so callers should not hold the pointer across
// another call for the same drive.
Result<const Lease*, R2Error> Leases::credential(const std::string& drive, Moment now) {
  auto it = leases_.find(drive);
  if (it != leases_.end() && now < it->second.refresh_at) return &it->second;
  if (it == leases_.end()) {
    auto fresh = lease(gateway_, drive, clock_);
    if (!fresh.ok()) {
      // Nothing is stored in leases_ on failure, so the next call asks the gateway again.
      note(drive, fresh.error());
      return std::move(fresh).failure();
    }
    stalls_.erase(drive);
    auto placed = leases_.insert_or_assign(drive, std::move(fresh).value());
    return &placed.first->second;
  }
  // Renewal due.
  auto left = Moment::saturating_duration_since(it->second.expires_at, now);
  auto fresh = lease(gateway_, drive, clock_);
  if (fresh.ok()) {
    stalls_.erase(drive);
    it->second = std::move(fresh).value();
    return &it->second;
  }
  // The clock is read again: a renewal that took long may itself have run past the expiry, and a
  // credential past its expiry is never handed out.
  Moment after_try = clock_();
  // The caller's `now` may be ahead of what clock_ gives; taking the later of the two keeps a
  // lease already expired at `now` from being handed out.
  if (after_try < now) after_try = now;
  if (after_try < it->second.expires_at) {
    log_line("pelkos-r2: drive " + drive +
             ": credential refresh FAILED, still using the one in hand which expires in " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(left).count()) +
             "s: " + fresh.error().text());
    // The caller gets a usable lease, so the stall entry is how the failed renewal shows. The
    // lease is still past its refresh time, and the next call tries again.
    note(drive, fresh.error());
    return &it->second;
  }
  // With the entry gone, the next call takes the path for a drive without a lease.
  leases_.erase(it);
  note(drive, fresh.error());
  return Err(R2Error::config("the credential for drive " + drive +
                             " expired and the gateway would not mint another, so this drive cannot be read: " +
                             fresh.error().text()));
}

}  // namespace pelk::lease
