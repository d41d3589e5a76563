// What message integrity and logon cost the SMB server: signing a 1 MiB message in place with
// AES-128-CMAC (3.x) and HMAC-SHA-256 (2.x), verifying it, and one NTLMv2 authenticate.
#include <benchmark/benchmark.h>

#include "smb/protocol/auth/ntlm.h"
#include "smb/protocol/auth/signing.h"
#include "smb/protocol/auth/testing/ntlm_client.h"

namespace {

namespace ntlm = pelk::smb::ntlm;
namespace sign = pelk::smb::sign;

constexpr size_t kMiB = size_t{1} << 20;
constexpr uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Fills the buffer with a fixed pattern, so runs sign the same bytes. The cast keeps the low eight
// bits: i = 0, 1, 2 give 7, 138, 13 (269 - 256). As 131 is odd, the pattern repeats after 256
// bytes.
std::vector<uint8_t> message() {
  std::vector<uint8_t> m(kMiB);
  for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(i * 131 + 7);
  return m;
}

void BM_Sign(benchmark::State& state) {
  const bool aes_cmac = state.range(0) == 1;
  auto m = message();
  for (auto _ : state) {
    // The same buffer is signed again on each pass, so no 1 MiB copy enters the timing.
    auto r = sign::sign(m, kKey, aes_cmac);
    if (!r.ok()) state.SkipWithError("sign failed");
    benchmark::DoNotOptimize(m.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
  state.SetLabel(aes_cmac ? "AES-128-CMAC" : "HMAC-SHA-256");
}
// Argument 1 runs AES-128-CMAC and 0 runs HMAC-SHA-256, each reported under its own label.
BENCHMARK(BM_Sign)->Arg(1)->Arg(0);

void BM_Verify(benchmark::State& state) {
  const bool aes_cmac = state.range(0) == 1;
  // Signed once before the loop with the key and algorithm that verify uses; a mismatch in either
  // would make verification fail.
  auto m = message();
  (void)sign::sign(m, kKey, aes_cmac);
  for (auto _ : state) {
    if (!sign::verify(m, kKey, aes_cmac).ok()) state.SkipWithError("verify failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
  state.SetLabel(aes_cmac ? "AES-128-CMAC" : "HMAC-SHA-256");
}
BENCHMARK(BM_Verify)->Arg(1)->Arg(0);

// One logon's check: the table lookup, NTOWFv2, the proof, the key exchange and the AV pairs.
void BM_Authenticate(benchmark::State& state) {
  // The server and the client's response must use this same challenge, because the NTLMv2 proof is
  // computed over it.
  const std::array<uint8_t, 8> challenge = {9, 8, 7, 6, 5, 4, 3, 2};
  ntlm::NtlmServer server("PELKDRIVE", challenge, 0x01d9000011112222);
  (void)server.step1_negotiate(pelk::smb::testing::negotiate_message(ntlm::kServerFlags));
  (void)server.challenge();
  ntlm::Users users;
  users.emplace("bench", ntlm::UserCreds::from_password("pelk-pass"));
  // NTOWFv2 mixes the user and domain names into the key, so both must agree with the names in the
  // fields below, and the hash must come from the same table entry the server looks up.
  auto key = ntlm::ntowf_v2(users.at("bench").nt_hash, "bench", "WORKGROUP");
  auto blob = pelk::smb::testing::client_blob(0x01d9000011112222, {1, 2, 3, 4, 5, 6, 7, 8},
                                              pelk::smb::testing::av_pairs({}));
  pelk::smb::testing::AuthenticateFields fields{.nt_response = pelk::smb::testing::ntlmv2_response(key, challenge, blob),
                                                .domain_name = "WORKGROUP",
                                                .user_name = "bench",
                                                .workstation = "CLIENT",
                                                .encrypted_random_session_key = std::vector<uint8_t>(16, 0x33)};
  // The client's message is built once, so only the server's check is timed.
  const auto message = pelk::smb::testing::authenticate_message(fields);
  for (auto _ : state) {
    // Each pass gives the same server the same message; negotiate and challenge ran once, ahead of
    // the loop.
    auto r = server.authenticate(message, users);
    if (!r.ok()) state.SkipWithError("authenticate failed");
    benchmark::DoNotOptimize(r);
  }
  // One item is one logon, so the reported rate is logons per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Authenticate);

}  // namespace
