/*
 * Checks how release notes, marked up or plain, become an offer's summary and highlights.
 * UpdateOffer::make is tested as a whole through a table of notes, and its steps plainText and
 * paragraphs on their own. The last test feeds it some 200 KB of notes and records the time taken
 * without judging it.
 */
#include "app/updates/update_offer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace pelk::app::updates {
namespace {

// The first readable paragraph is the summary and the later ones become highlights. A highlight
// splits at its first full stop if at most 48 characters come before it, otherwise at a colon;
// with neither, the whole paragraph is the title and the detail stays empty.
TEST(UpdateOfferTest, NotesBecomeASummaryAndHighlights) {
  struct Case {
    const char* name;
    std::optional<std::string> notes;
    std::string summary;
    std::vector<UpdateHighlight> highlights;
    std::optional<std::string> problem;
  };
  const std::string forty_eight(48, 'a');
  const std::string forty_nine(49, 'b');
  // Puts the full stop 66 characters into the "Tidy: " paragraph, past the limit of 48, so the
  // colon decides the split.
  const std::string sixty(60, 'c');
  // 48 characters in 96 bytes: each an e and a combining acute accent.
  std::string accented;
  // Each round adds three bytes and two code points but one character as a reader sees it.
  // Counting bytes (144) or code points (96) would put the title past the limit and leave it
  // unsplit.
  for (int i = 0; i < 48; ++i) accented += "e\xCC\x81";
  const Case cases[] = {
      {"three paragraph elements",
       "<p>Saves land faster.</p>\n<P class=\"x\">Quieter fans. The cache stops spinning the disk.</P>"
       "<p>Sharing: links for a whole folder</p>",
       "Saves land faster.",
       {{"Quieter fans", "The cache stops spinning the disk."}, {"Sharing", "links for a whole folder"}},
       std::nullopt},
      {"a late full stop leaves the colon to split",
       "<p>S</p><p>Tidy: " + sixty + ". rest</p>", "S", {{"Tidy", sixty + ". rest"}}, std::nullopt},
      {"48 characters before the full stop split there",
       "<p>S</p><p>" + forty_eight + ". detail</p>", "S", {{forty_eight, "detail"}}, std::nullopt},
      {"49 characters do not", "<p>S</p><p>" + forty_nine + ". detail</p>", "S", {{forty_nine + ". detail", ""}},
       std::nullopt},
      {"user-perceived characters are counted, not bytes", "<p>S</p><p>" + accented + ". detail</p>", "S",
       {{accented, "detail"}}, std::nullopt},
      {"one sentence loses its full stop", "<p>S</p><p>Works on small screens.</p>", "S",
       {{"Works on small screens", ""}}, std::nullopt},
      {"blank lines split plain notes", "First one.\n\nSecond: two\n\n\n\nThird", "First one.",
       {{"Second", "two"}, {"Third", ""}}, std::nullopt},
      {"plain notes without a blank line are the summary alone", "Only this.\nAnd this.", "Only this. And this.", {},
       std::nullopt},
      {"entities are decoded once, ampersand last", "<p>&amp;lt; &lt;b&gt; &quot;q&quot; &#39;a&#x27; &nbsp;</p>",
       "&lt; <b> \"q\" 'a' &nbsp;", {}, std::nullopt},
      {"a paragraph of tags is dropped", "<p><img src=\"x.png\"></p><p>Real.</p>", "Real.", {}, std::nullopt},
      {"tags alone hold nothing readable", "<p><img src=\"x.png\"></p><p> <br/> </p>", kStockSummary, {},
       kNoParagraph},
      {"no notes", std::nullopt, kStockSummary, {}, kNoNotes},
      {"blank notes", " \n\t\n", kStockSummary, {}, kNoNotes},
      {"white space folds and detail trims spaces and tabs", "<p>S</p><p>  A\ttitle:  \t spaced \n out  </p>", "S",
       {{"A title", "spaced out"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UpdateOffer offer = UpdateOffer::make("1.5", c.notes);
    EXPECT_EQ(offer.version, "1.5");
    EXPECT_EQ(offer.summary, c.summary);
    EXPECT_EQ(offer.highlights, c.highlights);
    // The problem is set exactly where the stock summary stands in. Missing or blank notes give
    // one reason, notes made of nothing but tags another.
    EXPECT_EQ(offer.notesProblem, c.problem);
  }
}

// Tags are removed before entities are decoded. In the other order "&lt;img src=x&gt;" would turn
// into a tag and vanish instead of staying as text.
TEST(UpdateOfferTest, MarkupTurnsToPlainText) {
  const struct {
    const char* markup;
    const char* plain;
  } cases[] = {
      {"<b>bold</b> <i>and</i>\n<a href=\"x\">link</a>", "bold and link"},
      {"a <> b", "a <> b"},               // "<>" is no tag
      {"a < b", "a < b"},                 // nor an open bracket with no end
      {"a<b<c>d", "ad"},                  // a tag runs to the first ">"
      {"&lt;img src=x&gt;", "<img src=x>"},  // decoded markup stays text
      {"\xC2\xA0spaced\xE2\x80\x83out\xE3\x80\x80", "spaced out"},  // Unicode's white space
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateOffer::plainText(c.markup), c.plain) << c.markup;
}

// Without a closing tag there is no paragraph element to take, so the blank line separates the
// text, and the stray "<p>" is stripped like other tags.
TEST(UpdateOfferTest, AnUnclosedParagraphFallsBackToBlankLines) {
  EXPECT_EQ(UpdateOffer::paragraphs("<p>one\n\ntwo"), (std::vector<std::string>{"one", "two"}));
}

TEST(UpdateOfferTest, LongNotesReadQuickly) {
  std::string notes;
  for (int i = 0; i < 1000; ++i)
    notes += "<p>Paragraph " + std::to_string(i) + ". " + std::string(180, 'x') + " &amp; <b>more</b></p>\n";
  // Each paragraph is about 220 bytes, so a thousand of them pass 200,000; this keeps the timing
  // meaningful if the text is edited.
  ASSERT_GE(notes.size(), 200u * 1000);
  const auto start = std::chrono::steady_clock::now();
  const UpdateOffer offer = UpdateOffer::make("2.0", notes);
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // One paragraph of the thousand is the summary, which leaves 999.
  EXPECT_EQ(offer.highlights.size(), 999u);
  // A figure to read, not a gate: the goal is 20 ms in the release build.
  RecordProperty("init_ms", std::to_string(took));
  std::printf("UpdateOffer.make over %zu bytes, 1000 paragraphs: %.1f ms\n", notes.size(), took);
}

}  // namespace
}  // namespace pelk::app::updates
