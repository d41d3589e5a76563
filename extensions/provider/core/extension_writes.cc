// The extension's writes: creating items, modifying them and deleting them.
#include <sys/stat.h>

#include "extensions/provider/core/extension.h"
#include "extensions/provider/core/item_facts.h"
#include "extensions/provider/core/provider_errors.h"
#include "platform/desktop/app_log.h"

namespace pelk::provider {
namespace {

using app::DaemonOp;

// The logger is built on the first call and shared from then on; a function-local static is
// initialised once even when several threads arrive together.
const desktop::AppLogger& log() {
  static const desktop::AppLogger logger = desktop::appLogger("provider");
  return logger;
}

// The high byte goes first and the width is fixed at eight bytes, so 258 is written as six zero
// bytes, then 01 and 02. Request fields have no separators, which makes both the width and the
// order of calls part of the message.
void putU64(Bytes& out, uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Whether a local path is a folder itself (a link to one is not).
bool isLocalFolder(const std::string& path) {
  struct stat st {};
  // A path that cannot be examined answers false too, so the callers carry on along the file route
  // with it.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Adds the trailer that follows the fixed fields of a rename or a delete: one flag byte, the id,
// the version, then the label, which puts 17 bytes ahead of the label's text. The body is taken by
// value, so callers move theirs in and use the returned one. If the label cannot be appended, the
// half-built body is dropped and only the failure comes back.
Result<Bytes, Failure> withActor(Bytes body, uint8_t flags, uint64_t id, uint64_t version, const std::string& label) {
  body.push_back(flags);
  putU64(body, id);
  putU64(body, version);
  if (auto t = app::appendText(body, label); !t.ok()) return Err(Failure::of(t.error()));
  return body;
}

}  // namespace

// Holds its own copies of what the create needs, because the template arrives by reference and the
// work is handed to setup_.dispatch. Nothing in here points back into the caller's item.
struct FileProviderExtension::CreateFacts {
  std::string name;
  std::string parent;
  uint64_t parentID = 0;
  // Becomes the stage key when a folder lands with its contents. A create repeated with the same
  // identifier therefore arrives at the same stage name and can go on with what an earlier attempt
  // left there.
  std::string itemIdentifier;
  bool folder = false;
  bool package = false;
  // True only for an item that has a type, is not a directory and has no link target. It is read
  // for a re-import without contents alone, where it decides whether a lookup by name may stand
  // for the item.
  bool typedRegular = false;
  // A local path, not the bytes themselves; it is empty when the item comes without data.
  std::optional<std::string> contents;
  uint64_t options = 0;
  uint64_t fields = 0;
};

// Gathers the facts, queues performCreate and returns the progress. The queued work holds its own
// share of the progress object, so it stays valid when the caller lets go of it.
std::shared_ptr<Progress> FileProviderExtension::createItem(const ItemTemplate& item, uint64_t fields,
                                                            std::optional<std::string> contents, uint64_t options,
                                                            WriteCompletion done) {
  auto progress = std::make_shared<Progress>(1);
  CreateFacts facts;
  facts.name = item.filename;
  facts.parent = item.parentItemIdentifier;
  facts.parentID = app::itemID(item.parentItemIdentifier);
  facts.itemIdentifier = item.itemIdentifier;
  // Either sign is enough: a directory type, or a path that is a directory on disk. An item
  // without a type whose contents are a local directory is thus still handled as a folder. This
  // must run before the path is moved into the facts below, since it reads the same optional.
  facts.folder = (item.contentType && item.contentType->conformsToDirectory()) || (contents && isLocalFolder(*contents));
  facts.package = facts.folder && app::hasPackageExtension(item.filename);
  facts.typedRegular = item.contentType && !item.contentType->conformsToDirectory() && !item.symlinkTargetPath;
  facts.contents = std::move(contents);
  facts.options = options;
  facts.fields = fields;
  setup_.dispatch([this, facts, progress, done = std::move(done)] { performCreate(facts, *progress, done); });
  return progress;
}

// The inner lambda has three kinds of result: a failure, an outcome, or an empty optional meaning
// that a re-import without data matched nothing. The code after it turns each of them into one
// call of done, so a new early exit belongs inside the lambda as a return value.
void FileProviderExtension::performCreate(const CreateFacts& f, Progress& progress, const WriteCompletion& done) const {
  auto run = [&]() -> Result<std::optional<Outcome>, Failure> {
    auto daemon = client();
    if (!daemon.ok()) return Err(daemon.error());
    if (!app::isShowableName(f.name)) return Err(Failure::of(DaemonError::unsafeName, f.name));
    // Covers files only. A folder that may already exist passes this block and is matched by
    // createOrMatch, which accepts a folder already at the name.
    if (!f.contents && !f.folder && (f.options & kCreateMayAlreadyExist)) {
      if (!f.typedRegular) {
        log().error("createItem %{public}s is a dataless re-import of a symlink or an untyped item, which this relay "
                    "cannot carry; left on disk untouched and reported unreachable so nothing removes it",
                    f.name);
        return Err(Failure::of(DaemonError::daemonError, "a symlink or untyped re-import is not carried"));
      }
      auto found = app::lookupChild(f.name, f.parent, std::nullopt, **daemon);
      if (!found.ok()) return Err(Failure::of(found.error()));
      // A folder holding the name does not count as a match for a file, so it ends in the same
      // answer as an absent name.
      const bool match = *found && !(*found)->isFolder;
      log().log("createItem %{public}s is a dataless re-import: %{public}s", f.name,
                match ? "matched " + (*found)->identifier : std::string("nothing on the drive holds it; refused"));
      progress.setCompleted(1);
      if (match) return std::optional<Outcome>(Outcome{**found, false, false, true});
      return std::optional<Outcome>();
    }
    // A folder that brings contents is landed as a whole through a stage, whatever its extension.
    // One without contents continues below and becomes, or is matched to, a plain folder.
    if (f.folder && f.contents) {
      auto landed = landPackage(Landing{**daemon, setup_.label}, *f.contents, f.name, f.parent, f.itemIdentifier,
                                progress);
      if (!landed.ok()) return Err(landed.error());
      return std::optional<Outcome>(Outcome{std::move(*landed), true, false});
    }
    auto outcome = createOrMatch(f.name, f.parent, f.folder, f.contents);
    if (!outcome.ok()) return Err(outcome.error());
    // createOrMatch accepts an existing folder whether or not it has children, which is too
    // lenient for a package. A package just created lists as empty and passes; one matched to a
    // folder with, say, three children is answered as a collision. With the may-already-exist
    // option the match stands and the listing is skipped.
    if (f.package && !(f.options & kCreateMayAlreadyExist)) {
      auto inside = app::listContainer(outcome->item.identifier, **daemon);
      if (!inside.ok()) return Err(Failure::of(inside.error()));
      if (!inside->empty()) {
        log().log("createItem %{public}s in parent %llu found a package at the name with contents of its own (id "
                  "%{public}s); a package is one document, so the system moves one aside",
                  f.name, f.parentID, outcome->item.identifier);
        return Err(Failure::ofFramework(kFilenameCollision, outcome->item));
      }
    }
    return std::optional<Outcome>(std::move(*outcome));
  };
  auto ran = run();
  if (!ran.ok()) {
    log().error("createItem %{public}s in parent %llu failed: %{public}@", f.name, f.parentID,
                ran.error().description());
    return done(std::nullopt, 0, false, writeError(ran.error()));
  }
  // The empty optional comes only from the re-import branch, and it is answered as no such item
  // rather than as success without an item.
  if (!*ran) return done(std::nullopt, 0, false, frameworkError(kNoSuchItem));
  const Outcome& out = **ran;
  // A matched re-import wrote nothing, so it leaves before the dropped fields are reported. Its
  // progress was already completed inside the lambda.
  if (out.reimported) return done(out.item, 0, false, std::nullopt);
  reportDroppedFields(f.fields, "createItem " + f.name);
  log().log("createItem %{public}s -> id %{public}s in parent %llu%{public}s", f.name, out.item.identifier, f.parentID,
            out.created ? std::string() : std::string(", matched to the empty item already at the name"));
  // The total is read back instead of assuming 1, because landPackage may have raised it to the
  // number of entries in the package.
  progress.setCompleted(progress.total());
  done(out.item, 0, out.fetch, std::nullopt);
}

// Tries the create first and falls back to a lookup by name if any step of it fails. The item
// found either way must then pass the same fitness test before contents are written to it. Callers
// must have obtained the daemon through client() beforehand, since daemon_ is dereferenced here
// without a test.
Result<FileProviderExtension::Outcome, Failure> FileProviderExtension::createOrMatch(
    const std::string& name, const std::string& parent, bool folder, const std::optional<std::string>& contents) const {
  const app::DaemonRequesting& daemon = *daemon_;
  const uint64_t parentID = app::itemID(parent);
  Outcome out;
  // Remembers why the create failed while the lookup runs. If the lookup finds nothing, this first
  // failure is returned, not the lookup's own.
  Failure kept;
  bool have = false;
  {
    Bytes body;
    putU64(body, parentID);
    body.push_back(folder ? 1 : 0);
    if (auto t = app::appendText(body, name); !t.ok()) {
      kept = Failure::of(t.error());
    } else if (auto r = daemon.request(DaemonOp::create, body); !r.ok()) {
      kept = Failure::of(r.error());
    } else if (r->size() < 8) {
      // The reply has to hold the new item's id in its first eight bytes. The id alone is not
      // enough to go on with, so the full record is read next; its content version is the base of
      // the save further down.
      kept = Failure::of(DaemonError::shortRead);
    } else if (auto item = lookUpItem(std::to_string(app::readWireU64(*r, 0)), daemon); !item.ok()) {
      kept = item.error();
    } else {
      out.item = std::move(*item);
      out.created = true;
      have = true;
    }
  }
  // This also picks up an item whose create went through but whose reply was too short or whose
  // record could not be read. Such an item is reported as matched, since created stays false.
  if (!have) {
    auto found = app::lookupChild(name, parent, std::nullopt, daemon);
    if (!found.ok() || !*found) return Err(kept);
    out.item = std::move(**found);
  }
  const FileProviderItem& item = out.item;
  // A folder fits a folder whatever it holds, and a file fits only a file known to be empty. A
  // holder of 0 bytes is taken over, while one of 12 bytes, or one whose size is unknown, becomes
  // a collision, so existing work is not overwritten.
  const bool fits = item.isFolder ? folder : !folder && item.size && *item.size == 0;
  if (!fits) {
    log().log("createItem %{public}s in parent %llu collides with id %{public}s, which holds work of its own; the "
              "system moves one aside",
              name, parentID, item.identifier);
    return Err(Failure::ofFramework(kFilenameCollision, item));
  }
  if (folder || !contents) return out;
  // The base is the version just read with the empty item. If another writer gets in between, the
  // daemon can answer stale, and the new bytes do not replace that writer's.
  auto saved = commitSave(app::itemID(item.identifier), item.contentVersion, *contents, setup_.label(), daemon);
  if (!saved.ok()) {
    const Failure& e = saved.error();
    // Only a stale answer with the bytes kept counts as success, because then the local contents
    // survive as a conflict copy. Stale without a kept copy is returned as a failure like any
    // other, as nothing would show where the contents went.
    if (e.kind != Failure::daemon || e.daemonError.kind != DaemonError::stale || !e.daemonError.kept) return Err(e);
    log().log("createItem %{public}s found id %{public}s written since it was empty; kept as a conflict copy; "
              "%{public}s",
              name, item.identifier, e.daemonError.text);
    out.fetch = true;
  }
  // The record read earlier describes the item before the save, with its old version and size.
  // Returning that one would hand the system an outdated base for its next change.
  auto fresh = lookUpItem(item.identifier, daemon);
  if (!fresh.ok()) return Err(fresh.error());
  out.item = std::move(*fresh);
  return out;
}

// The template, the base version and the contents path are all captured by value, since the
// references are only good for the length of this call.
std::shared_ptr<Progress> FileProviderExtension::modifyItem(const ItemTemplate& item, const ItemVersion& base,
                                                            uint64_t fields, std::optional<std::string> contents,
                                                            WriteCompletion done) {
  auto progress = std::make_shared<Progress>(1);
  setup_.dispatch([this, item, base, fields, contents = std::move(contents), progress, done = std::move(done)] {
    performModify(item, *progress, base, fields, contents, done);
  });
  return progress;
}

// Contents are handled before the name and the parent, so a failed save returns with the item
// still under its old name. The reverse can happen: when the rename fails, the save before it has
// already been committed and the call still reports failure.
void FileProviderExtension::performModify(const ItemTemplate& item, Progress& progress, const ItemVersion& base,
                                          uint64_t fields, const std::optional<std::string>& contents,
                                          const WriteCompletion& done) const {
  const std::string& identifier = item.itemIdentifier;
  // Lives outside the lambda because the lambda's result carries only the item. A stale save with
  // a kept copy sets it, and done passes it on as the request to fetch the newer contents.
  bool fetch = false;
  auto run = [&]() -> Result<FileProviderItem, Failure> {
    auto daemon = client();
    if (!daemon.ok()) return Err(daemon.error());
    const app::DaemonRequesting& d = **daemon;
    if (fields & kFieldContents) {
      if (!contents) return Err(Failure::of(DaemonError::shortRead));
      // A directory on disk is accepted only for an item whose type is a directory as well; a file
      // with a directory as its contents is refused before anything is sent.
      if (isLocalFolder(*contents)) {
        if (!item.contentType || !item.contentType->conformsToDirectory()) {
          log().error("modifyItem %{public}s is a file handed a directory as its contents; not committed as bytes, "
                      "left pending",
                      identifier);
          return Err(Failure::of(DaemonError::daemonError, "a directory is not a file's contents"));
        }
        // The name and the key serve different ends. The name is what the finished copy is shown
        // as, and the key picks the stage. With the digest in the key, a retry of an unchanged
        // package returns to its stage, while a package edited in between gets another one.
        const std::string name = conflictCopyName(item.filename, setup_.label());
        auto landed = landPackage(Landing{d, setup_.label}, *contents, name, item.parentItemIdentifier,
                                  identifier + "-" + packageDigest(*contents), progress);
        if (!landed.ok()) {
          // A framework failure here means that the name of the conflict copy is taken. The holder
          // is not the item being modified, so the collision is rewritten as a daemon failure
          // instead of being reported for this item.
          if (landed.error().kind != Failure::framework) return Err(landed.error());
          return Err(Failure::of(DaemonError::daemonError,
                                 "conflict copy " + name + " collided: " + landed.error().description()));
        }
        log().log("modifyItem %{public}s is a package saved whole; no package version exists to prove its base "
                  "current, so it landed beside the package as %{public}s and replaced nothing",
                  identifier, name);
      } else {
        // Without a version number there is no base to check the save against, so it is refused.
        // The one-byte version that containers carry is such a case.
        const auto number = app::versionNumber(base.contentVersion);
        if (!number) return Err(Failure::of(DaemonError::shortRead));
        auto saved = commitSave(app::itemID(identifier), *number, *contents, setup_.label(), d);
        if (saved.ok()) {
          log().log("modifyItem %{public}s saved %llu bytes, version %llu", identifier, saved->bytes, saved->version);
        } else if (const Failure& e = saved.error();
                   e.kind == Failure::daemon && e.daemonError.kind == DaemonError::stale && e.daemonError.kept) {
          log().log("modifyItem %{public}s was based on content version %llu, which the file no longer holds; the "
                    "system refetches the newer version; %{public}s",
                    identifier, *number, e.daemonError.text);
          // The stale save does not end the call: a rename asked for in the same change is still
          // carried out below.
          fetch = true;
        } else {
          return Err(e);
        }
      }
    }
    if (fields & (kFieldFilename | kFieldParent)) {
      // A rename replaces a file already at the new name, so a name another item holds is answered
      // as a collision before anything is sent.
      auto holder = app::lookupChild(item.filename, item.parentItemIdentifier, identifier, d);
      if (!holder.ok()) return Err(Failure::of(holder.error()));
      if (*holder) return Err(Failure::ofFramework(kFilenameCollision, **holder));
      Bytes body;
      putU64(body, app::itemID(identifier));
      putU64(body, app::itemID(item.parentItemIdentifier));
      // Starts out as a failure so that a name or a label that cannot be encoded takes the error
      // path below without a request being sent. Only the daemon's reply replaces it.
      Result<Bytes, DaemonError> renamed = Err(DaemonError{DaemonError::unsafeName, item.filename});
      if (app::appendText(body, item.filename).ok()) {
        if (auto full = withActor(std::move(body), 8, app::itemID(identifier), 0, setup_.label()); full.ok()) {
          renamed = d.request(DaemonOp::rename, *full);
        }
      }
      if (!renamed.ok()) {
        // Another device may have taken the name between the look and the rename.
        auto raced = app::lookupChild(item.filename, item.parentItemIdentifier, identifier, d);
        if (raced.ok() && *raced) return Err(Failure::ofFramework(kFilenameCollision, **raced));
        return Err(Failure::of(renamed.error()));
      }
      log().log("modifyItem %{public}s renamed to %{public}s under %{public}s", identifier, item.filename,
                item.parentItemIdentifier);
    }
    reportDroppedFields(fields, "modifyItem " + identifier);
    // Read after both steps, so the answer carries the new version as well as the new name. A
    // change made up only of fields that are not carried also ends here, with the item as the
    // drive has it.
    return lookUpItem(identifier, d);
  };
  auto ran = run();
  if (!ran.ok()) {
    log().error("modifyItem %{public}s fields %lu failed: %{public}@", identifier, fields, ran.error().description());
    return done(std::nullopt, 0, false, writeError(ran.error()));
  }
  progress.setCompleted(progress.total());
  done(std::move(*ran), 0, fetch, std::nullopt);
}

std::shared_ptr<Progress> FileProviderExtension::deleteItem(const std::string& identifier, const ItemVersion& base,
                                                            uint64_t options, ErrorCompletion done) {
  auto progress = std::make_shared<Progress>(1);
  setup_.dispatch([this, identifier, base, options, progress, done = std::move(done)] {
    performDelete(identifier, base, options, *progress, done);
  });
  return progress;
}

// Sends one delete and sorts the reply into success, a stale base, a folder that is not empty, or
// a plain failure. Every path calls done once, which is why each use of the helper below is
// followed by leaving the function.
void FileProviderExtension::performDelete(const std::string& identifier, const ItemVersion& base, uint64_t options,
                                          Progress& progress, const ErrorCompletion& done) const {
  auto fail = [&](const Failure& e) {
    log().error("deleteItem %{public}s failed: %{public}@", identifier, e.description());
    done(writeError(e));
  };
  auto daemon = client();
  if (!daemon.ok()) return fail(daemon.error());
  const uint64_t id = app::itemID(identifier);
  // Id 0 is refused before a request is built, so an identifier that yields no usable id cannot be
  // sent as a delete.
  if (id == 0) return fail(Failure::of(DaemonError::unsafeName, identifier));
  Bytes body;
  putU64(body, id);
  // The daemon reads a byte other than 0 as "with its contents": without it a folder that still holds
  // items is refused as not empty.
  body.push_back(options & kDeleteRecursive ? 1 : 0);
  // With a version number the trailer is added and the daemon can refuse a delete whose base is
  // stale. Without one the request ends after nine bytes, the id and the recursion byte, and names
  // no version.
  if (auto number = app::versionNumber(base.contentVersion)) {
    auto full = withActor(std::move(body), 5, id, *number, setup_.label());
    if (!full.ok()) return fail(full.error());
    body = std::move(*full);
  }
  auto r = (*daemon)->request(DaemonOp::del, body);
  if (r.ok()) {
    log().log("deleteItem %{public}s removed into the drive's Trash; restore it from the pelkDrive menu", identifier);
    progress.setCompleted(1);
    return done(std::nullopt);
  }
  const DaemonError& e = r.error();
  if (e.kind == DaemonError::stale) {
    log().log("deleteItem %{public}s refused: its base content version is stale; %{public}s", identifier, e.text);
    // The rejection has to carry the item as it is now, so it is read again. If that read fails,
    // its failure is reported in place of the rejection.
    auto fresh = lookUpItem(identifier, **daemon);
    if (!fresh.ok()) return fail(fresh.error());
    progress.setCompleted(1);
    return done(frameworkError(kDeletionRejected, *fresh));
  }
  // Expected when recursion was not asked for, so it is logged as a refusal and answered with its
  // own framework error instead of going through the general failure path.
  if (e.kind == DaemonError::notEmpty) {
    log().log("deleteItem %{public}s refused: not asked to recurse and %{public}s", identifier, e.text);
    progress.setCompleted(1);
    return done(frameworkError(kDirectoryNotEmpty));
  }
  fail(Failure::of(e));
}

}  // namespace pelk::provider
