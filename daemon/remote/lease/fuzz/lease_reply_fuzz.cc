// The gateway's answer to a credentials request. The selector byte picks the status it came with
// (201 mostly); the rest is its body. An answer is a lease due for refresh before it expires, or
// an error sentence; no secret of the body (a key or a token) ever reaches that sentence unless the
// fields a refusal may show carry the same text. A secret is watched for when it holds "SECRET" or
// "TOKEN", as the seeds' do: the sentences name fields and numbers of the body, and a secret that
// happens to read as one of those is no leak.
#include <string>

#include "daemon/remote/gateway/json.h"
#include "daemon/remote/lease/lease.h"
#include "testing/fuzz.h"

namespace {

using pelk::fuzz::check;

constexpr uint16_t kStatuses[] = {201, 201, 201, 201, 200, 400, 401, 403, 404, 409, 429, 500, 503};
constexpr std::string_view kPath = "/v1/drives/drv/credentials";

bool shown_elsewhere(const std::string& secret, const std::string& body) {
  for (std::string_view key : {"reason", "detail"}) {
    auto v = pelk::gateway::string_field(body, key);
    if (v && (v->find(secret) != std::string::npos || pelk::gateway::quote(*v).find(secret) != std::string::npos)) {
      return true;
    }
  }
  return kPath.find(secret) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::lease;
  const auto [selector, rest] = pelk::fuzz::split(data, size);
  const uint16_t status = kStatuses[selector % std::size(kStatuses)];
  const std::string body(pelk::fuzz::text(rest.data(), rest.size()));
  const Moment now{1'000'000, 5};
  auto lease = lease_reply(status, kPath, body, now);
  if (lease.ok()) {
    check(status == 201, "a lease was read from an answer other than 201");
    check(lease->refresh_at < lease->expires_at, "a lease is due for refresh only once it expired");
    check(now <= lease->refresh_at, "a lease was due for refresh before it arrived");
    if (lease->write) {
      check(lease->write->refresh_at < lease->write->expires_at, "a workspace lease is due only once it expired");
      check(lease->refresh_at <= lease->write->refresh_at, "the lease is renewed after its workspace credential");
    }
    return 0;
  }
  const std::string text = lease.error().text();
  check(!text.empty(), "a credentials answer was refused without a sentence");
  for (std::string_view key : {"secretAccessKey", "sessionToken", "write_secretAccessKey", "write_sessionToken"}) {
    auto secret = pelk::gateway::string_field(body, key);
    if (!secret || (secret->find("SECRET") == std::string::npos && secret->find("TOKEN") == std::string::npos) ||
        shown_elsewhere(*secret, body)) {
      continue;
    }
    check(text.find(*secret) == std::string::npos, "a secret of the answer reached its error text");
  }
  return 0;
}
