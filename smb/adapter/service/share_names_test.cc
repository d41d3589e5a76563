// Share names: a drive is shared under its label, exactly; clashing labels (by the server's share
// key or by case) are told apart by the id tail of the drive whose id sorts later, whatever the
// daemon's order; a label that cannot name a share (as the daemon may list it, through op 8) is
// replaced by the id tail with one line saying why, as an empty label is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "daemon/service/serve/wire/put.h"
#include "platform/text.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/service/claims.h"
#include "smb/adapter/service/clash_keys.h"
#include "smb/adapter/service/id_tail.h"
#include "smb/adapter/service/share_names.h"
#include "testing/frame_peer.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using pelk::testing::StderrCapture;

constexpr uint64_t kNow = 1'750'000'000;

Claims no_claims() {
  return Claims([] { return kNow; });
}

// A 26-character id ending in the eight characters given.
std::string id_ending(const std::string& tail) { return std::string(18, '0') + tail; }

TEST(ShareNames, ClashingLabelsAreToldApartByTheLaterIdWhateverTheDaemonsOrder) {
  struct Case {
    const char* what;
    std::string first_label;   // of the drive whose id sorts first
    std::string second_label;  // of the other
    std::string second_name;
  };
  const std::string tail = "BBBBBBB2";
  const Case cases[] = {
      {"case only", "Docs", "docs", "docs-" + tail},
      {"through the share key (straße is STRASSE upper-cased)", "straße", "STRASSE", "STRASSE-" + tail},
      {"the same label", "Work", "Work", "Work-" + tail},
  };
  for (const Case& c : cases) {
    for (bool daemon_lists_second_first : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (daemon_lists_second_first ? ", listed second first" : ""));
      std::vector<DriveRecord> drives = {{id_ending("AAAAAAA1"), c.first_label}, {id_ending(tail), c.second_label}};
      if (daemon_lists_second_first) std::swap(drives[0], drives[1]);
      Claims claims = no_claims();
      StderrCapture err;
      const auto names = share_names(drives, claims);
      const size_t first = daemon_lists_second_first ? 1 : 0;
      EXPECT_EQ(names[first], c.first_label);
      EXPECT_EQ(names[1 - first], c.second_name);
      ASSERT_EQ(err.lines().size(), 1u) << err.text();
      EXPECT_EQ(err.lines()[0],
                "pelkos-smb: two drives are called " + c.second_label + "; the share of drive " + id_ending(tail) + " is " +
                    c.second_name);
    }
  }
  // Their fold keys differ: straße and STRASSE clash only through the share key.
  EXPECT_NE(clash_keys("straße").fold, clash_keys("STRASSE").fold);
  EXPECT_EQ(clash_keys("straße").share, clash_keys("STRASSE").share);
}

TEST(ShareNames, TheIdTailIsTheLastEightCharactersOrTheWholeShortId) {
  EXPECT_EQ(id_tail("01HZX4Q7RM3K9T2VBN6PWDCYAE"), "6PWDCYAE");
  EXPECT_EQ(id_tail("ABCDEFGH"), "ABCDEFGH");
  EXPECT_EQ(id_tail("abc"), "abc");
  EXPECT_EQ(id_tail("xx\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"),
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");  // characters, not bytes
}

// The drive list as the daemon sends it (op 8): count, then id, label and rebuild note per drive.
Bytes drive_list(const std::vector<DriveRecord>& drives) {
  Bytes b;
  wire::put_u32(b, static_cast<uint32_t>(drives.size()));
  for (const DriveRecord& d : drives) {
    wire::put_text(b, d.id);
    wire::put_text(b, d.label);
    wire::put_text(b, "");
  }
  return b;
}

TEST(ShareNames, LabelsThatCannotNameAShareGiveTheIdTailWithTheReason) {
  struct Case {
    std::string label;
    std::string reason;  // empty: the label is the name
  };
  const std::string eighty(80, 'e');
  const Case cases[] = {
      {"IPC$", "IPC$ is the server's own share"},
      {"ipc$", "IPC$ is the server's own share"},
      {"iPc$", "IPC$ is the server's own share"},
      {std::string("Do\0cs", 5), "it holds a control character"},
      {"Tab\there", "it holds a control character"},
      {"a/b", "it holds the character \"/\""},
      {"back\\slash", "it holds the character \"\\\\\""},
      {"what?", "it holds the character \"?\""},
      {"x[1]", "it holds the character \"[\""},
      {"a,b", "it holds the character \",\""},
      {std::string(81, 'l'), "it is longer than 80 characters"},
      {eighty, ""},
      {"Ünïcödé Dócs", ""},
      {"IPC$ backups", ""},
      {"Photos 2024 (raw)", ""},
  };
  std::vector<DriveRecord> drives;
  for (size_t i = 0; i < std::size(cases); ++i) {
    drives.push_back({id_ending("LABEL" + std::to_string(100 + i)), cases[i].label});
  }
  pelk::testing::TempDir dir("names");
  pelk::testing::FramePeer peer(dir.join("fleet.sock"));
  const Bytes listing = drive_list(drives);
  peer.answer_each([&](const pelk::testing::PeerRequest& r) {
    return std::vector<pelk::testing::PeerFrame>{{r.op == 8 ? uint8_t{0x80} : uint8_t{0xFF}, listing}};
  });
  pelk::testing::LinkRunner runner;
  const auto listed = runner.run(Daemon::at(peer.path())->drives());
  ASSERT_EQ(listed, drives);

  Claims claims = no_claims();
  StderrCapture err;
  const auto names = share_names(listed, claims);
  const auto lines = err.lines();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(platform::quoted(c.label));
    if (c.reason.empty()) {
      EXPECT_EQ(names[i], c.label);
      continue;
    }
    EXPECT_EQ(names[i], id_tail(drives[i].id));
    const std::string line = "pelkos-smb: drive " + drives[i].id + " is labelled " + platform::quoted(c.label) +
                             ", which cannot name a share (" + c.reason + "); its share is named after its id";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << err.text();
    // Whatever it claims, it claims nothing under a name it was not given.
    claims.claim(drives[i], names[i]);
  }
  EXPECT_EQ(lines.size(), 11u) << err.text();
  EXPECT_TRUE(claims.table().empty());
}

TEST(ShareNames, AnEmptyLabelIsNamedByTheIdTail) {
  const std::vector<DriveRecord> drives = {{id_ending("EMPTY001"), ""}, {"abc", ""}};
  Claims claims = no_claims();
  StderrCapture err;
  EXPECT_EQ(share_names(drives, claims), (std::vector<std::string>{"EMPTY001", "abc"}));
  EXPECT_EQ(err.lines(), (std::vector<std::string>{
                             // In the order of the ids: "0..." sorts before "abc".
                             "pelkos-smb: drive " + id_ending("EMPTY001") + " has no label; its share is named after its id",
                             "pelkos-smb: drive abc has no label; its share is named after its id",
                         }));
}

TEST(ShareNames, PickNameSuffixesAgainUntilFreeAndSaysEachLineOnceForTheSetItIsGiven) {
  TakenNames taken;
  SaidLines said;
  const ClaimTable none;
  StderrCapture err;
  EXPECT_EQ(pick_name({"ID-C", "team-ID-B"}, taken, said, none), "team-ID-B");
  EXPECT_EQ(pick_name({"ID-A", "Team"}, taken, said, none), "Team");
  // The suffixed name is another drive's label: it is suffixed again, or the server would refuse
  // this share as a duplicate at every start.
  EXPECT_EQ(pick_name({"ID-B", "team"}, taken, said, none), "team-ID-B-2");
  EXPECT_EQ(pick_name({"ID-B", "team"}, taken, said, none), "team-ID-B-3");
  // The same naming again says nothing new.
  TakenNames again;
  take(again, clash_keys("team-ID-B"));
  take(again, clash_keys("Team"));
  EXPECT_EQ(pick_name({"ID-B", "team"}, again, said, none), "team-ID-B-2");
  EXPECT_EQ(err.lines(), (std::vector<std::string>{
                             "pelkos-smb: two drives are called team; the share of drive ID-B is team-ID-B-2",
                             "pelkos-smb: two drives are called team; the share of drive ID-B is team-ID-B-3",
                         }));
}

}  // namespace
}  // namespace pelk::smb::adapter
