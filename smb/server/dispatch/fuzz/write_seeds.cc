// Writes the dispatch fuzz target's seed inputs into the folder given: the frames of the
// dispatch tests and of a logon as a client sends them, each input a selector byte and then
// Direct-TCP frames (see dispatch_fuzz.cc).
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "smb/server/dispatch/fuzz/fuzz_session.h"
#include "smb/server/dispatch/testing/raw_requests.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/testing/request_frames.h"

namespace {

using namespace pelk::smb;
using pelk::smb::testing::Bytes;
using pelk::smb::testing::RequestFields;

using namespace pelk::smb::fuzz_dispatch;
constexpr uint8_t kSigned = kSignRequests;

// The defaults name the session and tree the fuzz target sets up once a dialect is selected.
// Related requests override both ids with all ones and pass kFlagRelatedOperations, so that they
// take them from the request before.
Bytes on_session(Command command, uint64_t mid, Bytes body, uint32_t flags = 0, uint64_t sid = kSessionId,
                 uint32_t tid = kTreeId) {
  return testing::request(RequestFields{.command = command, .message_id = mid, .session_id = sid, .tree_id = tid,
                                        .flags = flags},
                          body);
}

// The selector has to be the first byte, because the fuzz target splits it off before it reads any
// frame. Each message then gets its own Direct-TCP length prefix, so a compound is passed here as
// one element and separate frames as several.
Bytes input(uint8_t selector, const std::vector<Bytes>& frames) {
  Bytes out{selector};
  for (const auto& f : frames) {
    const Bytes framed = testing::framed(f);
    out.insert(out.end(), framed.begin(), framed.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  // The folder must exist already: ofstream creates files but not directories. Binary mode keeps
  // the bytes from being translated on platforms that do so in text mode.
  const auto write = [&](const std::string& name, const Bytes& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  const uint16_t all_dialects[] = {0x0202, 0x0210, 0x0300, 0x0302, 0x0311};
  const Bytes negotiate = testing::request(RequestFields{.command = Command::Negotiate}, testing::negotiate_body(all_dialects));
  testing::LogonClient client(testing::kBenchUser, testing::kBenchPassword);
  // Only the first leg of a logon can be a fixed seed, since the client's next NTLM message
  // depends on the challenge the server sends back.
  const Bytes leg1 = testing::request(RequestFields{.command = Command::SessionSetup, .message_id = 1},
                                      testing::session_setup_body(client.first_token()));
  const Bytes raw_leg1 = testing::request(RequestFields{.command = Command::SessionSetup, .message_id = 1},
                                          testing::session_setup_body(client.first_token(true)));
  // With kNoDialect the fuzz target adds no session, so these inputs have to open with a negotiate
  // of their own. Seeds that select a dialect skip that step.
  write("negotiate-then-logon", input(kNoDialect, {negotiate, leg1}));
  write("negotiate-twice", input(kNoDialect, {negotiate, negotiate}));
  write("raw-ntlmssp-logon", input(kNoDialect, {negotiate, raw_leg1}));
  write("empty-security-buffer", input(kSmb311, {testing::request(RequestFields{.command = Command::SessionSetup},
                                                                   testing::session_setup_body({}))}));

  using V = std::vector<std::string_view>;
  // The wildcard offer leaves the dialect open, so an SMB2 NEGOTIATE follows it; the 2.002 offer
  // in the next seed settles the dialect, so the logon can follow at once.
  write("smb1-wildcard", input(kNoDialect, {testing::smb1_negotiate(V{"NT LM 0.12", "SMB 2.???"}), negotiate}));
  write("smb1-202", input(kNoDialect, {testing::smb1_negotiate(V{"NT LM 0.12", "SMB 2.002"}), leg1}));
  write("smb1-only", input(kNoDialect, {testing::smb1_negotiate(V{"PC NETWORK PROGRAM 1.0", "NT LM 0.12"})}));

  const Bytes related_logoff =
      on_session(Command::Logoff, 2, {4, 0, 0, 0}, kFlagRelatedOperations, ~uint64_t(0), ~uint32_t(0));
  struct SignedSeed {
    const char* name;
    uint8_t selector;
    bool aes;
  };
  // The aes flag has to match the selected dialect: SMB 2.1 signs with HMAC-SHA256 and SMB 3.0
  // with AES-CMAC. A seed with the wrong pairing would carry signatures that the selected dialect
  // does not use.
  for (const SignedSeed& seed : {SignedSeed{"signed-related-21", uint8_t(kSigned | kSmb210), false},
                                 SignedSeed{"signed-related-30", uint8_t(kSigned | kSmb300), true}}) {
    write(seed.name, input(seed.selector, {testing::signed_compound({on_session(Command::TreeConnect, 1, Bytes(9, 0)),
                                                                     related_logoff},
                                                                    session_key(), seed.aes)}));
  }
  const Bytes read = on_session(Command::Read, 1, testing::body_with_file(Command::Read, FileId{1, 1}));
  // 0xFF lies beyond the commands SMB2 defines. The frame is built unsigned, and kSigned makes the
  // fuzz target sign both of its requests before dispatch.
  write("read-and-unknown", input(kSigned | kSmb300, {testing::compound({read, on_session(static_cast<Command>(0xFF), 2,
                                                                                         Bytes(9, 0))})}));
  Bytes broken = testing::compound({read, read, read});
  broken[128 + 20] = 0xF0;
  // kSigned is left out, so the fuzz target hands these bytes to dispatch without trying to split
  // and sign them.
  write("broken-next-command", input(kSmb210, {broken}));

  const Bytes create = on_session(Command::Create, 1, testing::create_body(0x00120089, 1, 0));
  // The client can't know the FileId before CREATE answers, so QUERY_INFO and CLOSE carry the
  // related FileId and act on the open made earlier in the chain.
  const Bytes info = on_session(Command::QueryInfo, 2, testing::body_with_file(Command::QueryInfo, testing::kRelatedFileId),
                                kFlagRelatedOperations, ~uint64_t(0), ~uint32_t(0));
  const Bytes close = on_session(Command::Close, 3, testing::body_with_file(Command::Close, testing::kRelatedFileId),
                                 kFlagRelatedOperations, ~uint64_t(0), ~uint32_t(0));
  write("create-info-close", input(kSigned | kSmb311, {testing::compound({create, info, close})}));

  // CANCEL finds its target by MessageId, so both requests use 4. They are separate frames, with
  // the notify first, so that there is a request to cancel when the second arrives.
  const Bytes notify = on_session(Command::ChangeNotify, 4, testing::change_notify_body(1, 1));
  const Bytes cancel = on_session(Command::Cancel, 4, {4, 0, 0, 0});
  write("notify-then-cancel", input(kSmb311, {notify, cancel}));
  write("logoff", input(kSmb210, {on_session(Command::Logoff, 5, {4, 0, 0, 0})}));
  return 0;
}
