// The share-list pipe of IPC$ as a client reaches it: TREE_CONNECT to IPC$, CREATE of "srvsvc",
// a BIND and a share enumeration written with WRITE and their answers taken with READ, CLOSE.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "smb/protocol/messages/ioctl.h"
#include "smb/protocol/rpc/pdu.h"
#include "smb/protocol/rpc/process.h"
#include "smb/protocol/rpc/testing/rpc_pdus.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/state/share_key.h"
#include "smb/server/testing/request_frames.h"

namespace pelk::smb {
namespace {

using testing::HandlerRig;
using testing::request;
namespace rpc = dcerpc::testing;

constexpr uint32_t kReadWriteAccess = 0x0012019F;

class PipeClient {
 public:
  PipeClient() {
    // Besides the rig's Work; a listed share needs no backend here.
    for (const char* name : {"Photos", "Accounts"})
      rig.state()->shares.insert(ShareBindings::make(name, nullptr, ShareAccess::Public, {}, false));
    session_ = rig.log_on(0x0311);
    auto connected = send(Command::TreeConnect, testing::tree_connect_body(R"(\\127.0.0.1\IPC$)"));
    EXPECT_EQ(connected.response.status, STATUS_SUCCESS);
    tree_ = std::get<SyncForm>(testing::header_of(connected.bytes).form).tree_id;
  }

  HandlerRig::Answer send(Command command, Bytes body) {
    return rig.run(request({.command = command, .message_id = ++mid_, .session_id = session_, .tree_id = tree_}, body));
  }
  HandlerRig::Answer create(std::string name) {
    return send(Command::Create, testing::create_body({.name = std::move(name), .desired_access = kReadWriteAccess}));
  }
  FileId file_of(const HandlerRig::Answer& created) {
    Reader r(created.response.body, "CREATE response", 64);
    return FileId{r.u64("persistent").value(), r.u64("volatile").value()};
  }
  uint32_t write(const FileId& pipe, const Bytes& pdu) {
    auto a = send(Command::Write, testing::write_body(pipe, 0, std::string(pdu.begin(), pdu.end())));
    EXPECT_EQ(a.response.status, STATUS_SUCCESS);
    return dcerpc::le32_at(a.response.body, 4);
  }
  // READs of 4280 bytes until the pipe has nothing left.
  std::vector<Bytes> read_all(const FileId& pipe) {
    std::vector<Bytes> out;
    for (int i = 0; i < 10; ++i) {
      auto a = send(Command::Read, testing::read_body(pipe, 0, dcerpc::kMaxFragment));
      if (a.response.status != STATUS_SUCCESS) {
        EXPECT_EQ(a.response.status, STATUS_END_OF_FILE);
        break;
      }
      out.push_back(a.response.payload);
    }
    return out;
  }

  HandlerRig rig;

 private:
  uint64_t session_ = 0;
  uint32_t tree_ = 0;
  uint64_t mid_ = 10;
};

TEST(SharePipe, WritesAndReadsOnTheOpenPipeListEveryShare) {
  PipeClient client;
  auto created = client.create("srvsvc");
  ASSERT_EQ(created.response.status, STATUS_SUCCESS);
  const FileId pipe = client.file_of(created);

  const Bytes bind = rpc::bind_pdu(1, {rpc::Context{}});
  EXPECT_EQ(client.write(pipe, bind), bind.size());
  auto ack = client.read_all(pipe);
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_EQ(ack[0][2], dcerpc::kBindAck);

  client.write(pipe, rpc::request_pdu(2, 0, srvsvc::kNetShareEnumAll));
  const std::vector<srvsvc::ShareEntry> listed{{"Accounts", ""}, {"Photos", ""}, {"Work", ""}};
  EXPECT_EQ(rpc::joined_stub(client.read_all(pipe)), srvsvc::encode_net_share_enum_all_response(listed))
      << "every share but IPC$, in the order of their keys";

  EXPECT_EQ(client.send(Command::Close, testing::close_body(pipe)).response.status, STATUS_SUCCESS);
}

// FSCTL_PIPE_TRANSCEIVE, as smbclient lists shares: the answer comes within the request's bound,
// and what does not fit waits in the pipe for READs.
TEST(SharePipe, TransactionsAnswerWithinTheirBoundAndLeaveTheRestForReads) {
  PipeClient client;
  std::vector<srvsvc::ShareEntry> listed{{"Accounts", ""}, {"Photos", ""}, {"Work", ""}};
  for (int i = 0; i < 80; ++i) {
    std::string name = "share-with-a-long-name-" + std::to_string(1000000 + i);
    client.rig.state()->shares.insert(ShareBindings::make(name, nullptr, ShareAccess::Public, {}, false));
    listed.push_back({name, ""});
  }
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return share_key(a.name) < share_key(b.name); });
  const FileId pipe = client.file_of(client.create("srvsvc"));
  auto transceive = [&](const Bytes& pdu, uint32_t bound) {
    auto a = client.send(Command::Ioctl, testing::ioctl_body(kFsctlPipeTransceive, pipe, pdu, bound));
    EXPECT_LE(a.response.body.size(), 48u + bound);
    return a;
  };

  auto ack = transceive(rpc::bind_pdu(1, {rpc::Context{}}), dcerpc::kMaxFragment);
  ASSERT_EQ(ack.response.status, STATUS_SUCCESS);
  EXPECT_EQ(ack.response.body[48 + 2], dcerpc::kBindAck);
  EXPECT_TRUE(client.read_all(pipe).empty()) << "the whole answer came with the transaction";

  constexpr uint32_t kBound = 1024;
  auto first = transceive(rpc::request_pdu(2, 0, srvsvc::kNetShareEnumAll), kBound);
  ASSERT_EQ(first.response.status, STATUS_BUFFER_OVERFLOW);
  Bytes stream(first.response.body.begin() + 48, first.response.body.end());
  EXPECT_EQ(stream.size(), kBound);
  for (const Bytes& read : client.read_all(pipe)) stream.insert(stream.end(), read.begin(), read.end());
  std::vector<Bytes> fragments;
  for (size_t at = 0; at + 10 <= stream.size();) {
    const size_t length = dcerpc::le16_at(stream, at + 8);
    ASSERT_GT(length, 0u);
    fragments.emplace_back(stream.begin() + at, stream.begin() + std::min(stream.size(), at + length));
    at += length;
  }
  EXPECT_GT(fragments.size(), 1u);
  EXPECT_EQ(rpc::joined_stub(fragments), srvsvc::encode_net_share_enum_all_response(listed));
}

TEST(SharePipe, NoOtherNameOpensOnIpc) {
  PipeClient client;
  for (const char* name : {"lsarpc", "", "srvsvc.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(client.create(name).response.status, STATUS_NOT_SUPPORTED);
  }
}

}  // namespace
}  // namespace pelk::smb
