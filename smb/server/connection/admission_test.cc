/*
 * Checks the two halves of Admission with tables: one of admission pairs for waits_for, one of raw
 * frames for of_frame. Small builders make the expected values, and same() compares them with what
 * of_frame returns, going by kind first and then by fields. A last test covers first_tree_of. The
 * rows run under EXPECT, so one failing row prints its name and the rest still run.
 */
#include "smb/server/connection/admission.h"

#include <gtest/gtest.h>

#include <string>

#include "smb/server/testing/request_frames.h"

namespace pelk::smb {
namespace {

using testing::body_with_file;
using testing::compound;
using testing::create_body;
using testing::on_file;
using testing::request;
using testing::RequestIds;
using A = Admission;

const FileId kF1{1, 1};
const FileId kF2{2, 2};
// Both trees belong to session 1 and differ in TreeId alone, so the barrier rows turn on the
// TreeId.
const TreeRef kT1{1, 1};
const TreeRef kT2{1, 2};

A read(FileId f) { return A{A::Read{f}}; }
// Puts the admission on kT1 and leaves its single `file` zero, as of_frame does for General. Rows
// for Close and Listing, which fill that field, are therefore written out in full.
A files(std::vector<FileId> f, A::FilesKind k = A::FilesKind::General) { return A{A::Files{std::move(f), k, kT1, {}}}; }
A tree(TreeRef t) { return A{A::Tree{t}}; }
A exclusive() { return A{A::Exclusive{}}; }
A detached(std::vector<FileId> f, TreeRef t = kT1) { return A{A::Detached{std::move(f), t}}; }

// `a` is the frame that arrives later and `b` the one ahead of it; `waits` is the answer expected
// of a.waits_for(b).
struct Pair {
  std::string name;
  A a;
  A b;
  bool waits;
};

// Several pairs appear in both orders because each order takes its own branch: a read against
// files looks for its FileId in b's list, files against a read look in their own. The rows with
// kT2 show where a barrier and a commit part ways, while a read waits for a barrier on any tree.
TEST(AdmissionWaitsFor, FollowsTheLaneRules) {
  const std::vector<Pair> pairs = {
      {"exclusive waits for a read", exclusive(), read(kF1), true},
      {"exclusive waits for a detached commit", exclusive(), detached({kF2}), true},
      {"a tree barrier waits for unrelated files", tree(kT1), files({kF2}), true},
      {"a tree barrier waits for a commit on its tree", tree(kT1), detached({kF1}, kT1), true},
      {"a tree barrier passes a commit on another tree", tree(kT1), detached({kF1}, kT2), false},
      {"a commit waits for a barrier on its tree", detached({kF1}, kT1), tree(kT1), true},
      {"a commit passes a barrier on another tree", detached({kF1}, kT1), tree(kT2), false},
      {"a commit waits for exclusive", detached({kF1}), exclusive(), true},
      {"a commit waits for files sharing an open", detached({kF1}), files({kF2, kF1}), true},
      {"a commit passes files on other opens", detached({kF1}), files({kF2}), false},
      {"a commit waits for a read of its open", detached({kF1}), read(kF1), true},
      {"two reads of one open run together", read(kF1), read(kF1), false},
      {"a read waits for exclusive", read(kF1), exclusive(), true},
      {"a read waits for a tree barrier", read(kF1), tree(kT2), true},
      {"a read waits for files naming its open", read(kF1), files({kF1}), true},
      {"a read passes files on other opens", read(kF1), files({kF2}), false},
      {"files naming the open wait for a read", files({kF1}), read(kF1), true},
      {"files on another open pass a read", files({kF2}), read(kF1), false},
      {"two files admissions always wait", files({kF1}), files({kF2}), true},
      {"files with no opens still wait for files", files({}), files({}), true},
      {"files wait for a commit sharing an open", files({kF1}), detached({kF1}), true},
      {"files pass a commit on other opens", files({kF2}), detached({kF1}), false},
      {"a read passes a commit on other opens", read(kF2), detached({kF1}), false},
  };
  for (const Pair& p : pairs) EXPECT_EQ(p.a.waits_for(p.b), p.waits) << p.name;
}

struct Frame {
  std::string name;
  Bytes bytes;
  A expected;
};

// The kinds are compared first, so each as<>() on `y` below yields a non-null pointer. The final
// true serves Exclusive, which has no fields; of_frame does not produce Detached.
bool same(const A& x, const A& y) {
  if (x.what.index() != y.what.index()) return false;
  if (auto* f = x.as<A::Files>()) {
    auto* g = y.as<A::Files>();
    return f->files == g->files && f->kind == g->kind && f->tree == g->tree && f->file == g->file;
  }
  if (auto* t = x.as<A::Tree>()) return t->tree == y.as<A::Tree>()->tree;
  if (auto* r = x.as<A::Read>()) return r->file == y.as<A::Read>()->file;
  return true;
}

// The three rows for a general open each break one condition of the read-only case: access 0x2
// instead of 0x1, disposition 3 instead of 1, or option 0x1000 set. The compound row expects kF1
// twice, since the list keeps duplicates and arrival order.
TEST(AdmissionOfFrame, ClassifiesByTheHeadersAlone) {
  constexpr uint32_t kReadData = 0x00000001;
  constexpr uint32_t kWriteData = 0x00000002;
  Bytes truncated_read = on_file(Command::Read, kF1);
  // Leaves 84 bytes. A READ has its FileId 16 bytes into the body, so it would span bytes 80 to 96
  // and the bounds check refuses it before anything is read.
  truncated_read.resize(64 + 20);
  const std::vector<Frame> frames = {
      {"a single read", on_file(Command::Read, kF1), read(kF1)},
      {"a single query info reads", on_file(Command::QueryInfo, kF2), read(kF2)},
      {"a write is files", on_file(Command::Write, kF1), files({kF1})},
      {"a close is the close kind", on_file(Command::Close, kF1), A{A::Files{{kF1}, A::FilesKind::Close, kT1, kF1}}},
      {"a listing is the listing kind", on_file(Command::QueryDirectory, kF2),
       A{A::Files{{kF2}, A::FilesKind::Listing, kT1, kF2}}},
      {"a read-only open", request(Command::Create, {1, 1, 0}, create_body(kReadData, 1, 0)),
       A{A::Files{{}, A::FilesKind::ReadOnlyOpen, kT1, {}}}},
      {"an open asking to write is general", request(Command::Create, {1, 1, 0}, create_body(kWriteData, 1, 0)),
       files({})},
      {"an open that may create is general", request(Command::Create, {1, 1, 0}, create_body(kReadData, 3, 0)),
       files({})},
      {"an open deleting on close is general",
       request(Command::Create, {1, 1, 0}, create_body(kReadData, 1, 0x1000)), files({})},
      {"a tree disconnect is a barrier", request(Command::TreeDisconnect, {1, 2, 0}, Bytes(4, 0)), tree(kT2)},
      {"an ioctl is a barrier", request(Command::Ioctl, {1, 1, 0}, Bytes(56, 0)), tree(kT1)},
      {"negotiate is exclusive", request(Command::Negotiate, {}, Bytes(36, 0)), exclusive()},
      {"session setup is exclusive", request(Command::SessionSetup, {}, Bytes(24, 0)), exclusive()},
      {"logoff is exclusive", request(Command::Logoff, {1, 0, 0}, Bytes(4, 0)), exclusive()},
      {"an unparsable frame is exclusive", Bytes(10, 0xAB), exclusive()},
      {"a read too short for its FileId is exclusive", truncated_read, exclusive()},
      {"an echo carries no open", request(Command::Echo, {1, 0, 0}, Bytes(4, 0)), A{A::Files{{}, A::FilesKind::General, {1, 0}, {}}}},
      {"a compound collects every open",
       compound({on_file(Command::Write, kF1), on_file(Command::Read, kF2), on_file(Command::Close, kF1)}),
       files({kF1, kF2, kF1})},
      {"a compound holding a tree disconnect is exclusive",
       compound({on_file(Command::Flush, kF1), request(Command::TreeDisconnect, {1, 1, 0}, Bytes(4, 0))}), exclusive()},
      {"a compound whose next offset leaves the frame is exclusive",
       [] {
         Bytes b = on_file(Command::Write, kF1);
         // Byte 20 is the low byte of NextCommand. 240 is well above the 64-byte minimum, so it is
         // the check against the frame's end that this row aims at.
         b[20] = 0xF0;
         return b;
       }(),
       exclusive()},
      {"a next offset inside a header is exclusive",
       [] {
         Bytes b = compound({on_file(Command::Write, kF1), on_file(Command::Write, kF2)});
         // 32 is not zero, so the walk goes on, and it lies well within these two requests. That
         // leaves the lower bound of 64 as the check that refuses it.
         b[20] = 32;
         return b;
       }(),
       exclusive()},
  };
  for (const Frame& f : frames) EXPECT_TRUE(same(A::of_frame(f.bytes), f.expected)) << f.name;
}

// The ids 7 and 9 differ from each other and from the defaults, so a swapped or unread field would
// show.
TEST(AdmissionOfFrame, TakesTheFirstHeadersTree) {
  EXPECT_EQ(first_tree_of(request(Command::Write, {7, 9, 0}, body_with_file(Command::Write, kF1))), (TreeRef{7, 9}));
  Bytes async = request(Command::Write, {7, 9, 0}, body_with_file(Command::Write, kF1));
  // Sets the async flag in the header's Flags. The SessionId lies outside the bytes that change
  // meaning, so 7 survives while the TreeId becomes 0.
  async[16] |= 0x02;
  EXPECT_EQ(first_tree_of(async), (TreeRef{7, 0}));
  // Three bytes hold no header, so the default TreeRef comes back.
  EXPECT_EQ(first_tree_of(Bytes(3, 0)), (TreeRef{0, 0}));
}

}  // namespace
}  // namespace pelk::smb
