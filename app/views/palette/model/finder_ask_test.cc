// The file manager's questions read from their links: the panel's wording for one name and for
// several, the sizes read or taken as unknown, the links refused, the token kept as it came, long
// names cut, and the versions links' drives and paths.
#include "app/views/palette/model/finder_ask.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <string>
#include <vector>

namespace pelk::app::views {
namespace {

const std::string T = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
const std::string kOne = "It stays on the drive and downloads again when you open it.";
const std::string kMany = "They stay on the drive and download again when you open them.";

std::optional<FinderAsk::Ask> ask(const std::string& link) {
  return FinderAsk::confirmOnlineOnly(QString::fromStdString(link));
}

TEST(FinderAsk, OnlineOnlyQuestionsAreWordedFromTheirNamesAndSize) {
  const std::string base = "pelkdrive://confirm-online-only?token=" + T;
  const struct {
    std::string link;
    FinderAsk::Question question;
  } cases[] = {
      {base + "&name=Report.pdf", {"Make Report.pdf online only?", kOne, "Make Online Only"}},
      {base + "&bytes=1500000&name=Report.pdf&name=Cut%201.mov",
       {"Make these 2 items online only?", "This frees 1.5 MB on this device. " + kMany, "Make Online Only"}},
      // Sizes that do not read as an unsigned 64-bit decimal leave the size unknown, not the ask.
      {base + "&bytes=12abc&name=a", {"Make a online only?", kOne, "Make Online Only"}},
      {base + "&bytes=&name=a", {"Make a online only?", kOne, "Make Online Only"}},
      {base + "&bytes=-1&name=a", {"Make a online only?", kOne, "Make Online Only"}},
      {base + "&bytes=18446744073709551616&name=a", {"Make a online only?", kOne, "Make Online Only"}},
      {base + "&bytes=%2B42&name=a", {"Make a online only?", "This frees 42 bytes on this device. " + kOne,
                                      "Make Online Only"}},
      // The largest unsigned count is written as the largest signed one.
      {base + "&bytes=18446744073709551615&name=a",
       {"Make a online only?", "This frees 9.22 EB on this device. " + kOne, "Make Online Only"}},
      // The same name twice is two items; an empty name counts, one without a value does not.
      {base + "&name=x&name=x", {"Make these 2 items online only?", kMany, "Make Online Only"}},
      {base + "&name=&name", {"Make  online only?", kOne, "Make Online Only"}},
      // Items in any order; later tokens ignored once the first is good.
      {"pelkdrive://confirm-online-only?name=b&bytes=1000&token=" + T + "&token=nope",
       {"Make b online only?", "This frees 1 KB on this device. " + kOne, "Make Online Only"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    auto a = ask(c.link);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->token, T);
    EXPECT_EQ(a->question, c.question);
  }
}

TEST(FinderAsk, LinksThatAreNotAGoodQuestionGiveNone) {
  for (const std::string& link : std::vector<std::string>{
           "pelkdrive://confirm-online-only?token=" + T + "&name",
           "pelkdrive://confirm-online-only?name=x",
           "pelkdrive://confirm-online-only?token=not-a-uuid&name=x",
           "pelkdrive://confirm-online-only?token=nope&token=" + T + "&name=x",
           "PELKDRIVE://confirm-online-only?token=" + T + "&name=x",
           "pelkdrive://Confirm-Online-Only?token=" + T + "&name=x",
           "pelkdrive://confirm-online-only",
           "pelkdrive://versions?token=" + T + "&drive=drive-1a2b3c4d.sock&path=/a",
       }) {
    SCOPED_TRACE(link);
    EXPECT_FALSE(ask(link).has_value());
  }
}

TEST(FinderAsk, ALowerCaseTokenIsKeptAsItCame) {
  auto a = ask("pelkdrive://confirm-online-only?token=6f9619ff-8b86-d011-b42d-00c04fc964ff&name=a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->token, "6f9619ff-8b86-d011-b42d-00c04fc964ff");
}

TEST(FinderAsk, ALongNameIsCutToTwoHundredGraphemes) {
  // Each "e" with a combining acute is one grapheme of two code points: a cut by code points or
  // bytes would part a letter from its accent or keep the wrong number of letters.
  std::string name, shown;
  for (int i = 0; i < 260; ++i) name += "e\xCC\x81";
  for (int i = 0; i < FinderAsk::kNameClusters; ++i) shown += "e\xCC\x81";
  const std::string encoded = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(name))).toStdString();
  auto a = ask("pelkdrive://confirm-online-only?token=" + T + "&name=" + encoded);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->question.title, "Make " + shown + " online only?");
  // A name at the limit is shown whole.
  auto whole = ask("pelkdrive://confirm-online-only?token=" + T + "&name=" +
                   QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(shown))).toStdString());
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->question.title, "Make " + shown + " online only?");
}

TEST(FinderAsk, VersionsLinksKeepTheirDriveAndPathAsReceived) {
  const std::string head = "pelkdrive://versions?token=" + T;
  const struct {
    std::string drive;
    std::string path;
    bool accepted;
  } cases[] = {
      {"drive-1a2b3c4d.sock", "/Docs/a.txt", true},
      {"drive-.sock", "/Docs/a.txt", true},
      {"drive-1a2b3c4d.sock", "/...", true},
      {"drive-1a%2F2b.sock", "/Docs/a.txt", false},
      {"disk-1a2b3c4d.sock", "/Docs/a.txt", false},
      {"drive-1a2b3c4d", "/Docs/a.txt", false},
      {"drive-1a2b3c4d.sock", "/", false},
      {"drive-1a2b3c4d.sock", "Docs/a.txt", false},
      {"drive-1a2b3c4d.sock", "/Docs//a.txt", false},
      {"drive-1a2b3c4d.sock", "/Docs/", false},
      {"drive-1a2b3c4d.sock", "/Docs/../a.txt", false},
      {"drive-1a2b3c4d.sock", "/./a.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive + " " + c.path);
    auto v = FinderAsk::versions(QString::fromStdString(head + "&drive=" + c.drive + "&path=" + c.path));
    ASSERT_EQ(v.has_value(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(*v, (VersionsAsk{c.drive, c.path}));
    }
  }
  EXPECT_FALSE(FinderAsk::versions(QString::fromStdString("pelkdrive://versions?drive=drive-.sock&path=/a")));
  EXPECT_FALSE(FinderAsk::versions(
      QString::fromStdString("pelkdrive://versions?token=x&drive=drive-.sock&path=/a")));
}

}  // namespace
}  // namespace pelk::app::views
