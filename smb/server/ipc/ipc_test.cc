// The IPC$ backend and the share-list pipe's handle, called as the handlers call them.
#include <gtest/gtest.h>

#include <string>

#include "smb/protocol/rpc/pdu.h"
#include "smb/protocol/rpc/testing/rpc_pdus.h"
#include "smb/server/ipc/ipc_backend.h"
#include "smb/server/ipc/pipe_io.h"
#include "smb/server/ipc/srvsvc_pipe_handle.h"
#include "smb/server/testing/run_awaitable.h"

namespace pelk::smb {
namespace {

using srvsvc::ShareEntry;
using testing::run_awaitable;
namespace rpc = dcerpc::testing;

// 80 shares of 30-character names: an answer of two fragments.
std::vector<ShareEntry> eighty_shares() {
  // Counting from 100 to 179 keeps the number at three digits, so each name is 6 + 3 + 21 = 30
  // characters long.
  std::vector<ShareEntry> out;
  for (int i = 0; i < 80; ++i) out.push_back({"share-" + std::to_string(100 + i) + std::string(21, 'x'), ""});
  return out;
}

srvsvc::ShareLister listing(std::vector<ShareEntry> shares) {
  // The lister owns its list and returns a copy on each call, so it can answer several requests
  // alike.
  return [shares = std::move(shares)] { return shares; };
}

TEST(IpcBackendTest, OpensOnlyTheShareListPipe) {
  IpcBackend backend(listing({}));
  // Only the last component counts, so "pipe\srvsvc" opens and "srvsvc\more" does not; "srvsvcx"
  // shows that the whole name must match and not just its start.
  struct Case {
    const char* path;
    bool opens;
  } cases[] = {{"srvsvc", true}, {"SrvSvc", true}, {"pipe\\srvsvc", true}, {"", false},
               {"lsarpc", false}, {"srvsvcx", false}, {"srvsvc\\more", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto opened = run_awaitable(backend.open(SmbPath::from_str(c.path).value(), OpenOptions{}));
    EXPECT_EQ(opened.ok(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(opened.error().kind(), SmbError::NotSupported);
    }
  }
  EXPECT_EQ(run_awaitable(backend.unlink(SmbPath::from_str("srvsvc").value())).error().kind(), SmbError::NotSupported);
  EXPECT_EQ(run_awaitable(backend.rename(SmbPath::from_str("a").value(), SmbPath::from_str("b").value(), true))
                .error()
                .kind(),
            SmbError::NotSupported);
  EXPECT_EQ(backend.capabilities(), 0u);
}

TEST(PipeIoTest, ReadsGiveOneMessageAtATimeInPieces) {
  PipeIo io;
  // Reads of 256 split the first message into 256 and 300 - 256 = 44 bytes; the second message
  // stays untouched until a later take.
  io.replace({Bytes(300, 1), Bytes(20, 2)});
  const PipeAnswer first = io.take(256);
  EXPECT_EQ(first.output, Bytes(256, 1));
  EXPECT_TRUE(first.more);
  const PipeAnswer rest = io.take(256);
  EXPECT_EQ(rest.output, Bytes(44, 1)) << "a read stops at the end of its message";
  EXPECT_FALSE(rest.more);
  EXPECT_EQ(io.take(4280).output, Bytes(20, 2));
  EXPECT_TRUE(io.take(4280).output.empty());
  EXPECT_TRUE(io.empty());

  io.replace({Bytes(10, 3)});
  // Leaves 6 of the 10 bytes unread and the position at 4. If replace() kept that position, the
  // next take would give only 1 of the 5 new bytes.
  ASSERT_EQ(io.take(4).output.size(), 4u);
  io.replace({Bytes(5, 4)});
  EXPECT_EQ(io.take(100).output, Bytes(5, 4)) << "a new answer drops what was left of the old";
}

// What reads of `length` give until the pipe has nothing left.
std::vector<Bytes> read_all(Handle& pipe, uint32_t length) {
  std::vector<Bytes> out;
  // The bound keeps a pipe that never runs dry from hanging the test.
  for (int i = 0; i < 100; ++i) {
    auto got = run_awaitable(pipe.read(0, length));
    EXPECT_TRUE(got.ok());
    // An empty read can only mean the end here, because PipeIo drops empty messages before they
    // are queued.
    if (!got.ok() || got->empty()) break;
    out.push_back(std::move(got).value());
  }
  return out;
}

TEST(SrvsvcPipeTest, AnswersABindThenTheShareListToWriteAndRead) {
  SrvsvcPipeHandle pipe(listing(eighty_shares()));
  const Bytes bind = rpc::bind_pdu(1, {rpc::Context{}});
  EXPECT_EQ(run_awaitable(pipe.write(77, bind)).value(), bind.size()) << "the whole PDU is taken, the offset ignored";
  auto acks = read_all(pipe, 4280);
  ASSERT_EQ(acks.size(), 1u);
  // Byte 2 of a PDU's common header is its type.
  EXPECT_EQ(acks[0][2], dcerpc::kBindAck);

  // The pipe overrides write() but not write_owned(), so this call goes through the base Handle
  // and must still end in the same stored answer.
  ASSERT_TRUE(run_awaitable(pipe.write_owned(0, rpc::request_pdu(2, 0, srvsvc::kNetShareEnumAll))).ok());
  const auto fragments = read_all(pipe, 4280);
  ASSERT_EQ(fragments.size(), 2u) << "one read gives one fragment";
  EXPECT_EQ(rpc::joined_stub(fragments), srvsvc::encode_net_share_enum_all_response(eighty_shares()));

  // A write replaces an answer not yet read.
  ASSERT_TRUE(run_awaitable(pipe.write(0, rpc::request_pdu(3, 0, srvsvc::kNetShareEnumAll))).ok());
  // With 16 in place of kNetShareEnumAll the answer is a fault, so anything left of the share list
  // from call 3 would show up in the reads below.
  ASSERT_TRUE(run_awaitable(pipe.write(0, rpc::request_pdu(4, 0, 16))).ok());
  const auto fault = read_all(pipe, 4280);
  ASSERT_EQ(fault.size(), 1u);
  EXPECT_EQ(fault[0][2], dcerpc::kFault);
  // Bytes 12 to 15 hold the call id, which ties the fault to the second request.
  EXPECT_EQ(dcerpc::le32_at(fault[0], 12), 4u);
}

TEST(SrvsvcPipeTest, ATransactionAnswersWhatFitsAndLeavesTheRestForReads) {
  const Bytes request = rpc::request_pdu(5, 0, srvsvc::kNetShareEnumAll);
  const Bytes stub = srvsvc::encode_net_share_enum_all_response(eighty_shares());
  // The first fragment is longer than 1024 bytes, so that limit cuts it and sets more. The larger
  // limits take it whole, and more stays false although the second fragment is still waiting: the
  // flag speaks of the current message, not of the whole answer.
  struct Case {
    uint32_t max_output;
    bool more;
  } cases[] = {{1024, true}, {4280, false}, {65536, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_output);
    // Each case needs its own handle, so that it starts with no pending answer.
    SrvsvcPipeHandle pipe(listing(eighty_shares()));
    auto answer = run_awaitable(pipe.transceive(0, request, c.max_output));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->more, c.more);
    EXPECT_LE(answer->output.size(), c.max_output);
    // The client joins what the transaction gave with what it reads after it.
    std::vector<Bytes> pdus{answer->output};
    for (Bytes& b : read_all(pipe, 4280)) {
      // Bytes 8 and 9 hold the full length of a fragment. While the last PDU is shorter than that,
      // the next read continues it; otherwise the read starts a new PDU. After 1024 bytes the
      // first read completes fragment one and the second brings fragment two. The header size is
      // tested first so that the length is not fetched from too short a buffer.
      if (pdus.back().size() < dcerpc::kCommonHeaderSize || dcerpc::le16_at(pdus.back(), 8) > pdus.back().size())
        pdus.back().insert(pdus.back().end(), b.begin(), b.end());
      else
        pdus.push_back(std::move(b));
    }
    EXPECT_EQ(rpc::joined_stub(pdus), stub);
  }
}

TEST(SrvsvcPipeTest, StatsAsTheEmptyPipeAndKeepsNoFileState) {
  SrvsvcPipeHandle pipe(listing({}));
  auto entry = run_awaitable(pipe.stat());
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->name, "srvsvc");
  EXPECT_EQ(entry->size, 0u);
  EXPECT_FALSE(entry->is_dir);
  EXPECT_GT(entry->written, 0u);
  // stat() fills all the times from one clock reading, so they are equal and not merely close.
  EXPECT_EQ(entry->created, entry->written);
  EXPECT_TRUE(run_awaitable(pipe.flush()).ok());
  EXPECT_TRUE(run_awaitable(pipe.truncate(9)).ok());
  EXPECT_TRUE(run_awaitable(pipe.set_times(FileTimes{})).ok());
  EXPECT_EQ(run_awaitable(pipe.list_dir(std::nullopt)).error().kind(), SmbError::NotSupported);
  EXPECT_TRUE(read_all(pipe, 100).empty()) << "nothing to read before anything is written";
}

}  // namespace
}  // namespace pelk::smb
