#include <gtest/gtest.h>

#include <string>

#include "smb/protocol/rpc/bind.h"
#include "smb/protocol/rpc/pdu.h"
#include "smb/protocol/rpc/process.h"
#include "smb/protocol/rpc/testing/rpc_pdus.h"

namespace pelk::smb::dcerpc {
namespace {

using srvsvc::ShareEntry;
using testing::Context;
using testing::kForeign;

constexpr Uuid kZeroSyntax{};

struct ContextResult {
  uint16_t result;
  uint16_t reason;
  Uuid transfer;
  uint32_t version;
  bool operator==(const ContextResult&) const = default;
};

std::vector<ContextResult> results_of(const Bytes& ack) {
  std::vector<ContextResult> out;
  const size_t count = ack.at(28);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 32 + 24 * i;
    ContextResult r{le16_at(ack, at), le16_at(ack, at + 2), {}, le32_at(ack, at + 20)};
    std::copy_n(ack.begin() + at + 4, 16, r.transfer.begin());
    out.push_back(r);
  }
  return out;
}

srvsvc::ShareLister no_shares() {
  return [] { return std::vector<ShareEntry>{}; };
}

TEST(RpcBindTest, EachContextIsAnsweredAndOnlyABindWithoutOneServedIsRefused) {
  const ContextResult accepted{kAcceptance, 0, kNdrSyntax, kNdrVersion};
  const ContextResult rejected{kProviderRejection, kAbstractSyntaxNotSupported, kZeroSyntax, 0};
  Bytes cut = testing::bind_pdu(3, {Context{0}, Context{1}});
  cut.resize(cut.size() - 1);  // the second context loses its last byte
  struct Case {
    const char* what;
    Bytes pdu;
    std::vector<ContextResult> results;  // empty: a BIND_NAK
  } cases[] = {
      {"srvsvc over NDR beside another syntax, then a foreign interface",
       testing::bind_pdu(3, {Context{0, kSrvsvcInterface, {kForeign, kNdrSyntax}}, Context{1, kForeign}}),
       {accepted, rejected}},
      {"a context cut short ends the list", cut, {accepted}},
      {"only a foreign interface", testing::bind_pdu(3, {Context{0, kForeign}}), {}},
      {"srvsvc without NDR", testing::bind_pdu(3, {Context{0, kSrvsvcInterface, {kForeign}}}), {}},
      {"no contexts", testing::bind_pdu(3, {}), {}},
      {"too short to list contexts", Bytes(cut.begin(), cut.begin() + 27), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes answer = handle_bind(c.pdu, 3);
    ASSERT_GE(answer.size(), kCommonHeaderSize);
    EXPECT_EQ(le16_at(answer, 8), answer.size()) << "frag_length";
    EXPECT_EQ(le32_at(answer, 12), 3u) << "call_id";
    EXPECT_EQ(answer[3], kFirstFragment | kLastFragment);
    if (c.results.empty()) {
      EXPECT_EQ(answer[2], kBindNak);
      ASSERT_EQ(answer.size(), 19u);
      EXPECT_EQ(le16_at(answer, 16), kBindNakReason);
      continue;
    }
    EXPECT_EQ(answer[2], kBindAck);
    ASSERT_EQ(answer.size(), 32 + 24 * c.results.size());
    EXPECT_EQ(le16_at(answer, 16), kMaxFragment);
    EXPECT_EQ(le16_at(answer, 18), kMaxFragment);
    EXPECT_EQ(le32_at(answer, 20), kAssocGroup);
    EXPECT_EQ(le16_at(answer, 24), 0u) << "no secondary address";
    EXPECT_EQ(results_of(answer), c.results);
  }
}

TEST(RpcProcessTest, WhatIsNotAShareEnumerationGetsAFaultOrNoAnswer) {
  Bytes short_request = testing::request_pdu(9, 4, 15);
  short_request.resize(20);
  Bytes old_version = testing::request_pdu(9, 4, 15);
  old_version[0] = 4;
  Bytes alter_context = testing::bind_pdu(9, {Context{}});
  alter_context[2] = 14;
  struct Case {
    const char* what;
    Bytes pdu;
    std::optional<std::pair<uint16_t, uint32_t>> fault;  // context id and status; none: no answer
  } cases[] = {
      {"another operation", testing::request_pdu(9, 7, 16), std::pair<uint16_t, uint32_t>{7, kFaultOpRange}},
      {"a request cut short", short_request, std::pair<uint16_t, uint32_t>{0, kFaultProtocolError}},
      {"another packet type", alter_context, std::pair<uint16_t, uint32_t>{0, kFaultProtocolError}},
      {"another protocol version", old_version, std::nullopt},
      {"less than a header", Bytes(15, 5), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool listed = false;
    const auto answer = srvsvc::process(c.pdu, [&] {
      listed = true;
      return std::vector<ShareEntry>{};
    });
    EXPECT_FALSE(listed);
    if (!c.fault) {
      EXPECT_TRUE(answer.empty());
      continue;
    }
    ASSERT_EQ(answer.size(), 1u);
    const Bytes& fault = answer[0];
    ASSERT_EQ(fault.size(), 32u);
    EXPECT_EQ(fault[2], kFault);
    EXPECT_EQ(le16_at(fault, 8), 32u);
    EXPECT_EQ(le32_at(fault, 12), 9u) << "call_id";
    EXPECT_EQ(le16_at(fault, 20), c.fault->first) << "context id";
    EXPECT_EQ(le32_at(fault, 24), c.fault->second) << "status";
  }
}

Bytes u32s(std::initializer_list<uint32_t> values) {
  Bytes out;
  Writer w(out);
  for (uint32_t v : values) w.u32(v);
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ShareEnumTest, EncodesTheContainerTheStringsAndTheirPadding) {
  EXPECT_EQ(srvsvc::encode_net_share_enum_all_response({}),
            u32s({1, 1, 0x00020000, 0 /* EntriesRead */, 0 /* no buffer */, 0 /* TotalEntries */, 0x00022000, 0, 0}));

  const ShareEntry work{"Work", ""};
  const Bytes expected = u32s({1, 1, 0x00020000, 1, 0x00020004, 1, 0x00021000, 0, 0x00021004}) +
                         u32s({5, 0, 5}) + Bytes{'W', 0, 'o', 0, 'r', 0, 'k', 0, 0, 0, 0, 0} +
                         u32s({1, 0, 1}) + Bytes{0, 0, 0, 0} + u32s({1, 0x00022000, 0, 0});
  EXPECT_EQ(srvsvc::encode_net_share_enum_all_response(std::vector{work}), expected);
}

TEST(ShareEnumTest, ASecondEntryTakesTheNextReferentsAndFollowsInOrder) {
  const std::vector<ShareEntry> two{{"a", ""}, {"bc", ""}};
  const Bytes stub = srvsvc::encode_net_share_enum_all_response(two);
  EXPECT_EQ(Bytes(stub.begin() + 24, stub.begin() + 48), u32s({0x00021000, 0, 0x00021004, 0x00021008, 0, 0x0002100C}));
  // "a": counts 2 and 4 bytes of units, no padding; "bc": counts 3, 6 bytes and 2 of padding.
  EXPECT_EQ(Bytes(stub.begin() + 48, stub.begin() + 64), (u32s({2, 0, 2}) + Bytes{'a', 0, 0, 0}));
  EXPECT_EQ(Bytes(stub.begin() + 80, stub.begin() + 100), (u32s({3, 0, 3}) + Bytes{'b', 0, 'c', 0, 0, 0, 0, 0}));
}

TEST(RpcResponseTest, LongAnswersAreCutIntoFragmentsThatJoinAgain) {
  constexpr size_t kPerFragment = kMaxFragment - kResponseHeaderSize;
  struct Case {
    size_t stub;
    size_t fragments;
  } cases[] = {{0, 1}, {1, 1}, {kPerFragment, 1}, {kPerFragment + 1, 2}, {3 * kPerFragment, 3}, {70000, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stub);
    Bytes stub(c.stub);
    for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i * 7);
    const auto fragments = build_response(21, 5, stub);
    ASSERT_EQ(fragments.size(), c.fragments);
    for (const Bytes& f : fragments) {
      EXPECT_LE(f.size(), kMaxFragment);
      EXPECT_EQ(le32_at(f, 12), 21u);
      EXPECT_EQ(le16_at(f, 20), 5u);
    }
    EXPECT_EQ(testing::joined_stub(fragments), stub) << "flags, lengths or alloc_hint do not add up";
  }
}

TEST(RpcProcessTest, AShareEnumerationAnswersEveryShareInOrder) {
  std::vector<ShareEntry> eighty;
  for (int i = 0; i < 80; ++i) eighty.push_back({"share-" + std::to_string(100 + i) + std::string(21, 'x'), ""});
  ASSERT_EQ(eighty[0].name.size(), 30u);
  for (const auto& shares : {std::vector<ShareEntry>{}, eighty}) {
    SCOPED_TRACE(shares.size());
    const auto answer = srvsvc::process(testing::request_pdu(2, 1, srvsvc::kNetShareEnumAll), [&] { return shares; });
    EXPECT_EQ(answer.size(), shares.empty() ? 1u : 2u);
    EXPECT_EQ(testing::joined_stub(answer), srvsvc::encode_net_share_enum_all_response(shares));
  }
}

TEST(RpcProcessTest, ABindIsAnsweredWithItsCallId) {
  const auto answer = srvsvc::process(testing::bind_pdu(0x01020304, {Context{}}), no_shares());
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0][2], kBindAck);
  EXPECT_EQ(le32_at(answer[0], 12), 0x01020304u);
}

}  // namespace
}  // namespace pelk::smb::dcerpc
