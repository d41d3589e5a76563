/*
 * Derives what the framework asks about a drive item purely from its record, without reaching the
 * daemon or the disk. Types come from the name alone, and versions come from the record's fields.
 * The root, the working set and the trash take a separate path through the version functions,
 * which test for a container first and give it a fixed content version.
 */
#include "extensions/provider/core/item_facts.h"

#include <QMimeDatabase>
#include <QString>

#include "platform/crypto.h"

namespace pelk::provider {

ContentType contentTypeFor(const std::string& name, bool isFolder) {
  // The package mark comes from the folder's name only, so renaming a folder can turn it into a
  // package or back.
  if (isFolder) return {"inode/directory", app::hasPackageExtension(name)};
  static const QMimeDatabase database;
  // Matching by extension does not open the file, so the name need not exist locally.
  const QMimeType type = database.mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
  return {type.isValid() ? type.name().toStdString() : std::string("application/octet-stream"), false};
}

std::optional<uint64_t> documentSize(const FileProviderItem& item) {
  if (item.isFolder) return std::nullopt;
  return item.size;
}

std::optional<std::vector<std::string>> decorations(const FileProviderItem& item) {
  std::vector<std::string> out;
  if (item.archived) out.push_back(kArchivedDecoration);
  if (item.pinned) out.push_back(kPinnedDecoration);
  if (out.empty()) return std::nullopt;
  return out;
}

std::map<std::string, int> userInfo(const FileProviderItem& item) { return {{"pinned", item.pinned ? 1 : 0}}; }

bool isContainer(const std::string& identifier) {
  return identifier == app::kRootContainer || identifier == app::kWorkingSetContainer ||
         identifier == app::kTrashContainer;
}

Bytes contentVersionBytes(const FileProviderItem& item) {
  if (isContainer(item.identifier)) return Bytes{0};
  const auto bytes = app::versionBytes(item.contentVersion);
  return Bytes(bytes.begin(), bytes.end());
}

ItemVersion itemVersion(const FileProviderItem& item) {
  if (!isContainer(item.identifier)) {
    const auto meta = app::metadataVersion(item);
    return {contentVersionBytes(item), Bytes(meta.begin(), meta.end())};
  }
  // A container's content version is the single byte 0, and its metadata version is made of it.
  Bytes input(1, 0);
  input.insert(input.end(), item.name.begin(), item.name.end());
  input.insert(input.end(), item.parent.begin(), item.parent.end());
  // Eleven bytes follow the name and the parent. A name of 5 bytes and a parent of 4 make 1 + 5 +
  // 4 + 11 = 21 bytes to hash. Changing their order or number gives every container a new metadata
  // version although nothing about it changed.
  const uint8_t bits[] = {1, static_cast<uint8_t>(item.archived), static_cast<uint8_t>(item.pinned), 0, 0, 0, 0, 0,
                          0, 0, 0};
  input.insert(input.end(), std::begin(bits), std::end(bits));
  const auto meta = platform::sha256(input);
  return {Bytes{0}, Bytes(meta.begin(), meta.end())};
}

FileProviderItem containerItem(const std::string& identifier, const std::string& displayName) {
  FileProviderItem item;
  const bool trash = identifier == app::kTrashContainer;
  // Every identifier but the trash's gets the root's, the working set's included.
  item.identifier = trash ? std::string(app::kTrashContainer) : std::string(app::kRootContainer);
  item.parent = std::string(app::kRootContainer);
  item.name = trash ? ".Trash" : displayName;
  item.isFolder = true;
  return item;
}

}  // namespace pelk::provider
