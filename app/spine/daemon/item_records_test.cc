// The listing decoder over records the daemon's own writers made: each entry goes through the
// daemon's flag computation and item writer, and the decoder must read back what they wrote, refuse
// a cut or overlong reply, show a name the window cannot show as it is in the mount's form or leave
// out that one item, and leave out staging folders.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/item_records.h"
#include "daemon/service/read/tree/item_flags.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::app {
namespace {

// The time ends in 123 milliseconds, so a decoder that rounded to seconds would be caught.
index::FileEntry entry(int64_t id, std::string name) {
  index::FileEntry e;
  e.id = id;
  e.name = std::move(name);
  e.mtime = 1'700'000'000'123;
  return e;
}
index::FileEntry folder(int64_t id, std::string name) {
  index::FileEntry e = entry(id, std::move(name));
  e.dir = true;
  return e;
}
// `here` is how many of the `size` bytes are on this device; the tests get a resident file by
// making the two equal and above zero.
index::FileEntry file(int64_t id, std::string name, int64_t size, int64_t here, bool pinned = false) {
  index::FileEntry e = entry(id, std::move(name));
  e.size = size;
  e.local_bytes = here;
  e.pinned = pinned;
  return e;
}

// Builds a reply in the form decodeListing takes, the count and then the records with nothing
// between. The generation comes back as the content version of files, while folders read 0.
Bytes listing(const std::vector<index::FileEntry>& entries, int64_t generation = 7) {
  Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(entries.size()));
  for (const index::FileEntry& e : entries) wire::put_item(out, tree::item_of(e, generation));
  return out;
}

// Filled by position in the table below, so the order of these members is the order of its
// columns. The archived bit is not among them and is checked on its own.
struct Flags {
  bool isFolder, pinned, resident, owed, pinFailed, uploadingElsewhere;
  bool operator==(const Flags&) const = default;
};
Flags flagsOf(const FileProviderItem& i) {
  return {i.isFolder, i.pinned, i.resident, i.owed, i.pinFailed, i.uploadingElsewhere};
}

TEST(ItemRecords, WhatTheDaemonWroteReadsBack) {
  // All 10 bytes are here and 4 are still to upload, so resident and owed must be set together.
  index::FileEntry owed = file(5, "owed.mov", 10, 10);
  owed.owed_bytes = 4;
  // Pinned with 3 of 10 bytes here and a failure recorded: pinned and pinFailed are set and
  // resident is not. The fetching.mov row has the same sizes without the failure, so the two
  // differ in that bit alone.
  index::FileEntry failed = file(6, "failed.mov", 10, 3, true);
  failed.pin_failure = "no room";
  index::FileEntry elsewhere = file(7, "elsewhere.mov", 10, 0);
  elsewhere.uploading_elsewhere = true;
  struct Case {
    index::FileEntry entry;
    Flags flags;
  };
  const std::vector<Case> cases = {
      {folder(2, "Dailies"), {true, false, false, false, false, false}},
      {file(3, "kept.mov", 10, 10, true), {false, true, true, false, false, false}},
      {file(4, "fetching.mov", 10, 3, true), {false, true, false, false, false, false}},
      {owed, {false, false, true, true, false, false}},
      {failed, {false, true, false, false, true, false}},
      {elsewhere, {false, false, false, false, false, true}},
      {file(8, "here.mov", 10, 10), {false, false, true, false, false, false}},
      {file(9, "empty.txt", 0, 0), {false, false, false, false, false, false}},  // empty is never "all here"
      {file(10, "caf\xC3\xA9 \xF0\x9F\x8E\xAC.mov", 1, 0), {false, false, false, false, false, false}},
  };
  std::vector<index::FileEntry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  auto items = decodeListing(listing(entries), "42");
  // Fatal, because the lines after it dereference the result; the size check below likewise guards
  // the indexing in the loop.
  ASSERT_TRUE(items.ok()) << items.error().description();
  ASSERT_EQ(items->size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const FileProviderItem& got = (*items)[i];
    SCOPED_TRACE(cases[i].entry.name);
    EXPECT_EQ(got.identifier, std::to_string(cases[i].entry.id));
    EXPECT_EQ(got.parent, "42");
    EXPECT_EQ(got.name, cases[i].entry.name);
    EXPECT_EQ(got.size, static_cast<uint64_t>(cases[i].entry.size));
    EXPECT_EQ(got.modified, 1'700'000'000'123);
    // A folder is written with version 0 whatever generation the listing was built with.
    EXPECT_EQ(got.contentVersion, cases[i].entry.dir ? 0u : 7u);
    EXPECT_EQ(flagsOf(got), cases[i].flags);
    EXPECT_FALSE(got.archived);
    // The listing record has no field for these two counts, so they must be absent rather than 0.
    EXPECT_FALSE(got.owedBytes);
    EXPECT_FALSE(got.localBytes);
  }
}

TEST(ItemRecords, AReplyThatDoesNotAddUpIsAShortRead) {
  // The reply is 4 + (35 + 1) + (35 + 5) = 80 bytes: the count, then a one-letter name and a
  // five-letter one. The broken replies below are made from it by one small change each.
  const Bytes whole = listing({folder(2, "a"), file(3, "b.txt", 1, 0)});
  Bytes longer = whole;
  longer.push_back(0);
  Bytes overcounted = whole;
  // The count is big-endian, so index 3 is its lowest byte: the reply now claims three records and
  // holds two.
  overcounted[3] = 3;
  struct Case {
    const char* what;
    Bytes reply;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"three bytes", {0, 0, 0}},
      {"one byte after the records", longer},
      {"a record cut short", Bytes(whole.begin(), whole.end() - 1)},
      {"a count above the records", overcounted},
  };
  for (const Case& c : cases) {
    auto items = decodeListing(c.reply, kRootContainer);
    ASSERT_FALSE(items.ok()) << c.what;
    EXPECT_EQ(items.error(), DaemonError{DaemonError::shortRead}) << c.what;
  }
  // A count of 0 with nothing after it is a valid empty folder, unlike the reply with no bytes at
  // all.
  auto none = decodeListing(Bytes{0, 0, 0, 0}, kRootContainer);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

// A record written by hand, for the names the daemon's writer would cut or could not hold.
void putRecord(Bytes& reply, uint64_t id, const std::string& name) {
  // The fields go in the order decodeItemRecord reads them: id, size, version, modification time,
  // flags, name length. The two must change together.
  wire::put_u64(reply, id);
  wire::put_u64(reply, 1);
  wire::put_u64(reply, 1);
  wire::put_u64(reply, 0);
  wire::put_u8(reply, 0);
  // The cast would wrap above 65,535 bytes; the longest name used here is 256.
  wire::put_u16(reply, static_cast<uint16_t>(name.size()));
  reply.insert(reply.end(), name.begin(), name.end());
}

TEST(ItemRecords, ANameTheWindowCannotShowCostsOnlyItsOwnItem) {
  // 85 colons and ".txt" fit the drive's 255 bytes; their three-byte substitutes do not.
  const std::string colons = std::string(85, ':') + ".txt";
  struct Case {
    std::string name;
    std::optional<std::string> shown;  // none: left out
  };
  // The colon row is 85 + 4 = 89 bytes as sent and 85 * 3 + 4 = 259 once converted, over the limit
  // of 255. The slash, NUL and dot rows must still be refused after conversion, and the last row
  // is one byte too long to begin with.
  const std::vector<Case> cases = {
      {"a:b", "a\uF022b"},
      // Once a colon forces the mount's form, every character SMB refuses takes its substitute.
      {"a:b*c?d.txt", "a\uF022b\uF021c\uF025d.txt"},
      {"x:\"<>|\t.txt", "x\uF022\uF020\uF023\uF024\uF027\uF009.txt"},
      // Names the window shows as they are keep their own form, controls and signs included.
      {"a*b?.txt", "a*b?.txt"},
      {"line one\nline two.txt", "line one\nline two.txt"},
      {"invoice\u202egpj.exe", "invoice\u202egpj.exe"},
      {colons, std::nullopt},
      {"a/b", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {std::string(256, 'x'), std::nullopt},
  };
  for (const Case& c : cases) {
    Bytes reply;
    wire::put_u32(reply, 3);
    // The odd record sits between two plain ones: the one after it reads correctly only if the
    // cursor was left exactly at the end of the odd one.
    wire::put_item(reply, tree::item_of(file(3, "before.txt", 1, 0), 1));
    putRecord(reply, 9, c.name);
    wire::put_item(reply, tree::item_of(file(4, "after.txt", 1, 0), 1));
    std::vector<std::string> leftOut;
    auto items = decodeListing(reply, kRootContainer, &leftOut);
    ASSERT_TRUE(items.ok()) << c.name << ": " << items.error().description();
    std::vector<std::string> names;
    for (const FileProviderItem& i : *items) names.push_back(i.name);
    // A name shown in its converted form counts as shown, so it must not be reported as left out
    // too.
    if (c.shown) {
      EXPECT_EQ(names, (std::vector<std::string>{"before.txt", *c.shown, "after.txt"})) << c.name;
      EXPECT_TRUE(leftOut.empty()) << c.name;
    } else {
      EXPECT_EQ(names, (std::vector<std::string>{"before.txt", "after.txt"})) << c.name;
      // The name reported is the one the daemon sent, not the private-use form that was tried and
      // refused.
      EXPECT_EQ(leftOut, std::vector<std::string>{c.name});
    }
    // A single record reports what the listing does with it.
    size_t cursor = 4 + 35 + 10;  // past the count and the record before it
    // The offset is 49, of which 10 is the length of "before.txt"; renaming that record means
    // changing the offset with it.
    auto one = decodeItemRecord(reply, cursor, kRootContainer);
    if (c.shown) {
      ASSERT_TRUE(one.ok()) << c.name;
      EXPECT_EQ(one->name, *c.shown);
      EXPECT_EQ(one->identifier, "9");
    } else {
      EXPECT_EQ(one.error(), (DaemonError{DaemonError::unsafeName, c.name})) << c.name;
    }
  }
  // The longest name allowed, the other side of the 256-byte row above.
  EXPECT_TRUE(isShowableName(std::string(255, 'x')));
  // Ill-formed UTF-8 is shown repaired, not refused.
  auto repaired = decodeListing(listing({file(3, "bad\xFF.txt", 1, 0)}), kRootContainer);
  ASSERT_TRUE(repaired.ok());
  // The stray 0xFF byte becomes U+FFFD, whose UTF-8 form is the three bytes EF BF BD.
  EXPECT_EQ((*repaired)[0].name, "bad\xEF\xBF\xBD.txt");
}

TEST(ItemRecords, StagingFoldersAreLeftOut) {
  // The staging prefix ends in a hyphen, so ".pelk-pkg-1234" goes while ".pelk-pk" and
  // ".pelk-pkg", which stop short of it, are ordinary folders and stay.
  auto items = decodeListing(
      listing({folder(2, ".pelk-pkg-1234"), folder(3, ".pelk-pk"), folder(4, ".pelk-pkg"), file(5, "a.txt", 1, 0)}),
      kRootContainer);
  ASSERT_TRUE(items.ok());
  std::vector<std::string> names;
  for (const FileProviderItem& i : *items) names.push_back(i.name);
  EXPECT_EQ(names, (std::vector<std::string>{".pelk-pk", ".pelk-pkg", "a.txt"}));
}

TEST(ItemRecords, IdentifiersAndPackages) {
  struct Case {
    std::string identifier;
    uint64_t id;
  };
  const std::vector<Case> cases = {{"42", 42},
                                   {"+42", 42},
                                   {"18446744073709551615", UINT64_MAX},
                                   {"18446744073709551616", 0},
                                   {"abc", 0},
                                   {"", 0},
                                   {"4 2", 0},
                                   {"-1", 0},
                                   {std::string(kRootContainer), 0},
                                   {std::string(kTrashContainer), 0}};
  // The table holds the largest u64 and the number one above it: the first is returned as it is,
  // the second overflows and gives 0 like any text that is not a number.
  for (const Case& c : cases) EXPECT_EQ(itemID(c.identifier), c.id) << c.identifier;

  EXPECT_EQ(packageExtensions().size(), 14u);
  // Mixed case on purpose: the list is in lower case, so "Tool.APP" matches only after its
  // extension is lowered.
  for (const char* name : {"Edit.fcpbundle", "Tool.APP", "Song.logicx", "Deck.Key", "disk.sparsebundle"}) {
    EXPECT_TRUE(hasPackageExtension(name)) << name;
  }
  // Only the last extension counts, so "Edit.fcpbundle.zip" is a zip; "app" and ".app" have no
  // extension, although the word itself is in the list.
  for (const char* name : {"Photos 2024", "notes.txt", "app", ".app", "Edit.fcpbundle.zip", "x."}) {
    EXPECT_FALSE(hasPackageExtension(name)) << name;
  }
}

// A requester that answers one listing and remembers what it was asked.
struct OneListing : DaemonRequesting {
  Bytes reply;
  // Mutable because request is const in the interface, yet the test has to see what was sent.
  mutable std::vector<Bytes> sent;
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    // EXPECT rather than ASSERT: gtest's fatal assertions work only in functions returning void.
    EXPECT_EQ(op, DaemonOp::list);
    // Copied, since the payload is a view of the caller's buffer and is compared after the call
    // has returned.
    sent.emplace_back(payload.begin(), payload.end());
    return reply;
  }
};

TEST(ItemRecords, ContainersAreListedAsFolders) {
  OneListing daemon;
  daemon.reply = listing({file(3, "a.txt", 1, 0)});
  // The scripted reply holds one file, so an empty result together with an empty `sent` shows that
  // the trash was answered without asking.
  auto trash = listContainer(kTrashContainer, daemon);
  ASSERT_TRUE(trash.ok());
  EXPECT_TRUE(trash->empty());
  EXPECT_TRUE(daemon.sent.empty());

  auto root = listContainer(kWorkingSetContainer, daemon);
  ASSERT_TRUE(root.ok());
  EXPECT_EQ((*root)[0].parent, kRootContainer);
  auto inner = listContainer("77", daemon);
  ASSERT_TRUE(inner.ok());
  EXPECT_EQ((*inner)[0].parent, "77");
  // Two requests for three listings, the trash having added none.
  ASSERT_EQ(daemon.sent.size(), 2u);
  // The working set is asked for as folder 0, eight zero bytes; 77 goes in the last byte of its
  // big-endian id.
  EXPECT_EQ(daemon.sent[0], Bytes(8, 0));
  EXPECT_EQ(daemon.sent[1], (Bytes{0, 0, 0, 0, 0, 0, 0, 77}));
}

// Metadata replies as the daemon writes them, cut where older daemons ended theirs.
TEST(ItemRecords, AMetadataReplyGivesWhatItHolds) {
  wire::Metadata m;
  m.size = 1000;
  m.content_version = 9;
  // Written with the decoder's own flag constants, so they are checked here against what the
  // daemon's writer puts in the reply.
  m.flags = kItemPinned | kItemOwed;
  m.name = "cut.mov";
  m.parent = 0;
  m.modified = 1'700'000'000'123;
  m.held_bytes = 250;
  m.owed_bytes = 40;
  Bytes whole;
  wire::put_metadata(whole, m);
  // The offsets below are relative to the name's length. Size, version, flags, length and parent
  // id take 8 + 8 + 1 + 2 + 8 = 27 bytes beside the name, the modification time ends at 35 and the
  // two counts end at 51.
  const size_t L = m.name.size();
  struct Case {
    size_t bytes;
    bool modified, counts;
  };
  // Each boundary is tried from both sides: 34 + L is one byte short of the time, and 50 + L one
  // byte short of the second count, in which case the first count is not given either.
  const std::vector<Case> cases = {{27 + L, false, false}, {34 + L, false, false}, {35 + L, true, false},
                                   {50 + L, true, false},  {51 + L, true, true},   {whole.size(), true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto item = decodeMetadataRecord("77", BodyView(whole).first(c.bytes));
    ASSERT_TRUE(item.ok()) << item.error().description();
    EXPECT_EQ(item->identifier, "77");
    EXPECT_EQ(item->parent, kRootContainer);
    EXPECT_EQ(item->name, "cut.mov");
    EXPECT_EQ(item->size, 1000u);
    EXPECT_EQ(item->contentVersion, 9u);
    EXPECT_TRUE(item->pinned && item->owed && !item->resident);
    EXPECT_EQ(item->modified, c.modified ? std::optional<int64_t>(1'700'000'000'123) : std::nullopt);
    EXPECT_EQ(item->localBytes, c.counts ? std::optional<uint64_t>(250) : std::nullopt);
    EXPECT_EQ(item->owedBytes, c.counts ? std::optional<uint64_t>(40) : std::nullopt);
    // No reply carries this field, so it must keep its default.
    EXPECT_FALSE(item->landing);
  }
  // One byte less than the shortest reply accepted above cuts the parent id, which is required, so
  // the whole record fails.
  auto cut = decodeMetadataRecord("77", BodyView(whole).first(26 + L));
  EXPECT_EQ(cut.error(), DaemonError{DaemonError::shortRead});
  m.parent = 31;
  Bytes inner;
  wire::put_metadata(inner, m);
  EXPECT_EQ(decodeMetadataRecord("77", inner)->parent, "31");
  m.name = "..";
  Bytes refused;
  wire::put_metadata(refused, m);
  EXPECT_EQ(decodeMetadataRecord("77", refused).error(), (DaemonError{DaemonError::unsafeName, ".."}));
}

TEST(ItemRecords, ATreePageSkipsARefusedNameAndGoesOn) {
  Bytes reply;
  putRecord(reply, 9, "..");
  wire::put_item(reply, tree::item_of(file(4, "after.txt", 1, 0), 1));
  std::vector<std::string> lines;
  const SkipLog log = [&](const std::string& line) { lines.push_back(line); };
  // One cursor serves both calls: the skipped record must leave it at 35 + 2 = 37, where the next
  // begins, and that one ends at 37 + 35 + 9 = 81, the size of the reply.
  size_t cursor = 0;
  auto skipped = decodeItemRecordOrSkip(reply, cursor, 0, log);
  ASSERT_TRUE(skipped.ok());
  // An ok result with nothing in it is how a skip is told apart from a failure.
  EXPECT_FALSE(*skipped);
  EXPECT_EQ(lines, std::vector<std::string>{"skipped an item named .. under parent 0: not a name this drive can show; "
                                            "it stays hidden until it is renamed"});
  auto next = decodeItemRecordOrSkip(reply, cursor, 12, log);
  ASSERT_TRUE(next.ok() && *next);
  EXPECT_EQ((*next)->name, "after.txt");
  EXPECT_EQ((*next)->parent, "12");
  EXPECT_EQ(cursor, reply.size());
  // Twenty bytes end inside the third field, the version. The cursor is set back to 0 in the call
  // itself, so the read starts at the first record again.
  auto cut = decodeItemRecordOrSkip(BodyView(reply).first(20), cursor = 0, 0, log);
  EXPECT_EQ(cut.error(), DaemonError{DaemonError::shortRead});
}

// A requester that gives one scripted reply to the child lookup.
struct OneChild : DaemonRequesting {
  Bytes reply;
  mutable std::vector<Bytes> sent;
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    EXPECT_EQ(op, DaemonOp::child);
    sent.emplace_back(payload.begin(), payload.end());
    return reply;
  }
};

TEST(ItemRecords, LookingUpAChild) {
  OneChild daemon;
  // A found reply is the byte 1 and then one record, in the layout the listing uses.
  Bytes found{1};
  wire::put_item(found, tree::item_of(file(8, "Cut.mov", 5, 0), 3));
  struct Case {
    const char* what;
    Bytes reply;
    std::optional<std::string_view> disregard;
    std::optional<std::string> identifier;  // none: no child
  };
  const std::vector<Case> cases = {
      {"found", found, std::nullopt, "8"},
      {"found, another disregarded", found, "9", "8"},
      {"the item itself disregarded", found, "8", std::nullopt},
      {"no such child", Bytes{0}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    daemon.reply = c.reply;
    // Asked for in lower case while the record says "Cut.mov": the match is the daemon's, and
    // lookupChild does not compare the names again.
    auto child = lookupChild("cut.mov", kWorkingSetContainer, c.disregard, daemon);
    ASSERT_TRUE(child.ok()) << c.what;
    EXPECT_EQ(child->has_value(), c.identifier.has_value()) << c.what;
    if (*child) {
      EXPECT_EQ((*child)->identifier, *c.identifier);
      EXPECT_EQ((*child)->parent, kRootContainer);
    }
  }
  // The expected request is 8 + 2 + 7 = 17 bytes: id 0 for the working set, the name's length,
  // then the name as it was given.
  Bytes request(8, 0);
  wire::put_u16(request, 7);
  for (char ch : std::string("cut.mov")) request.push_back(static_cast<uint8_t>(ch));
  EXPECT_EQ(daemon.sent.back(), request);
  daemon.reply = {};
  EXPECT_EQ(lookupChild("a", "5", std::nullopt, daemon).error(), DaemonError{DaemonError::shortRead});
  const size_t asked = daemon.sent.size();
  // One byte more than a u16 length can state.
  const std::string huge(65536, 'x');
  EXPECT_EQ(lookupChild(huge, "5", std::nullopt, daemon).error(), (DaemonError{DaemonError::unsafeName, huge}));
  EXPECT_EQ(daemon.sent.size(), asked);  // refused before anything was sent
}

TEST(ItemRecords, VersionsOfAnItem) {
  // The eight bytes all differ, so a disagreement about their order between the two functions
  // would show.
  EXPECT_EQ(versionNumber(versionBytes(0x0102030405060708)), 0x0102030405060708u);
  EXPECT_FALSE(versionNumber(Bytes(7, 0)));
  EXPECT_FALSE(versionNumber(Bytes(9, 0)));
  FileProviderItem item;
  item.identifier = "8";
  item.parent = "3";
  item.name = "a.txt";
  item.size = 5;
  item.modified = 1;
  const auto before = metadataVersion(item);
  FileProviderItem touched = item;
  // The modification time is not part of the hash, so the version must stay the same.
  touched.modified = 2;
  EXPECT_EQ(metadataVersion(touched), before);
  for (auto change : std::vector<std::function<void(FileProviderItem&)>>{
           [](FileProviderItem& i) { i.name = "b.txt"; }, [](FileProviderItem& i) { i.parent = "4"; },
           [](FileProviderItem& i) { i.pinned = true; }, [](FileProviderItem& i) { i.size = 6; }}) {
    // A fresh copy for each change, so that each one is compared with the original alone.
    FileProviderItem changed = item;
    change(changed);
    EXPECT_NE(metadataVersion(changed), before);
  }
  // Trashing is the one thing no item offers: a trashed item would leave the drive's own trash.
  EXPECT_EQ(kItemCapabilities, 47u);
  // 47 is 1 + 2 + 4 + 8 + 32; the 16 missing from the sum is the trashing bit.
  EXPECT_EQ(kItemCapabilities & kAllowsTrashing, 0u);
}

}  // namespace
}  // namespace pelk::app
