// A file whose map an install is still writing (it has an `installing` row) holds none of its
// content yet: its blocks are the landing's, partly written. Nothing may copy it then. A copy would
// take its size and none of its blocks, which reads wrong here and is refused by every other Mac
// once published.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "daemon/core/index/retain/materialize.h"
#include "daemon/core/index/retain/remote_changes.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/save_link.h"
#include "daemon/core/index/test_support.h"
#include "testing/log_capture.h"

namespace pelk::retain {
namespace {

using index::test::exec;
using index::test::int_of;

struct Landing {
  index::test::HeldWallClock clock;
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t docs = ix.mkdir_in(0, "Docs").value();
  int64_t file = ix.create_file(docs, "Budget.docx").value();
  std::string id = std::to_string(file);

  Landing() {
    exec(c, "INSERT INTO objects (hash, len) VALUES (zeroblob(32), 200)");
    exec(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + id + ", 0, 0, zeroblob(32))");
    exec(c, "UPDATE files SET size = 200, generation = 2 WHERE id = " + id);
  }
  void landing() {
    exec(c, "INSERT INTO installing (file_id, session, version, started) VALUES (" + id + ", 0, 2, 0)");
  }
  void remove(const Actor& actor = {}) {
    auto r = ix.remove_retaining(file, false, actor);
    ASSERT_TRUE(r.ok()) << r.error().display();
  }
  // Runs a step inside a transaction that commits when it succeeds; answers its refusal, if any.
  template <class F>
  std::string in_transaction(F&& step) {
    auto r = ix.transaction([&](sql::Conn& conn) -> index::IndexResult<void> {
      PELK_TRY(step(conn));
      return {};
    });
    return r ? std::string() : r.error().display();
  }
  // Files other than the landing one whose size promises bytes that no block holds.
  int64_t empty_copies() {
    return int_of(c, "SELECT COUNT(*) FROM files f WHERE f.id != " + id +
                         " AND f.dir = 0 AND f.size > 0 AND NOT EXISTS (SELECT 1 FROM blocks WHERE file_id = f.id)");
  }
};

TEST(CopiesOfALandingFile, AreRefusedOrLeftForLater) {
  const std::string busy = ": a landing is still writing its map; nothing was installed";
  struct Case {
    const char* what;
    bool landing;
    std::function<std::string(Landing&)> run;
    bool refused;
  };
  const Case cases[] = {
      {"another Mac's change keeps the local version", true,
       [](Landing& l) { return l.in_transaction([&](sql::Conn& c) { return keep_as_version(c, l.file, "Mac B"); }); },
       true},
      {"a stream write reaches the deleted file", true,
       [](Landing& l) {
         l.remove();
         testing::StderrCapture quiet;
         auto r = l.ix.set_stream(l.file, "late", std::vector<uint8_t>{1});
         return r ? std::string() : r.error().display();
       },
       true},
      {"a conflict copy of the deleted file", true,
       [](Landing& l) {
         l.remove();
         return l.in_transaction([&](sql::Conn& c) { return materialize(c, l.file, l.docs, "Budget.docx", "Mac B"); });
       },
       true},
      {"a rename onto it from a handle that saw an older version", true,
       [](Landing& l) {
         int64_t draft = l.ix.create_file(l.docs, "Budget.tmp").value();
         auto r = l.ix.rename_retaining(draft, l.docs, "Budget.docx", Actor{.label = "Mac A", .seen = SeenVersion{l.file, 1}});
         return r ? std::string() : r.error().display();
       },
       true},
      // A save into the name must not fail for a landing it has nothing to do with: it continues the
      // deleted file, which becomes one of its versions, and no copy is made of it.
      {"a save into its name after a delete that had not seen it", true,
       [](Landing& l) {
         l.remove(Actor{.label = "Mac A", .seen = SeenVersion{l.file, 1}});
         auto saved = l.ix.create_file(l.docs, "Budget.docx");
         if (!saved) return saved.error().display();
         EXPECT_EQ(int_of(l.c, "SELECT reason = 3 AND replaced_by = " + std::to_string(*saved) +
                                   " AND conflict = 1 AND copy IS NULL FROM retained WHERE id = " + l.id),
                   1);
         return std::string();
       },
       false},
      {"with no landing the kept version holds the file's map", false,
       [](Landing& l) {
         int64_t version = 0;
         std::string refusal = l.in_transaction([&](sql::Conn& c) -> index::IndexResult<void> {
           PELK_ASSIGN(version, keep_as_version(c, l.file, "Mac B"));
           return {};
         });
         std::string v = std::to_string(version);
         EXPECT_EQ(int_of(l.c, "SELECT size = 200 AND generation = 2 AND displaced IS NOT NULL AND public_id = "
                               "(SELECT public_id FROM files WHERE id = " + l.id + ") FROM files WHERE id = " + v),
                   1);
         EXPECT_EQ(int_of(l.c, "SELECT COUNT(*) FROM blocks WHERE file_id = " + v), 1);
         EXPECT_EQ(int_of(l.c, "SELECT reason = 2 AND replaced_by = " + l.id + " FROM retained WHERE id = " + v), 1);
         return refusal;
       },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Landing l;
    if (k.landing) l.landing();
    std::string answer = k.run(l);
    EXPECT_EQ(answer, k.refused ? "item " + l.id + busy : std::string());
    EXPECT_EQ(l.empty_copies(), 0);
  }
}

}  // namespace
}  // namespace pelk::retain
