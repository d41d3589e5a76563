// The conflict label that names this machine and the moment, and the actor trailer that carries it
// at the end of delete and move requests.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <regex>

#include "platform/device_name.h"
#include "smb/adapter/scratch/actor_trailer.h"
#include "smb/adapter/scratch/conflict_label.h"

namespace pelk::smb::adapter {
namespace {

// 2026-03-05 09:07:02.
bool fixed_time(std::tm& t) {
  t = std::tm{};
  // `tm_year` counts from 1900 and `tm_mon` from 0, so 126 and 2 are March 2026.
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 2;
  return true;
}

// The lambda holds its own copy of the name, so the sources may outlive the argument. `given_name`
// is left unset, which stands for no given name.
LabelSources host(std::string name) {
  return LabelSources{[name](char* buf, size_t len) {
                        std::memcpy(buf, name.data(), std::min(len, name.size()));
                        // Ends the name with a NUL only when there is room, so a name as long as
                        // the buffer arrives without one.
                        if (name.size() < len) buf[name.size()] = '\0';
                        return 0;
                      },
                      fixed_time};
}

TEST(ConflictLabel, TheHostNameLosesEveryTrailingLocal) {
  struct Case {
    std::string host;
    std::string label;
  };
  // Only a whole ".local" at the end is dropped, as often as it occurs: "studio.localhost" and
  // "local.studio" stay as they are. In the last case the valid two-byte letter is kept and the
  // stray 0xff becomes U+FFFD, the bytes ef bf bd.
  const Case cases[] = {
      {"studio.local", "studio, 2026-03-05 09.07.02"},
      {"studio.local.local", "studio, 2026-03-05 09.07.02"},
      {"studio", "studio, 2026-03-05 09.07.02"},
      {"studio.localhost", "studio.localhost, 2026-03-05 09.07.02"},
      {"local.studio", "local.studio, 2026-03-05 09.07.02"},
      {"caf\xc3\xa9\xff", "caf\xc3\xa9\xef\xbf\xbd, 2026-03-05 09.07.02"},
  };
  for (const Case& c : cases) EXPECT_EQ(conflict_label(host(c.host)), c.label) << c.host;
}

TEST(ConflictLabel, AGivenNameStandsForTheHostsWhenItHoldsMoreThanWhiteSpace) {
  struct Case {
    const char* given;  // the variable's value; null: unset
    std::string label;
  };
  // A given name loses the white space around it but keeps its ".local", which a host name would
  // lose. The last three cases fall back to the host "studio.local" and so give "studio".
  const Case cases[] = {
      {"studio (second)", "studio (second), 2026-03-05 09.07.02"},
      {"  studio.local ", "studio.local, 2026-03-05 09.07.02"},
      {" \t", "studio, 2026-03-05 09.07.02"},
      {"", "studio, 2026-03-05 09.07.02"},
      {nullptr, "studio, 2026-03-05 09.07.02"},
  };
  for (const Case& c : cases) {
    LabelSources sources = host("studio.local");
    sources.given_name = [&c] { return c.given; };
    EXPECT_EQ(conflict_label(sources), c.label) << (c.given ? c.given : "(unset)");
  }
  // The server's own label reads the variable it inherited, at each label.
  ASSERT_EQ(::setenv(platform::kDeviceNameVariable, "studio (second)", 1), 0);
  // `rfind` with position 0 can match only at the start. The rest of this label comes from the
  // real clock and cannot be compared.
  EXPECT_EQ(conflict_label().rfind("studio (second), ", 0), 0u) << conflict_label();
  // The environment belongs to the whole process, so a variable left set would change the system
  // label in later tests.
  ASSERT_EQ(::unsetenv(platform::kDeviceNameVariable), 0);
  EXPECT_EQ(conflict_label().rfind("studio (second), ", 0), std::string::npos);
}

TEST(ConflictLabel, AHostNameFillingTheWholeBufferIsKeptWhole) {
  // With a buffer of 256 bytes the fake host writes no NUL, so the reader has to stop at the
  // buffer's end by itself.
  const std::string long_name(256, 'h');
  EXPECT_EQ(conflict_label(host(long_name)), long_name + ", 2026-03-05 09.07.02");
}

TEST(ConflictLabel, AHostNameThatCannotBeReadLeavesTheLabelStartingWithTheComma) {
  const LabelSources failing{[](char*, size_t) { return -1; }, fixed_time};
  EXPECT_EQ(conflict_label(failing), ", 2026-03-05 09.07.02");
}

TEST(ConflictLabel, TheSystemsLabelHasTheDateAndTimeForm) {
  const std::string label = conflict_label();
  // Anchored at the end only, because the name in front is whatever this machine is called.
  EXPECT_TRUE(std::regex_search(label, std::regex(", [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}\\.[0-9]{2}\\.[0-9]{2}$")))
      << label;
}

std::vector<uint8_t> be64(uint64_t v) {
  std::vector<uint8_t> out;
  // The highest byte goes first: 0x0102030405060708 gives 01, 02 and so on to 08.
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  return out;
}

TEST(ActorTrailer, TheLayoutFollowsTheRequestsOwnFields) {
  struct Case {
    const char* what;
    std::optional<SeenVersion> base;
    bool open;
    uint8_t flags;
  };
  // The flags add up: 1 for a base and 2 for open here, so both together give 3.
  const Case cases[] = {
      {"no base", std::nullopt, false, 0},
      {"no base, open here", std::nullopt, true, 2},
      {"a base", SeenVersion{0x1122334455667788, 9}, false, 1},
      {"a base, open here", SeenVersion{3, 4}, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> body = {0xAA, 0xBB};
    ASSERT_TRUE(actor_trailer(body, c.base, 0x0102030405060708, c.open, [] { return std::string("mac, 1"); }).ok());
    std::vector<uint8_t> want = {0xAA, 0xBB, c.flags};
    // Without a base the two numbers are still written, as sixteen zero bytes, so the label's
    // length field keeps its place.
    for (uint8_t b : be64(c.base ? c.base->item : 0)) want.push_back(b);
    for (uint8_t b : be64(c.base ? c.base->version : 0)) want.push_back(b);
    // 00 06 is the label's length in two bytes, for the six bytes of "mac, 1"; no NUL follows the
    // label.
    for (uint8_t b : std::initializer_list<uint8_t>{0x00, 0x06, 'm', 'a', 'c', ',', ' ', '1'}) want.push_back(b);
    for (uint8_t b : be64(0x0102030405060708)) want.push_back(b);
    EXPECT_EQ(body, want);
  }
}

TEST(ActorTrailer, ALabelTooLongForItsLengthFieldIsRefused) {
  std::vector<uint8_t> body = {1};
  // 65,536 is one more than two bytes can hold. The refusal must leave the body as it was, with no
  // half-written trailer behind it.
  auto refused = actor_trailer(body, std::nullopt, 0, false, [] { return std::string(65'536, 'x'); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), SmbError(SmbError::NameInvalid));
  EXPECT_EQ(body, std::vector<uint8_t>{1});

  ASSERT_TRUE(actor_trailer(body, std::nullopt, 0, false, [] { return std::string(65'535, 'x'); }).ok());
  // One body byte, one of flags, 16 for the base, 2 for the length, the label, and 8 for the last
  // number. The length therefore sits at offsets 18 and 19, and 65,535 fills both with 0xFF.
  EXPECT_EQ(body.size(), 1 + 1 + 16 + 2 + 65'535 + 8u);
  EXPECT_EQ(body[18], 0xFF);
  EXPECT_EQ(body[19], 0xFF);
}

}  // namespace
}  // namespace pelk::smb::adapter
