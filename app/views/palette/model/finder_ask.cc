/*
 * Turns links already parsed by the spine's link functions into the panel's question or the
 * navigator's request; a link those functions reject gives nullopt here too. The question's
 * wording is built separately from the parsing, from plain names and an optional size.
 */
#include "app/views/palette/model/finder_ask.h"

#include <QTextBoundaryFinder>

#include "app/spine/daemon/free_up_space.h"
#include "app/spine/links/finder_links.h"

namespace pelk::app::views {
namespace {

std::string cutToClusters(const std::string& name, int clusters) {
  const QString text = QString::fromStdString(name);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (n < clusters && finder.toNextBoundary() != -1) ++n;
  // A name that ends within the limit comes back as the original string: with three clusters the
  // fourth step returns -1 and leaves the position at -1.
  if (finder.position() == -1 || finder.position() >= text.size()) return name;
  return text.left(finder.position()).toStdString();
}

}  // namespace

FinderAsk::Question FinderAsk::onlineOnlyQuestion(const std::vector<std::string>& names,
                                                  std::optional<uint64_t> bytes) {
  // Only a single name is shown, and cut; two equal names still count as two items.
  const bool one = names.size() == 1;
  const std::string subject =
      one ? cutToClusters(names.front(), kNameClusters) : "these " + std::to_string(names.size()) + " items";
  std::string body;
  // byteCountText caps the figure at the largest signed 64-bit count itself.
  if (bytes) body = "This frees " + byteCountText(*bytes) + " on this device. ";
  body += one ? "It stays on the drive and downloads again when you open it."
              : "They stay on the drive and download again when you open them.";
  return {"Make " + subject + " online only?", body, "Make Online Only"};
}

std::optional<FinderAsk::Ask> FinderAsk::confirmOnlineOnly(const QString& link) {
  auto ask = spine::confirmOnlineOnlyLink(link);
  if (!ask) return std::nullopt;
  return Ask{ask->token, onlineOnlyQuestion(ask->names, ask->bytes)};
}

std::optional<VersionsAsk> FinderAsk::versions(const QString& link) {
  auto ask = spine::versionsLink(link);
  if (!ask) return std::nullopt;
  return VersionsAsk{ask->socket, ask->path};
}

}  // namespace pelk::app::views
