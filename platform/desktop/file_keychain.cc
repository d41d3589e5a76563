/*
 * Keeps secrets in one JSON file, as an "items" array of objects holding service, account,
 * accessGroup and base64 data. Every FileKeychain operation is a small change function handed to
 * with_items, which makes the folder, takes the lock, reads the array, runs the function and
 * writes the file back if something changed. The lock spans the whole read, change and write, so
 * two processes using the file cannot lose each other's changes. makeKeychain chooses between this
 * store and the Secret Service.
 */
#include <sys/stat.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <optional>
#include <cstdlib>
#include <functional>

#include "platform/desktop/app_log.h"
#include "platform/desktop/keychain.h"
#include "platform/files.h"
#include "platform/locks.h"

namespace pelk::desktop {

namespace {

QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// All three fields must be equal. A field missing from the item reads as an empty string, so an
// item without accessGroup still matches a query whose access_group is empty.
bool matches(const QJsonObject& item, const KeychainQuery& query) {
  return item["service"].toString() == q(query.service) && item["account"].toString() == q(query.account) &&
         item["accessGroup"].toString() == q(query.access_group);
}

// The items, or none when the file is there but unreadable or not ours.
std::optional<QJsonArray> read_items(const std::string& path) {
  auto bytes = platform::read_file(path);
  if (!bytes) {
    // No file yet means an empty keychain, which lets the first add create it. Any other read
    // error gives none instead, so that with_items stops before it could replace an unreadable
    // file with a nearly empty one.
    if (bytes.error().is_not_found()) return QJsonArray();
    appLogger("keychain").error("the keychain file %{public}s cannot be read: %{public}s", path, bytes.error().text);
    return std::nullopt;
  }
  QJsonDocument doc = QJsonDocument::fromJson(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
  // Text that does not parse gives a null document, which is no object either, so a cut-off file
  // also ends here and is left as it is.
  if (!doc.isObject()) {
    appLogger("keychain").error("the keychain file %{public}s is not whole", path);
    return std::nullopt;
  }
  return doc.object()["items"].toArray();
}

// Runs change over the items under the lock, writing them back when it answers success.
int32_t with_items(const std::string& path, const std::function<int32_t(QJsonArray&, bool& changed)>& change) {
  std::string folder = platform::folder_of(path);
  // Makes just the last folder of the path; its parent must exist already. A folder that is
  // already there is the usual case and no error.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    appLogger("keychain").error("the keychain folder %{public}s cannot be made: %{public}s", folder, std::strerror(errno));
    return kKeychainInternalComponent;
  }
  // The lock is on a neighbouring file, not on the keychain file, which is itself replaced below.
  // Reads take it exclusively too, and a caller waits here for as long as another holder keeps it.
  auto held = platform::FileLock::acquire(path + ".lock", platform::LockMode::exclusive, platform::Wait::block);
  if (!held) {
    appLogger("keychain").error("the keychain file cannot be locked: %{public}s", held.error().text);
    return kKeychainInternalComponent;
  }
  auto items = read_items(path);
  if (!items) return kKeychainInternalComponent;
  bool changed = false;
  int32_t status = change(*items, changed);
  // A failed change is never written, even if the array was altered before it failed, and a lookup
  // leaves the file untouched.
  if (status != kKeychainSuccess || !changed) return status;
  QJsonObject root;
  root["items"] = *items;
  QByteArray out = QJsonDocument(root).toJson(QJsonDocument::Compact);
  auto wrote = platform::replace_file(path, std::string_view(out.constData(), static_cast<size_t>(out.size())), 0600);
  if (!wrote) {
    appLogger("keychain").error("the keychain file cannot be written: %{public}s", wrote.error().text);
    return kKeychainInternalComponent;
  }
  return kKeychainSuccess;
}

// The data may be any bytes, which a JSON string cannot carry as they are, so it is stored as
// base64: "abc" becomes "YWJj".
QString encoded(std::string_view data) {
  return QString::fromLatin1(QByteArray(data.data(), static_cast<qsizetype>(data.size())).toBase64());
}

}  // namespace

FileKeychain::FileKeychain(std::string path) : path_(std::move(path)) {}

int32_t FileKeychain::copy(const KeychainQuery& query, std::string* data) {
  return with_items(path_, [&](QJsonArray& items, bool&) {
    for (const auto& v : items) {
      QJsonObject item = v.toObject();
      if (!matches(item, query)) continue;
      QByteArray bytes = QByteArray::fromBase64(item["data"].toString().toLatin1());
      // A null data asks just whether the item exists; the status is the same either way.
      if (data) data->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
      return kKeychainSuccess;
    }
    return kKeychainItemNotFound;
  });
}

int32_t FileKeychain::add(const KeychainQuery& query, std::string_view data) {
  return with_items(path_, [&](QJsonArray& items, bool& changed) {
    // The search comes before the append and under the same lock, which keeps one item per
    // service, account and access group.
    for (const auto& v : items)
      if (matches(v.toObject(), query)) return kKeychainDuplicateItem;
    QJsonObject item;
    item["service"] = q(query.service);
    item["account"] = q(query.account);
    item["accessGroup"] = q(query.access_group);
    item["data"] = encoded(data);
    items.append(item);
    changed = true;
    return kKeychainSuccess;
  });
}

int32_t FileKeychain::update(const KeychainQuery& query, std::string_view data) {
  return with_items(path_, [&](QJsonArray& items, bool& changed) {
    for (qsizetype i = 0; i < items.size(); ++i) {
      QJsonObject item = items[i].toObject();
      if (!matches(item, query)) continue;
      item["data"] = encoded(data);
      // item is a copy, so the new data reaches the array only when it is put back. The loop goes
      // on after a match and updates any further ones as well.
      items[i] = item;
      changed = true;
    }
    return changed ? kKeychainSuccess : kKeychainItemNotFound;
  });
}

int32_t FileKeychain::remove(const KeychainQuery& query) {
  return with_items(path_, [&](QJsonArray& items, bool& changed) {
    // Goes from the end because removeAt moves later items down by one. With matches at 1 and 2, a
    // forward loop would remove 1, find the other now at 1, and step past it to 2.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
      if (!matches(items[i].toObject(), query)) continue;
      items.removeAt(i);
      changed = true;
    }
    return changed ? kKeychainSuccess : kKeychainItemNotFound;
  });
}

std::unique_ptr<Keychain> makeKeychain() {
  const char* file = std::getenv("PELK_KEYCHAIN_FILE");
  // An empty variable counts as unset and leads to the Secret Service.
  if (file && *file) {
    appLogger("keychain").log("keeping secrets unencrypted in %{public}s (PELK_KEYCHAIN_FILE), not in the Secret Service",
                              std::string(file));
    return std::make_unique<FileKeychain>(file);
  }
  return std::make_unique<SecretServiceKeychain>();
}

}  // namespace pelk::desktop
