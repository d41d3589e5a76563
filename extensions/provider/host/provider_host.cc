/*
 * Turns JSON lines into calls on the extension of the domain they name and writes results back as
 * JSON lines with the call's id. Enumerations run on the pool and may write several lines through
 * an observer; the calls that do the other item work return a progress object, kept under the id
 * until the completion writes the answer. The start lock makes a completion on another thread wait
 * until that progress is kept. A thread-local path ties a download's folder to the thread that
 * asked for it, so a completion reporting failure there can remove it.
 */
#include "extensions/provider/host/provider_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

#include "extensions/provider/core/item_facts.h"

namespace pelk::provider {
namespace {

// Set by temporaryDirectory and cleared before each work item the extensions dispatch. All
// managers share it, so a path here may belong to another domain's manager.
thread_local std::string handedOut;

QString hex(const Bytes& bytes) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())).toHex());
}

// A missing value or one that is not a string gives no bytes; "00ff" gives the two bytes 0 and
// 255.
Bytes unhex(const QJsonValue& v) {
  const QByteArray raw = QByteArray::fromHex(v.toString().toLatin1());
  return Bytes(raw.begin(), raw.end());
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// Size, modified and decorations are left out when the item has none, so a reader must tell a
// missing key from a zero.
QJsonObject itemJson(const FileProviderItem& i) {
  QJsonObject o;
  o["identifier"] = text(i.identifier);
  o["parent"] = text(i.parent);
  o["name"] = text(i.name);
  if (auto size = documentSize(i)) o["size"] = static_cast<double>(*size);
  o["isFolder"] = i.isFolder;
  o["pinned"] = i.pinned;
  o["resident"] = i.resident;
  // 1500 is written as 1.5: the division is in doubles, so the fraction is kept.
  if (i.modified) o["modified"] = static_cast<double>(*i.modified) / 1000.0;
  const ItemVersion v = itemVersion(i);
  o["contentVersion"] = hex(v.contentVersion);
  o["metadataVersion"] = hex(v.metadataVersion);
  const ContentType type = contentTypeOf(i);
  o["mime"] = text(type.mime);
  o["package"] = type.package;
  if (auto d = decorations(i)) {
    QJsonArray a;
    for (const auto& s : *d) a.append(text(s));
    o["decorations"] = a;
  }
  o["capabilities"] = static_cast<double>(capabilities(i));
  return o;
}

QJsonArray itemsJson(const std::vector<FileProviderItem>& items) {
  QJsonArray a;
  for (const auto& i : items) a.append(itemJson(i));
  return a;
}

QJsonObject errorJson(const ProviderError& e) {
  QJsonObject o;
  o["domain"] = e.cancelled ? "cocoa" : "fileprovider";
  o["code"] = e.code;
  if (e.item) o["item"] = text(e.item->identifier);
  if (e.underlying) o["underlying"] = text(e.underlying->description());
  return o;
}

// A parent that is missing or not a string becomes the root. A missing mime leaves the content
// type absent, which differs from an empty one, and a null symlinkTarget means no link.
ItemTemplate templateOf(const QJsonObject& t) {
  ItemTemplate out;
  out.itemIdentifier = t["identifier"].toString().toStdString();
  out.filename = t["filename"].toString().toStdString();
  out.parentItemIdentifier = t["parent"].toString(QStringLiteral(".root")).toStdString();
  if (t.contains("mime")) out.contentType = ContentType{t["mime"].toString().toStdString(), t["package"].toBool()};
  if (t["symlinkTarget"].isString()) out.symlinkTargetPath = t["symlinkTarget"].toString().toStdString();
  return out;
}

// Compact JSON has no raw line breaks, those in strings being escaped, so one object is one line.
std::string line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

}  // namespace

Result<std::string, Failure> HostManager::temporaryDirectory() {
  // Each level is made owner-only; a folder that exists must be one (not a link) we own.
  std::string built;
  // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b". The result of mkdir is
  // not looked at, as a level may exist already; the lstat below judges the last one.
  size_t at = 1;
  while (at <= folder_.size()) {
    size_t slash = folder_.find('/', at);
    if (slash == std::string::npos) slash = folder_.size();
    built = folder_.substr(0, slash);
    ::mkdir(built.c_str(), 0700);
    at = slash + 1;
  }
  struct stat st {};
  if (::lstat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    return Err(Failure::ofFile("the temporary folder " + folder_ + " is not a folder of ours"));
  }
  ::chmod(folder_.c_str(), 0700);
  // Each call gets a numbered folder of its own, so a failed download can be removed whole without
  // touching another's file.
  const std::string own = folder_ + "/" + std::to_string(++serial_);
  if (::mkdir(own.c_str(), 0700) != 0) return Err(Failure::ofFile("cannot make " + own + ": " + std::strerror(errno)));
  handedOut = own;
  return own;
}

void HostManager::discardThisThreadsFolder() {
  // The slash matters: without it the folder "/x/tmp" would also claim "/x/tmp2/1". Clearing the
  // path afterwards makes a second call do nothing.
  if (handedOut.empty() || !handedOut.starts_with(folder_ + "/")) return;
  std::error_code ignored;
  std::filesystem::remove_all(handedOut, ignored);
  handedOut.clear();
}

void HostManager::signalEnumerator(const std::string& container) {
  // Signals carry no id, since they answer no call and may come between the lines of one that is
  // running.
  QJsonObject o;
  o["signal"] = text(container);
  o["domain"] = text(domain_);
  write_(line(o));
}

ProviderHost::ProviderHost(const std::vector<HostDomain>& domains, std::optional<std::string> container,
                           const std::function<std::string(const std::string&)>& temporaryFolder,
                           std::function<void(const std::string&)> write, ProviderSetup base)
    : out_(std::move(write)) {
  for (const HostDomain& d : domains) {
    ProviderSetup s = base;
    s.domainIdentifier = d.identifier;
    s.displayName = d.displayName;
    s.container = container;
    auto manager = std::make_shared<HostManager>(temporaryFolder(d.identifier), d.identifier,
                                                 [this](const std::string& l) { this->write(l); });
    managers_[d.identifier] = manager;
    s.manager = manager;
    // A work item starts with no folder handed out, so a failure before its download asks for one
    // removes nothing of another's.
    s.dispatch = [this](std::function<void()> work) {
      pool_.dispatch([work = std::move(work)] {
        handedOut.clear();
        work();
      });
    };
    if (first_.empty()) first_ = d.identifier;
    extensions_[d.identifier] = std::make_unique<FileProviderExtension>(std::move(s));
  }
}

ProviderHost::~ProviderHost() = default;

// Pool threads and the thread in handle() both write; the lock keeps their lines whole. It is not
// recursive, so out_ must not call back into write.
void ProviderHost::write(const std::string& l) {
  std::lock_guard<std::mutex> g(writeLock_);
  out_(l);
}

void ProviderHost::handle(const std::string& input) {
  QJsonParseError parsed{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(input), &parsed);
  if (!doc.isObject()) return write(line(QJsonObject{{"error", "not a JSON object: " + parsed.errorString()}}));
  const QJsonObject in = doc.object();
  const int64_t id = in["id"].toInteger();
  const std::string call = in["call"].toString().toStdString();
  // A call without a domain goes to the first one the host was given.
  const std::string domain = in.contains("domain") ? in["domain"].toString().toStdString() : first_;
  auto found = extensions_.find(domain);
  if (found == extensions_.end()) {
    return write(line(QJsonObject{{"id", static_cast<double>(id)}, {"error", text("no extension for " + domain)}}));
  }
  FileProviderExtension& ext = *found->second;
  std::shared_ptr<HostManager> manager = managers_[domain];
  auto answer = [this, id](QJsonObject o) {
    o["id"] = static_cast<double>(id);
    write(line(o));
  };
  // The progress object of a call that returned one, kept for a cancel and reported at the end.
  // A completion that comes before the call has returned its progress (on this thread, or on the
  // pool's) waits for the start lock; one on this thread finds no progress and leaves a mark so it is
  // not kept.
  auto keep = [this, id](std::shared_ptr<Progress> p) {
    std::lock_guard<std::mutex> g(progressLock_);
    // erase gives 1 when finish has already left its mark, and the progress is then dropped; kept,
    // it would stay in progress_ with no completion left to remove it.
    if (!finished_.erase(id)) progress_[id] = std::move(p);
  };
  auto finish = [this, id, answer](QJsonObject o) {
    std::shared_ptr<Progress> p;
    {
      // On a pool thread this waits until handle() has kept the progress and returned; on the
      // handling thread, which holds the lock already, it passes because the mutex is recursive.
      // The start lock is taken before the progress lock, the order handle() and keep also follow.
      std::lock_guard<std::recursive_mutex> started(startLock_);
      std::lock_guard<std::mutex> g(progressLock_);
      if (auto it = progress_.find(id); it != progress_.end()) {
        p = it->second;
        progress_.erase(it);
      } else {
        finished_.insert(id);
      }
    }
    if (p) o["progress"] = QJsonObject{{"completed", static_cast<double>(p->completed())}, {"total", static_cast<double>(p->total())}};
    answer(o);
  };
  auto withError = [](QJsonObject o, const std::optional<ProviderError>& e) {
    if (e) o["error"] = errorJson(*e);
    return o;
  };
  if (call == "cancel") {
    std::shared_ptr<Progress> p;
    {
      std::lock_guard<std::mutex> g(progressLock_);
      if (auto it = progress_.find(in["target"].toInteger()); it != progress_.end()) p = it->second;
    }
    // Called with progressLock_ released: a handler may complete the call on this thread, and
    // finish would then lock the same mutex again. The entry stays in progress_ for the target's
    // own completion to report. An answer of false means the target is unknown or has already
    // finished.
    if (p) p->cancel();
    return answer(QJsonObject{{"cancelled", p != nullptr}});
  }
  if (call == "enumerate" || call == "changes" || call == "anchor") {
    auto made = ext.enumerator(in["container"].toString().toStdString());
    if (!made.ok()) return answer(withError({}, made.error()));
    auto enumerator = *made;
    const Bytes bytes = unhex(call == "changes" ? in["anchor"] : in["page"]);
    pool_.dispatch([=] {
      // The relay lives on this work item's stack, so the enumerator has to finish reporting
      // before its call returns. The captures are copies, as handle() may have returned by then.
      struct Relay final : ItemObserver, ChangeObserver {
        std::function<void(QJsonObject)> say;
        void didEnumerateItems(const std::vector<FileProviderItem>& items) override {
          say({{"observer", "didEnumerateItems"}, {"items", itemsJson(items)}});
        }
        void finishEnumeratingUpToPage(const std::optional<Bytes>& next) override {
          say({{"observer", "finishEnumeratingUpToPage"}, {"page", next ? QJsonValue(hex(*next)) : QJsonValue()}});
        }
        void didUpdateItems(const std::vector<FileProviderItem>& items) override {
          say({{"observer", "didUpdateItems"}, {"items", itemsJson(items)}});
        }
        void didDeleteItemsWithIdentifiers(const std::vector<std::string>& ids) override {
          QJsonArray a;
          for (const auto& s : ids) a.append(text(s));
          say({{"observer", "didDeleteItemsWithIdentifiers"}, {"identifiers", a}});
        }
        void finishEnumeratingChangesUpToSyncAnchor(const Bytes& anchor, bool more) override {
          say({{"observer", "finishEnumeratingChanges"}, {"anchor", hex(anchor)}, {"moreComing", more}});
        }
        // One override serves both observer bases, which declare the same function.
        void finishEnumeratingWithError(const ProviderError& e) override {
          say({{"observer", "finishEnumeratingWithError"}, {"error", errorJson(e)}});
        }
      } relay;
      relay.say = answer;
      if (call == "enumerate") enumerator->enumerateItems(relay, bytes);
      else if (call == "changes") enumerator->enumerateChanges(relay, bytes);
      else enumerator->currentSyncAnchor([&](const Bytes& a) { answer({{"anchor", hex(a)}}); });
    });
    return;
  }
  std::shared_ptr<Progress> p;
  // Cancel and the enumerations have returned by now, as they keep no progress. The lock is held
  // to the end of handle(), so past keep.
  std::lock_guard<std::recursive_mutex> hold(startLock_);
  if (call == "item") {
    p = ext.itemForIdentifier(in["identifier"].toString().toStdString(), [=](auto item, auto e) {
      QJsonObject o;
      if (item) o["item"] = itemJson(*item);
      finish(withError(o, e));
    });
  } else if (call == "fetch") {
    std::optional<ItemVersion> version;
    // An absent version is passed on as absent, not as an empty one. Only the content half is
    // filled in.
    if (in.contains("version")) version = ItemVersion{unhex(in["version"]), {}};
    p = ext.fetchContents(in["identifier"].toString().toStdString(), version, in["executable"].toString().toStdString(),
                          [=](auto file, auto item, auto e) {
                            // Has to run on the thread that was handed the folder, and before
                            // finish, so that the folder is dealt with by the time the answer is
                            // read.
                            if (e) manager->discardThisThreadsFolder();
                            QJsonObject o;
                            if (file) o["file"] = text(*file);
                            if (item) o["item"] = itemJson(*item);
                            finish(withError(o, e));
                          });
  } else if (call == "fetchPartial") {
    p = ext.fetchPartialContents(
        in["identifier"].toString().toStdString(), ItemVersion{unhex(in["version"]), {}}, in["offset"].toInteger(),
        in["length"].toInteger(), in["alignment"].toInteger(), static_cast<uint64_t>(in["options"].toInteger()),
        [=](auto file, auto item, ServedRange r, uint64_t flags, auto e) {
          if (e) manager->discardThisThreadsFolder();
          QJsonObject o;
          if (file) o["file"] = text(*file);
          if (item) o["item"] = itemJson(*item);
          // Range and flags are written even beside an error, so a reader should look for the
          // error first.
          o["range"] = QJsonArray{static_cast<double>(r.offset), static_cast<double>(r.length)};
          o["flags"] = static_cast<double>(flags);
          finish(withError(o, e));
        });
  } else if (call == "action") {
    std::vector<std::string> ids;
    for (const auto& v : in["identifiers"].toArray()) ids.push_back(v.toString().toStdString());
    p = ext.performAction(in["action"].toString().toStdString(), ids, [=](auto e) { finish(withError({}, e)); });
  } else if (call == "create" || call == "modify") {
    std::optional<std::string> contents;
    if (in["contents"].isString()) contents = in["contents"].toString().toStdString();
    auto done = [=](auto item, uint64_t pending, bool fetch, auto e) {
      QJsonObject o;
      if (item) o["item"] = itemJson(*item);
      o["pendingFields"] = static_cast<double>(pending);
      o["shouldFetchContents"] = fetch;
      finish(withError(o, e));
    };
    const ItemTemplate t = templateOf(in["template"].toObject());
    const uint64_t fields = static_cast<uint64_t>(in["fields"].toInteger());
    if (call == "create") {
      p = ext.createItem(t, fields, contents, static_cast<uint64_t>(in["options"].toInteger()), done);
    } else {
      p = ext.modifyItem(t, ItemVersion{unhex(in["base"]), {}}, fields, contents, done);
    }
  } else if (call == "delete") {
    p = ext.deleteItem(in["identifier"].toString().toStdString(), ItemVersion{unhex(in["base"]), {}},
                       static_cast<uint64_t>(in["options"].toInteger()), [=](auto e) { finish(withError({}, e)); });
  } else {
    // Returns before keep: no completion will come to remove an entry.
    return answer(QJsonObject{{"error", text("no call " + call)}});
  }
  keep(p);
}

}  // namespace pelk::provider
