// Query plans and name search over real index files.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "daemon/core/index/search/plan.h"
#include "daemon/core/index/search/setup.h"
#include "daemon/core/index/test_support.h"

namespace pelk::index {
namespace {

using test::Drive;
using test::exec;
using test::int_of;

// Spelled out so the tables read as the characters they hold.
const std::string kGa = "\xe3\x81\x8c";                      // が
const std::string kKaVoiced = "\xe3\x81\x8b\xe3\x82\x99";    // か + voiced mark
const std::string kGi = "\xe3\x81\x8e", kGu = "\xe3\x81\x90";
const std::string kKiVoiced = "\xe3\x81\x8d\xe3\x82\x99", kKuVoiced = "\xe3\x81\x8f\xe3\x82\x99";
const std::string kPa = "\xe3\x83\x91";                      // パ
const std::string kHaSemi = "\xe3\x83\x8f\xe3\x82\x9a";      // ハ + semi-voiced mark
const std::string kHan = "\xed\x95\x9c", kGuk = "\xea\xb5\xad", kEo = "\xec\x96\xb4";  // 한 국 어
const std::string kHanJamo = "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab";
const std::string kGukJamo = "\xe1\x84\x80\xe1\x85\xae\xe1\x86\xa8";
const std::string kEoJamo = "\xe1\x84\x8b\xe1\x85\xa5";
const std::string kAlphaTonos = "\xce\xac", kAlphaAcute = "\xce\xb1\xcc\x81";  // ά, α + acute
const std::string kShortI = "\xd0\x99", kIBreve = "\xd0\x98\xcc\x86";          // Й, И + breve

TEST(SearchPlan, WordsBecomeLikeGroupsAndMatchExpressions) {
  using Groups = std::vector<std::vector<std::string>>;
  struct Case {
    std::string query;
    Groups likes;
    std::optional<std::string> fts;
  } cases[] = {
      {" \t\xe3\x80\x80 ", {}, std::nullopt},  // ideographic space is white space too
      {"ab", {{"%ab%"}}, std::nullopt},
      {"abc", {}, "(\"abc\")"},
      {"ab cde", {{"%ab%"}}, "(\"cde\")"},
      {"%_", {{"%\\%\\_%"}}, std::nullopt},
      {"a\\", {{"%a\\\\%"}}, std::nullopt},
      {"50%", {}, "(\"50%\")"},
      {"\"x\"", {}, "(\"\"\"x\"\"\")"},
      {".mov", {{"%.mov"}}, "(\".mov\")"},
      {".m", {{"%.m"}}, std::nullopt},
      {"._", {{"%.\\_"}}, std::nullopt},
      {".", {{"%.%"}}, std::nullopt},
      {"a.b.c", {}, "(\"a.b.c\")"},
      {kGa, {{"%" + kGa + "%", "%" + kKaVoiced + "%"}}, std::nullopt},
      {kKaVoiced, {{"%" + kKaVoiced + "%", "%" + kGa + "%"}}, std::nullopt},
      {kGa + kGi + kGu, {}, "(\"" + kGa + kGi + kGu + "\" OR \"" + kKaVoiced + kKiVoiced + kKuVoiced + "\")"},
      {kPa + "ri", {}, "(\"" + kPa + "ri\" OR \"" + kHaSemi + "ri\")"},
      {kHan + kGuk, {{"%" + kHan + kGuk + "%", "%" + kHanJamo + kGukJamo + "%"}}, std::nullopt},
      {kHanJamo + kGukJamo + kEoJamo, {}, "(\"" + kHanJamo + kGukJamo + kEoJamo + "\" OR \"" + kHan + kGuk + kEo + "\")"},
      {kAlphaTonos + "bc", {}, "(\"" + kAlphaTonos + "bc\" OR \"" + kAlphaAcute + "bc\")"},
      {kShortI + "xy", {}, "(\"" + kShortI + "xy\" OR \"" + kIBreve + "xy\")"},
  };
  for (const Case& c : cases) {
    search::Plan p = search::plan(c.query);
    EXPECT_EQ(p.likes, c.likes) << c.query;
    EXPECT_EQ(p.fts, c.fts) << c.query;
  }
  EXPECT_EQ(search::marks(3), "?,?,?");
  EXPECT_EQ(search::marks(0), "");
}

struct Named {
  Drive drive;
  Index ix = drive.open();
  std::map<std::string, int64_t> ids;

  int64_t add(int64_t folder, const std::string& name, bool dir = false) {
    int64_t id = dir ? ix.mkdir_in(folder, name).value() : ix.create_file(folder, name).value();
    ids[name] = id;
    return id;
  }
  std::set<std::string> hits(const std::string& q, int64_t scope = 0) {
    std::set<std::string> out;
    auto r = ix.search(q, scope, 0, 1000);
    EXPECT_TRUE(r.ok()) << q << ": " << r.error().display();
    if (!r) return out;
    for (const FileEntry& e : *r) out.insert(e.name);
    return out;
  }
};

TEST(NameSearch, MatchesSubstringsCaseDiacriticsAndLiterals) {
  Named n;
  for (const char* name : {"Holiday.MOV", "holiday.mov.txt", "Caf\xc3\xa9 menu.pdf", "AB notes", "50% off", "a_b",
                           "a%b", "back\\slash", "say \"hi\"", "tab.m"}) {
    n.add(0, name);
  }
  n.add(0, kKaVoiced + kKiVoiced + kKuVoiced + ".txt");  // stored decomposed
  n.add(0, kPa + "ri");                                  // stored composed
  n.add(0, kHanJamo + kGukJamo + kEoJamo);              // stored as jamo
  n.add(0, kAlphaAcute + "bcd");
  using S = std::set<std::string>;
  struct Case {
    std::string query;
    S names;
  } cases[] = {
      {"   ", {}},
      {"ab", {"AB notes", "tab.m"}},
      {"cafe", {"Caf\xc3\xa9 menu.pdf"}},
      {"MENU", {"Caf\xc3\xa9 menu.pdf"}},
      {"%", {"50% off", "a%b"}},
      {"_", {"a_b"}},
      {"\\", {"back\\slash"}},
      {"\"hi\"", {"say \"hi\""}},
      {".mov", {"Holiday.MOV"}},
      {".m", {"tab.m"}},
      {"holiday .mov", {"Holiday.MOV"}},
      {"notes AB", {"AB notes"}},
      {"off 50", {"50% off"}},
      {kGa + kGi + kGu, {kKaVoiced + kKiVoiced + kKuVoiced + ".txt"}},
      {kHaSemi + "ri", {kPa + "ri"}},
      {kHan + kGuk + kEo, {kHanJamo + kGukJamo + kEoJamo}},
      {kHan + kGuk, {kHanJamo + kGukJamo + kEoJamo}},
      {kAlphaTonos + "bc", {kAlphaAcute + "bcd"}},
      {"OR", {}},  // operators are searched for literally
  };
  for (const Case& c : cases) EXPECT_EQ(n.hits(c.query), c.names) << c.query;

  // Renames, displacements and moves.
  int64_t menu = n.ids["Caf\xc3\xa9 menu.pdf"];
  exec(n.ix.conn(), "UPDATE files SET name = 'dinner.pdf' WHERE id = " + std::to_string(menu));
  EXPECT_TRUE(n.hits("menu").empty());
  EXPECT_EQ(n.hits("dinner"), (S{"dinner.pdf"}));
  exec(n.ix.conn(), "UPDATE files SET displaced = 1 WHERE id = " + std::to_string(menu));
  EXPECT_TRUE(n.hits("dinner").empty());
}

// A query SQLite could not take as written still answers by the search rules: a word holding a NUL
// matches nothing (no name holds one), and a thousand short words are each still required.
TEST(NameSearch, QueriesBeyondWhatSQLiteTakesAnswerByTheRules) {
  Named n;
  int64_t folder = n.add(0, "folder", true);
  for (const char* name : {"AB notes", "cab notes", "tab.m", "pizza"}) n.add(folder, name);
  std::string many;  // 1000 short words, in every ASCII case, all in both notes
  const char* shorts[] = {"ab", "AB", "aB", "No", "te", "S", "b"};
  for (int i = 0; i < 1000; ++i) many += std::string(shorts[i % 7]) + " ";
  using S = std::set<std::string>;
  struct Case {
    std::string query;
    S names;
  } cases[] = {
      {std::string("abc\0def", 7), {}},
      {std::string("a\0", 2), {}},  // not "%a", which "pizza" would end with
      {std::string(".m\0", 3), {}},
      {std::string("notes \0", 8), {}},
      {"\xc0\x80 notes", {}},  // a NUL spelled in two bytes
      {many, {"AB notes", "cab notes"}},
      {many + "notes", {"AB notes", "cab notes"}},
      {"ca " + many, {"cab notes"}},
      {many + "ca", {"cab notes"}},  // the last group, past those written into the statement
      {many + "zz", {}},
      {many + ".m", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.substr(0, 40));
    EXPECT_EQ(n.hits(c.query), c.names);          // the whole drive
    EXPECT_EQ(n.hits(c.query, folder), c.names);  // a small scope
  }
}

TEST(NameSearch, ScopesAndPaging) {
  Named n;
  int64_t top = n.add(0, "top", true);
  int64_t mid = n.add(top, "report folder", true);
  n.add(mid, "report 1");
  n.add(top, "report 2");
  n.add(0, "report outside");
  int64_t file = n.ids["report 2"];
  using S = std::set<std::string>;
  EXPECT_EQ(n.hits("report", top), (S{"report folder", "report 1", "report 2"}));
  EXPECT_EQ(n.hits("re", top), (S{"report folder", "report 1", "report 2"}));
  EXPECT_EQ(n.hits("top", top), S{});  // never the scope itself
  EXPECT_EQ(n.hits("report", file), S{});
  EXPECT_EQ(n.hits("report", 987654), S{});
  exec(n.ix.conn(), "UPDATE files SET parent = 0 WHERE id = " + std::to_string(n.ids["report 1"]));
  EXPECT_EQ(n.hits("report", mid), S{});
  EXPECT_EQ(n.hits("report", 0).count("report 1"), 1u);
}

// Past 10,000 folders the scope travels as a recursive expression inside the search; it must give
// the same hits as a small scope and finish in a moment (a plan that built an automatic index per
// recursive step once took half a minute here).
TEST(NameSearch, AScopeOfTwentyThousandFoldersFindsWhatLiesBelowIt) {
  Named n;
  int64_t scope = n.add(0, "archive", true);
  n.add(0, "clip outside.mov");
  // Folders 100001..120000 under the scope, a hundred to a parent; every 1000th holds a clip.
  exec(n.ix.conn(),
       "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 20000) "
       "INSERT INTO files(id, parent, name, dir, size, public_id) SELECT 100000 + i, "
       "CASE WHEN i <= 100 THEN " + std::to_string(scope) + " ELSE 100000 + (i - 1) / 100 END, "
       "'folder ' || i, 1, 0, printf('%032x', 100000 + i) FROM k");
  exec(n.ix.conn(),
       "WITH RECURSIVE k(i) AS (SELECT 1000 UNION ALL SELECT i + 1000 FROM k WHERE i < 20000) "
       "INSERT INTO files(id, parent, name, dir, size, public_id) SELECT 200000 + i, 100000 + i, "
       "'clip ' || i || '.mov', 0, 1, printf('%032x', 200000 + i) FROM k");
  std::set<std::string> want;
  for (int i = 1000; i <= 20000; i += 1000) want.insert("clip " + std::to_string(i) + ".mov");
  EXPECT_EQ(n.hits("clip", scope), want);   // through the full-text index
  EXPECT_EQ(n.hits(".mov", scope), want);   // an extension, through LIKE
  EXPECT_EQ(n.hits("clip", 0).size(), want.size() + 1);
  // Paging by id across the large scope: no gaps, no repeats.
  std::set<std::string> paged;
  int64_t after = 0;
  for (;;) {
    auto page = n.ix.search("clip", scope, after, 3);
    ASSERT_TRUE(page.ok());
    if (page->empty()) break;
    for (const FileEntry& e : *page) EXPECT_TRUE(paged.insert(e.name).second) << e.name;
    after = page->back().id;
  }
  EXPECT_EQ(paged, want);
}

TEST(NameSearch, AnIncompleteNameIndexIsRebuiltAtOpen) {
  Drive d;
  {
    Index ix = d.open();
    ASSERT_TRUE(ix.create_file(0, "before.txt").ok());
    exec(ix.conn(), "DROP TRIGGER name_index_rename");
    EXPECT_FALSE(search::complete(ix.conn()).value());
    // Without the trigger a rename goes unseen until the rebuild.
    exec(ix.conn(), "UPDATE files SET name = 'after.txt' WHERE name = 'before.txt'");
  }
  Index ix = d.open();
  EXPECT_TRUE(search::complete(ix.conn()).value());
  EXPECT_EQ(ix.search("after", 0, 0, 10)->size(), 1u);
  EXPECT_TRUE(ix.search("before", 0, 0, 10)->empty());
}

}  // namespace
}  // namespace pelk::index
