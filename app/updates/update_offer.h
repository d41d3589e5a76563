// UpdateOffer: one offered build as the update surfaces show it, read from its release notes: the
// first readable paragraph is the summary and every further one a highlight split into a title and
// a detail. Notes that are missing or hold nothing readable give the stock summary, and
// `notesProblem` says which it was, so the offer never fails on its notes.
//
// Every text here comes from the release notes and is shown as plain text: a decoded "&lt;img&gt;"
// is text, never markup.
//
// Thread-safety: values and pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::app::updates {

inline constexpr const char* kStockSummary = "A new version of PELK DRIVE is ready. Your files aren't touched.";
inline constexpr const char* kNoNotes = "this update carries no release notes";
inline constexpr const char* kNoParagraph = "the release notes held no readable paragraph";

struct UpdateHighlight {
  std::string title;
  std::string detail;
  // The highlight's identity in lists.
  std::string id() const { return title + "|" + detail; }
  bool operator==(const UpdateHighlight&) const = default;
};

struct UpdateOffer {
  std::string version;
  std::string summary;
  std::vector<UpdateHighlight> highlights;
  std::optional<std::string> notesProblem;
  bool operator==(const UpdateOffer&) const = default;

  // The offer of `version` with these notes (absent when the feed carried none).
  static UpdateOffer make(std::string version, const std::optional<std::string>& notes);
  // The readable paragraphs of the notes: the texts of the <p> elements, else the pieces between
  // blank lines, each as plain text, empty ones dropped.
  static std::vector<std::string> paragraphs(std::string_view notes);
  // One paragraph's markup as plain text: tags removed, the six common entities decoded once
  // ("&amp;" last), white space folded to single spaces and trimmed.
  static std::string plainText(std::string_view markup);
};

// The highlight one further paragraph makes: split at the first ". " with at most 48
// user-perceived characters before it, else at the first ": " so placed, else the whole paragraph
// (less one final full stop) as the title.
UpdateHighlight highlightOf(const std::string& paragraph);

}  // namespace pelk::app::updates
