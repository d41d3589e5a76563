#include "app/spine/links/finder_links.h"

#include <QUrl>
#include <QUuid>

namespace pelk::spine {
namespace {

// One query item, decoded; `value` is none for an item written without "=".
struct Item {
  QString name;
  std::optional<QString> value;
};

// The query's items when the link has this host; none otherwise, or when it has no items.
std::optional<std::vector<Item>> itemsOf(const QString& link, const char* host) {
  // Scheme and host as written: the URL class would lower their case.
  const QString start = QLatin1String("pelkdrive://") + QLatin1String(host);
  if (!link.startsWith(start)) return std::nullopt;
  if (link.size() > start.size() && !QStringLiteral("/?#").contains(link[start.size()])) return std::nullopt;
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  if (!url.hasQuery()) return std::nullopt;
  std::vector<Item> items;
  for (const QString& part : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    Item item;
    item.name = QUrl::fromPercentEncoding(part.left(eq < 0 ? part.size() : eq).toUtf8());
    if (eq >= 0) item.value = QUrl::fromPercentEncoding(part.mid(eq + 1).toUtf8());
    items.push_back(std::move(item));
  }
  if (items.empty()) return std::nullopt;
  return items;
}

// The value of the first item called `name`; none when that item has none or there is no such item.
std::optional<QString> first(const std::vector<Item>& items, const char* name) {
  for (const Item& item : items)
    if (item.name == QLatin1String(name)) return item.value;
  return std::nullopt;
}

bool isUuid(const std::optional<QString>& text) {
  return text && text->size() == 36 && !QUuid::fromString(*text).isNull();
}

// Digits with an optional leading "+", within 64 bits.
std::optional<uint64_t> unsigned64(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString digits = text->startsWith(QLatin1Char('+')) ? text->mid(1) : *text;
  if (digits.isEmpty()) return std::nullopt;
  for (QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qulonglong n = digits.toULongLong(&ok);
  if (!ok) return std::nullopt;
  return uint64_t{n};
}

}  // namespace

std::optional<OnlineOnlyAsk> confirmOnlineOnlyLink(const QString& link) {
  const auto items = itemsOf(link, "confirm-online-only");
  if (!items) return std::nullopt;
  const std::optional<QString> token = first(*items, "token");
  if (!isUuid(token)) return std::nullopt;
  OnlineOnlyAsk ask;
  ask.token = token->toStdString();
  for (const Item& item : *items)
    if (item.name == QLatin1String("name") && item.value) ask.names.push_back(item.value->toStdString());
  if (ask.names.empty()) return std::nullopt;
  ask.bytes = unsigned64(first(*items, "bytes"));
  return ask;
}

std::optional<VersionsLink> versionsLink(const QString& link) {
  const auto items = itemsOf(link, "versions");
  if (!items) return std::nullopt;
  if (!isUuid(first(*items, "token"))) return std::nullopt;
  const std::optional<QString> drive = first(*items, "drive");
  if (!drive || !drive->startsWith(QLatin1String("drive-")) || !drive->endsWith(QLatin1String(".sock")) ||
      drive->contains(QLatin1Char('/'))) {
    return std::nullopt;
  }
  const std::optional<QString> path = first(*items, "path");
  if (!path || path->size() < 2 || !path->startsWith(QLatin1Char('/'))) return std::nullopt;
  // The daemon would refuse a component holding a NUL or over 255 bytes; such a link is not asked
  // of it, so its refusal never reaches the person as this copy's failure.
  for (const QString& piece : path->mid(1).split(QLatin1Char('/'))) {
    if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String("..")) return std::nullopt;
    if (piece.contains(QChar(u'\0')) || piece.toUtf8().size() > 255) return std::nullopt;
  }
  return VersionsLink{drive->toStdString(), path->toStdString()};
}

}  // namespace pelk::spine
