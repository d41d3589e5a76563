// FinderAsk: the file manager's two questions as the program shows them. A link to make items
// online only becomes an Ask: its token, as it arrived, and the panel's question worded from the
// names and the room freed; a link asking for a file's versions becomes the navigator's
// VersionsAsk. Any other link, or a malformed one, gives none (the link router tries its next
// route). Each name shown is cut to 200 grapheme clusters: any local program can open these links.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/model/versions_ask.h"

namespace pelk::app::views {

struct FinderAsk {
  static constexpr int kNameClusters = 200;

  struct Question {
    std::string title;
    std::string body;
    std::string button;
    bool operator==(const Question&) const = default;
  };
  struct Ask {
    std::string token;
    Question question;
    bool operator==(const Ask&) const = default;
  };

  static std::optional<Ask> confirmOnlineOnly(const QString& link);
  static std::optional<VersionsAsk> versions(const QString& link);
  // "Make <the one name | these N items> online only?", what it frees when known, and its button.
  static Question onlineOnlyQuestion(const std::vector<std::string>& names, std::optional<uint64_t> bytes);
};

}  // namespace pelk::app::views
