// Drive records decoded from bodies built section by section, and their sentences word for word.
#include <gtest/gtest.h>

#include "app/spine/daemon/drive_records.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::app {
namespace {

using wire::put_text;
using wire::put_u16;
using wire::put_u32;
using wire::put_u64;
using wire::put_u8;

// Builds a drive list body by appending, so the calls must follow the wire: a() for each drive,
// then journal(), conflicts() and disk(), each section for all drives before the next begins.
// Nothing compares the count given to the constructor with the calls made, which lets a test build
// a body that is cut short.
struct DriveListBody {
  Bytes b;
  explicit DriveListBody(uint32_t n) { put_u32(b, n); }
  DriveListBody& a(std::string_view id, std::string_view name, std::string_view rebuilt = "") {
    put_text(b, id);
    put_text(b, name);
    put_text(b, rebuilt);
    return *this;
  }
  DriveListBody& journal(uint64_t epoch, uint64_t seq) {
    put_u64(b, epoch);
    put_u64(b, seq);
    return *this;
  }
  DriveListBody& conflicts(uint64_t n, std::string_view original, std::string_view copy) {
    put_u64(b, n);
    put_text(b, original);
    put_text(b, copy);
    return *this;
  }
  DriveListBody& disk(uint8_t state, std::string_view path) {
    put_u8(b, state);
    put_text(b, path);
    return *this;
  }
};

TEST(DecodeDriveList, Sections) {
  // No drives is a list, not a failure; with 3 bytes even the count is missing and nothing is
  // returned.
  EXPECT_EQ(decodeDriveList(Bytes{0, 0, 0, 0}), std::vector<DriveInfo>{});
  EXPECT_FALSE(decodeDriveList(Bytes{0, 0, 0}));
  // A count of 1 in 11 bytes: (11 - 4) / 8 is 0.
  EXPECT_FALSE(decodeDriveList(Bytes{0, 0, 0, 1, 0, 1, 'a', 0, 0, 0, 0}));
  // Section A only.
  auto onlyA = decodeDriveList(DriveListBody(2).a("d1", "One", "rebuilt it").a("d2", "Two").b);
  ASSERT_TRUE(onlyA);
  ASSERT_EQ(onlyA->size(), 2u);
  EXPECT_EQ((*onlyA)[0], (DriveInfo{"d1", "One", "rebuilt it", {}, {}, {}}));
  EXPECT_EQ((*onlyA)[1], (DriveInfo{"d2", "Two", "", {}, {}, {}}));
  // A missing text in section A fails the whole reply.
  Bytes cutA = DriveListBody(2).a("d1", "One").a("d2", "Two").b;
  // The last text is empty, so its two length bytes are the end of the body and the pop leaves
  // one. The 25 bytes left still pass the count check, (25 - 4) / 8 = 2, so it is the text read
  // that fails.
  cutA.pop_back();
  EXPECT_FALSE(decodeDriveList(cutA));
  // Full: an epoch of 0 leaves that drive without a journal; a disk state 0 means no disk.
  auto full = decodeDriveList(DriveListBody(2)
                                  .a("d1", "One")
                                  .a("d2", "Two")
                                  .journal(0, 9)
                                  .journal(7, 8)
                                  .conflicts(0, "", "")
                                  .conflicts(3, "a.txt", "a (conflict).txt")
                                  .disk(0, "/ignored")
                                  .disk(2, "/var/db")
                                  .b);
  ASSERT_TRUE(full);
  EXPECT_FALSE((*full)[0].journal);
  EXPECT_EQ((*full)[1].journal, (DriveInfo::Journal{7, 8}));
  // A conflict count of 0 is still a record, unlike an epoch or a disk state of 0.
  EXPECT_EQ((*full)[0].conflicts, (DriveInfo::Conflicts{0, "", ""}));
  EXPECT_EQ((*full)[1].conflicts, (DriveInfo::Conflicts{3, "a.txt", "a (conflict).txt"}));
  EXPECT_FALSE((*full)[0].disk);
  EXPECT_EQ((*full)[1].disk, (DriveInfo::Disk{2, "/var/db"}));
}

TEST(DecodeDriveList, ShortSectionsStopWithoutFailing) {
  // Section B short (fewer than 16 bytes per drive): skipped, C read from the same bytes.
  auto noB = decodeDriveList(DriveListBody(1).a("d1", "One").conflicts(2, "o", "c").b);
  // The conflict takes 8 + 3 + 3 = 14 bytes, under the 16 of one journal.
  ASSERT_TRUE(noB);
  EXPECT_FALSE((*noB)[0].journal);
  EXPECT_EQ((*noB)[0].conflicts, (DriveInfo::Conflicts{2, "o", "c"}));
  // Section C ends after the first of two drives.
  auto halfC = decodeDriveList(
      DriveListBody(2).a("d1", "One").a("d2", "Two").journal(1, 1).journal(2, 2).conflicts(1, "o", "c").b);
  // Both journals fit in what follows the names; after the first conflict no bytes are left, under
  // the 8 of a count, so the loop stops.
  ASSERT_TRUE(halfC);
  EXPECT_TRUE((*halfC)[0].conflicts);
  EXPECT_FALSE((*halfC)[1].conflicts);
  // A disk section whose second entry is cut: the first keeps its disk, bytes after are ignored.
  Bytes cutD = DriveListBody(2)
                   .a("d1", "One")
                   .a("d2", "Two")
                   .journal(1, 1)
                   .journal(2, 2)
                   .conflicts(0, "", "")
                   .conflicts(0, "", "")
                   .disk(1, "/a")
                   .b;
  // A lone state byte with no path after it: the state is read, the text is not, and the second
  // drive stays without a disk.
  cutD.push_back(3);
  auto d = decodeDriveList(cutD);
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)[0].disk, (DriveInfo::Disk{1, "/a"}));
  EXPECT_FALSE((*d)[1].disk);
}

// Writes the count and the first section of a reach list. Tests append later sections to the
// result, in the same drive order.
Bytes reachA(std::vector<std::tuple<std::string, uint8_t, uint64_t, std::string>> drives) {
  Bytes b;
  put_u32(b, static_cast<uint32_t>(drives.size()));
  for (auto& [drive, state, seconds, reason] : drives) {
    put_text(b, drive);
    put_u8(b, state);
    put_u64(b, seconds);
    put_text(b, reason);
  }
  return b;
}

TEST(DecodeReachList, Sections) {
  const Bytes a = reachA({{"One", 3, 90, "no route"}, {"Two", 7, 1, ""}});
  auto onlyA = decodeReachList(a);
  ASSERT_TRUE(onlyA);
  // The body ends after the first section, so stale, staleSeconds and refusal keep their defaults
  // and the reply still counts as complete.
  EXPECT_EQ(onlyA->at("One"), (Reach{Reach::State::unreachable, 90, "no route", "", 0, Reach::Refusal::other}));
  EXPECT_EQ(onlyA->at("Two").state, Reach::State::unknown);  // 7 reads as unknown

  Bytes ab = a;
  put_u64(ab, 120);
  put_text(ab, "authority silent");
  put_u64(ab, 0);
  put_text(ab, "");
  auto withB = decodeReachList(ab);
  ASSERT_TRUE(withB);
  EXPECT_EQ(withB->at("One").stale, "authority silent");
  EXPECT_EQ(withB->at("One").staleSeconds, 120u);

  // One byte for two drives fails the whole reply, whereas a short count section further down does
  // not.
  Bytes oneC = ab;
  oneC.push_back(1);
  EXPECT_FALSE(decodeReachList(oneC));  // section C must hold n bytes
  Bytes abc = ab;
  abc.push_back(2);
  abc.push_back(9);
  abc.push_back(0xEE);  // after the n bytes: ignored
  auto withC = decodeReachList(abc);
  ASSERT_TRUE(withC);
  EXPECT_EQ(withC->at("One").refusal, Reach::Refusal::deviceRevoked);
  EXPECT_EQ(withC->at("Two").refusal, Reach::Refusal::other);  // 9 reads as other
  // One byte is left after the refusals, and two counts need 16.
  EXPECT_FALSE(withC->at("One").unpublished) << "one byte is no count of saves";

  // Section D, from a daemon that counts the saves not yet published: a u64 per drive.
  Bytes abcd = ab;
  abcd.push_back(2);
  abcd.push_back(0);
  put_u64(abcd, 7);
  put_u64(abcd, 0);
  abcd.push_back(0xEE);  // after the counts: ignored
  auto withD = decodeReachList(abcd);
  ASSERT_TRUE(withD);
  EXPECT_EQ(withD->at("One").unpublished, std::optional<uint64_t>(7));
  // A count of 0 is a value, distinct from no count.
  EXPECT_EQ(withD->at("Two").unpublished, std::optional<uint64_t>(0));
  EXPECT_EQ(withD->at("One").refusal, Reach::Refusal::deviceRevoked);
  Bytes halfD = ab;
  halfD.push_back(2);
  halfD.push_back(0);
  // 8 bytes are enough for One's count, but two drives need 16, so neither is read.
  put_u64(halfD, 7);
  auto cutD = decodeReachList(halfD);
  ASSERT_TRUE(cutD) << "counts that do not cover every drive are left unread";
  EXPECT_FALSE(cutD->at("One").unpublished);
  EXPECT_FALSE(cutD->at("Two").unpublished);

  Bytes halfB = a;
  put_u64(halfB, 1);
  put_text(halfB, "x");
  EXPECT_FALSE(decodeReachList(halfB));  // section B is all or none
  Bytes cutA = a;
  // Takes one of the two length bytes of Two's empty reason.
  cutA.pop_back();
  EXPECT_FALSE(decodeReachList(cutA));
}

TEST(DecodeReachList, DuplicateDriveTextsKeepTheLaterRecordAndTheirOwnBytes) {
  // Both records have the same drive text, so the map holds one entry, while the later sections
  // still carry two values each.
  Bytes b = reachA({{"Same", 2, 1, ""}, {"Same", 4, 2, ""}});
  put_u64(b, 0);
  put_text(b, "");
  put_u64(b, 0);
  put_text(b, "");
  // 0 is applied first and 3 over it. A decoder walking the map would read only the 0 and give
  // Refusal::other.
  b.push_back(0);
  b.push_back(3);
  auto r = decodeReachList(b);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(r->at("Same").state, Reach::State::denied);
  EXPECT_EQ(r->at("Same").refusal, Reach::Refusal::notThisOrg);
}

TEST(DecodeRefusalTallies, Cases) {
  Bytes b;
  put_u32(b, 2);
  put_text(b, "One");
  put_u64(b, 5);
  put_u32(b, 2);
  // UINT64_MAX decodes to no since, and the 0 given to Two decodes to 0.
  put_u64(b, UINT64_MAX);
  put_text(b, "");
  put_text(b, "Two");
  put_u64(b, 1);
  put_u32(b, 1);
  put_u64(b, 0);
  put_text(b, "report.pdf");
  b.push_back(0xAA);  // ignored
  auto t = decodeRefusalTallies(b);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->at("One"), (Refusals{5, 2, std::nullopt, ""}));
  EXPECT_EQ(t->at("Two"), (Refusals{1, 1, 0, "report.pdf"}));
  EXPECT_EQ(decodeRefusalTallies(Bytes{0, 0, 0, 0})->size(), 0u);
  // Removes the extra byte and the "df" of the name: its length says 10 and 8 bytes remain.
  b.resize(b.size() - 3);
  EXPECT_FALSE(decodeRefusalTallies(b));
}

TEST(DecodeRefusedPublications, MustBeUsedUpExactly) {
  Bytes b;
  put_u32(b, 1);
  put_text(b, "/a/b.txt");
  put_text(b, "forbidden");
  put_text(b, "POST: HTTP 403: {\"reason\":\"forbidden\"}");
  auto p = decodeRefusedPublications(b);
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)[0], (RefusedPublication{"/a/b.txt", "forbidden", "POST: HTTP 403: {\"reason\":\"forbidden\"}"}));
  // One byte too many refuses the list, which decodeRefusalTallies accepts; the same holds for a
  // count of 0 below.
  Bytes extra = b;
  extra.push_back(0);
  EXPECT_FALSE(decodeRefusedPublications(extra));
  EXPECT_EQ(decodeRefusedPublications(Bytes{0, 0, 0, 0})->size(), 0u);
  EXPECT_FALSE(decodeRefusedPublications(Bytes{0, 0, 0, 0, 0}));
}

TEST(DurationSuffix, Bounds) {
  EXPECT_EQ(durationSuffix(59), "");
  EXPECT_EQ(durationSuffix(60), " for 1m");
  EXPECT_EQ(durationSuffix(3599), " for 59m");
  EXPECT_EQ(durationSuffix(3600), " for 1h");
  EXPECT_EQ(durationSuffix(7200), " for 2h");
}

TEST(WithArticle, Vowels) {
  EXPECT_EQ(withArticle("organization"), "an organization");
  EXPECT_EQ(withArticle("Organization"), "an Organization");
  EXPECT_EQ(withArticle("drive"), "a drive");
  EXPECT_EQ(withArticle(""), "a ");
}

TEST(ReachSentences, Verbatim) {
  using S = Reach::State;
  using R = Reach::Refusal;
  // Fills Reach by position: state, seconds, reason, stale, staleSeconds, refusal. A field moved
  // in the struct needs the same move here; unpublished is last and stays empty.
  const auto reach = [](S s, uint64_t seconds = 0, R r = R::other) { return Reach{s, seconds, "", "", 0, r}; };
  struct Case {
    Reach reach;
    std::string detail;
    std::optional<std::string> line;
  };
  // Each of these texts serves as both detail and line, since line() returns detail() for these
  // states.
  const std::string unconfigured = "No backend credentials. Sign in in Account to reach the rest of this drive.";
  const std::string other =
      "The backend refused this device's credential. Your files weren't touched, and cached files still open. "
      "Sign in again to get a fresh one.";
  const std::string expired =
      "Your sign-in on this device ran out. Your files weren't touched, and cached files still open. Sign in again "
      "to reach the rest of this drive.";
  const std::string revoked =
      "This device's access was removed. Your files weren't touched, and cached files still open. Sign in again; "
      "if it shows a code, ask an admin to approve this device again.";
  const std::string notThisOrg =
      "This drive isn't in the organization this device is signed in to: it belongs to another one, was made "
      "before accounts, or was deleted. Your files weren't touched, and cached files still open.";
  const std::string signedOut =
      "This device is signed out of your PELK account. Your files weren't touched, and cached files still open. "
      "Sign in to reach the rest of this drive; it needs no code.";
  // 90 seconds gives " for 1m" and 5 gives no duration; these two rows are also the only ones
  // where detail and line are two different sentences.
  const Case cases[] = {
      {reach(S::unconfigured), unconfigured, unconfigured},
      {reach(S::unknown), "Backend not contacted yet", std::nullopt},
      {reach(S::online), "Backend online", std::nullopt},
      {reach(S::unreachable, 90),
       "Backend unreachable for 1m. Cached files still open; check your network connection.",
       "Can't reach the cloud for 1m. Files on this device still open; check your network connection."},
      {reach(S::unreachable, 5), "Backend unreachable. Cached files still open; check your network connection.",
       "Can't reach the cloud. Files on this device still open; check your network connection."},
      {reach(S::denied, 0, R::other), other, other},
      {reach(S::denied, 0, R::sessionExpired), expired, expired},
      {reach(S::denied, 0, R::deviceRevoked), revoked, revoked},
      {reach(S::denied, 0, R::notThisOrg), notThisOrg, notThisOrg},
      {reach(S::denied, 0, R::signedOut), signedOut, signedOut},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.reach.detail(), c.detail);
    EXPECT_EQ(c.reach.line(), c.line);
  }
  // The drive is online: staleLine() looks at the stale text alone, and that text does not appear
  // in the sentence.
  Reach stale = reach(S::online);
  EXPECT_EQ(stale.staleLine(), std::nullopt);
  stale.stale = "authority silent";
  stale.staleSeconds = 7200;
  EXPECT_EQ(stale.staleLine(), "Changes from other devices are not arriving for 2h. Files show what this device last saw.");
}

TEST(ReachFlags, TroubleAndSignIn) {
  using S = Reach::State;
  using R = Reach::Refusal;
  struct Case {
    S state;
    R refusal;
    bool trouble;
    bool signIn;
  };
  // Refusal varies only under denied, the one state where the two flags look at it. The last row
  // is the odd one: no trouble, yet a sign-in is wanted.
  const Case cases[] = {
      {S::unconfigured, R::other, true, false}, {S::unknown, R::other, false, false},
      {S::online, R::other, false, false},      {S::unreachable, R::other, true, false},
      {S::denied, R::other, true, true},        {S::denied, R::sessionExpired, true, true},
      {S::denied, R::deviceRevoked, true, true}, {S::denied, R::notThisOrg, true, false},
      {S::denied, R::signedOut, false, true},
  };
  for (const Case& c : cases) {
    const Reach r{c.state, 0, "", "", 0, c.refusal};
    EXPECT_EQ(r.isTrouble(), c.trouble) << int(c.state) << int(c.refusal);
    EXPECT_EQ(r.wantsSignIn(), c.signIn) << int(c.state) << int(c.refusal);
  }
  const Reach expired{S::denied, 0, "", "", 0, R::sessionExpired};
  // An empty entry and a default Reach, whose state is unknown, are passed over before expired is
  // found.
  EXPECT_TRUE(anySessionEnded({std::nullopt, Reach{}, expired}));
  EXPECT_FALSE(anySessionEnded({std::nullopt, Reach{}}));
}

TEST(RefusedPublicationNote, Verbatim) {
  EXPECT_EQ((RefusedPublication{"/Projects/plan.key", "quota", ""}.note()),
            "Couldn't publish plan.key: the drive's authority refused it (quota).");
  EXPECT_EQ((RefusedPublication{"/Projects/plan.key", "", ""}.note()),
            "Couldn't publish plan.key: the drive's authority refused it without saying why.");
  EXPECT_EQ((RefusedPublication{"/Projects/plan.key", "trash_restore", ""}.note()), std::nullopt);
  // Without a slash the whole path is the name, spaces and parentheses included.
  EXPECT_EQ((RefusedPublication{"(no live file) 42", "", ""}.note()),
            "Couldn't publish (no live file) 42: the drive's authority refused it without saying why.");
}

TEST(ConflictNotices, TalliesAndSentences) {
  // Without a count the drive has no conflict record, which is not the same as a count of 0.
  const auto drive = [](std::string id, std::optional<uint64_t> count) {
    DriveInfo d{id, "Name " + id, "", {}, {}, {}};
    if (count) d.conflicts = DriveInfo::Conflicts{*count, "plan.key", "plan (conflict).key"};
    return d;
  };
  // Against the stored counts, a rose from 3 to 5 and e from 3 to 4; b was never stored, c fell
  // from 4 to 2, and d has no record.
  const auto due = ConflictNotice::pendingNotices(
      {drive("a", 5), drive("b", 5), drive("c", 2), drive("d", std::nullopt), drive("e", 4)},
      {{"a", 3}, {"c", 4}, {"e", 3}});
  ASSERT_EQ(due.notices.size(), 2u);
  EXPECT_EQ(due.notices[0], (ConflictNotice::Pending{"a", "Name a", "plan.key", "plan (conflict).key", 2}));
  EXPECT_EQ(due.notices[1].new_, 1u);
  // b is tallied without a notice, c takes its lower count, and d is absent.
  EXPECT_EQ(due.tallies, (std::map<std::string, uint64_t>{{"a", 5}, {"b", 5}, {"c", 2}, {"e", 4}}));
  // With new_ at 2 the sentence names one file and counts 1 more. The escaped bytes are ‘ and ’ in
  // UTF-8; a hex escape swallows hex digits after it, so a name starting with a letter from a to f
  // would need the literal split there.
  EXPECT_EQ(due.notices[0].sentence(),
            "plan.key and 1 more: other devices saved over them while you were saving too. Your versions are kept "
            "beside the new ones, most recently as \xE2\x80\x98plan (conflict).key\xE2\x80\x99.");
  EXPECT_EQ(due.notices[1].sentence(),
            "plan.key: another device saved it at the same time. Your version is beside it as "
            "\xE2\x80\x98plan (conflict).key\xE2\x80\x99.");
}

}  // namespace
}  // namespace pelk::app
