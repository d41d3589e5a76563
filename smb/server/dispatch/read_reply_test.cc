// READ replies as the writer sends them: the data stays in the buffer the backend filled, a piece
// of the reply of its own, and the reply's bytes are exactly those of the one-buffer encoding (each
// response copied whole, padded, pointed at the next and signed again over its padded bytes),
// signed or not, alone or in a compound, on 2.x (HMAC) and 3.x (CMAC).
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "smb/protocol/auth/signing.h"
#include "smb/server/dispatch/dispatch.h"
#include "smb/server/dispatch/message_fields.h"
#include "smb/server/dispatch/testing/dispatch_fixture.h"
#include "smb/server/dispatch/testing/raw_requests.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/request_frames.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using namespace message_fields;
using testing::RequestIds;

constexpr uint32_t kTree = 4;
constexpr size_t kFileSize = 300'001;

Bytes varied(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
  return b;
}

// The one-buffer encoding of a reply made of these responses: each copied whole, every one but the
// last padded to 8 and pointed at the next, each that carries SIGNED signed over its padded bytes.
Bytes one_buffer_encoding(const std::vector<Bytes>& responses, const SecretKey& key, bool aes) {
  Bytes reply;
  for (size_t i = 0; i < responses.size(); ++i) {
    const bool last = i + 1 == responses.size();
    const size_t start = reply.size();
    const size_t padded = last ? responses[i].size() : (responses[i].size() + 7) / 8 * 8;
    reply.insert(reply.end(), responses[i].begin(), responses[i].end());
    reply.resize(start + padded, 0);
    put32(reply.data() + start + kNextCommand, last ? 0 : uint32_t(padded));
    auto own = std::span<uint8_t>(reply).subspan(start, padded);
    if (le32(own.data() + kFlags) & kFlagSigned) (void)sign::sign(own, key.bytes(), aes);
  }
  return reply;
}

class ReadReply : public ::testing::TestWithParam<uint16_t> {
 protected:
  ReadReply() : data(varied(kFileSize)) {
    std::filesystem::create_directories(folder.join("share"));
    folder.write("share/data", std::string(data.begin(), data.end()));
    backend = testing::DirectoryBackend::make({.root = folder.join("share")}).value();
    sid = rig.log_on(GetParam());
    rig.connect_tree(rig.first(), sid, kTree, backend, true);
    key = rig.first().conn->sessions.read()->at(sid)->unguarded().signing_key;
    aes = rig.first().conn->is_smb3.load();
    const Bytes create = testing::request(Command::Create, RequestIds{sid, kTree, mid++},
                                          testing::create_body({.name = "data", .desired_access = 0x1, .disposition = 1}));
    auto created = dispatch(create).flatten();
    EXPECT_EQ(le32(created.data() + kStatus), STATUS_SUCCESS);
    file = FileId{le64(created.data() + 128), le64(created.data() + 136)};
  }

  WireMessage dispatch(std::span<const uint8_t> frame) {
    RequestContext ctx{rig.first().conn, rig.state()};
    auto reply = rig.await(dispatch_frame_given(ctx, std::nullopt, frame));
    EXPECT_TRUE(reply.reply);
    return reply.reply ? std::move(*reply.reply) : WireMessage{};
  }

  Bytes read_request(uint64_t offset, uint32_t length) {
    return testing::request(Command::Read, RequestIds{sid, kTree, mid++}, testing::read_body(file, offset, length));
  }

  pelk::testing::TempDir folder{"smb-read-reply"};
  Bytes data;
  std::shared_ptr<testing::DirectoryBackend> backend;
  testing::HandlerRig rig;
  uint64_t sid = 0;
  SecretKey key;
  bool aes = false;
  uint64_t mid = 10;
  FileId file;
};

TEST_P(ReadReply, IsTheOneBufferEncodingWithEachReadsDataInAPieceOfItsOwn) {
  struct Read {
    uint64_t offset;
    uint32_t length;
  };
  struct Case {
    const char* what;
    std::vector<Read> reads;
    bool signed_requests;
  };
  const Case cases[] = {
      {"one READ", {{0, 65536}}, false},
      {"one signed READ", {{5, 65536}}, true},
      {"one READ past the end gets what is left", {{kFileSize - 1001, 65536}}, false},
      {"a compound of three READs, data not a multiple of 8", {{1, 1001}, {2003, 70001}, {9, 13}}, false},
      {"a signed compound of three READs", {{1, 1001}, {2003, 70001}, {9, 13}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> requests;
    for (const Read& r : c.reads) requests.push_back(read_request(r.offset, r.length));
    Bytes frame;
    if (c.signed_requests) {
      frame = testing::signed_compound(requests, key, aes);
    } else {
      frame = requests.size() == 1 ? requests[0] : testing::compound(requests);
    }
    const WireMessage reply = dispatch(frame);
    const Bytes flat = reply.flatten();

    // The reply's responses, each as the client reads it (its padding left out).
    std::vector<Bytes> responses;
    size_t at = 0;
    for (size_t i = 0; i < c.reads.size(); ++i) {
      ASSERT_LE(at + 64 + 16, flat.size());
      const uint64_t offset = c.reads[i].offset;
      const size_t expected = std::min<uint64_t>(c.reads[i].length, kFileSize - offset);
      const size_t size = 64 + 16 + expected;
      EXPECT_EQ(le32(flat.data() + at + kStatus), STATUS_SUCCESS);
      EXPECT_EQ(bool(le32(flat.data() + at + kFlags) & kFlagSigned), c.signed_requests);
      EXPECT_EQ(le32(flat.data() + at + 64 + 4), expected);  // DataLength
      const Bytes got(flat.begin() + static_cast<std::ptrdiff_t>(at + 80),
                      flat.begin() + static_cast<std::ptrdiff_t>(at + size));
      EXPECT_EQ(got, Bytes(data.begin() + static_cast<std::ptrdiff_t>(offset),
                           data.begin() + static_cast<std::ptrdiff_t>(offset + expected)));
      // The data went out from its own buffer, not through a copy into the header's.
      bool own_piece = false;
      for (const auto& piece : reply.pieces()) own_piece = own_piece || piece == got;
      EXPECT_TRUE(own_piece);
      Bytes response(flat.begin() + static_cast<std::ptrdiff_t>(at), flat.begin() + static_cast<std::ptrdiff_t>(at + size));
      put32(response.data() + kNextCommand, 0);
      responses.push_back(std::move(response));
      const uint32_t next = le32(flat.data() + at + kNextCommand);
      at = next == 0 ? flat.size() : at + next;
    }
    EXPECT_EQ(at, flat.size());
    EXPECT_EQ(flat, one_buffer_encoding(responses, key, aes));
  }
}

// 3.1.1 signs with CMAC as 3.0.2 does (its key comes from the preauthentication hash, which the
// rig's logon leaves out).
INSTANTIATE_TEST_SUITE_P(Dialects, ReadReply, ::testing::Values(uint16_t{0x0210}, uint16_t{0x0302}),
                         [](const auto& info) { return "dialect_" + std::to_string(info.param); });

}  // namespace
}  // namespace pelk::smb
