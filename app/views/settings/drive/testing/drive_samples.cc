/*
 * Turns loosely typed maps into the value objects the drive page reads, one map key at a time. The
 * public methods read their own keys and hand nested maps on: a drive's location and other disks
 * go through the same method that answers for a lone disk, while its kept folders and its move go
 * through file-local helpers. A missing or misspelt key raises no error; it ends in a default, so
 * a typing slip shows up as an ordinary-looking sample. Where two keys fill the same field, the
 * one read later wins.
 */
#include "app/views/settings/drive/testing/drive_samples.h"

#include <chrono>

namespace pelk::app::views::testing {
namespace {

// Reads milliseconds since the clock's epoch, so 1000 is one second after it. A value that isn't a
// number converts to 0 and gives the epoch itself, which is why callers with an optional moment
// test for the key first.
std::chrono::system_clock::time_point momentOf(const QVariant& ms) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms.toLongLong()));
}

// Tells an absent key from an empty text: without the key the result is nullopt and a caller's
// value_or applies, while a key holding "" gives "". So { name: "" } makes a drive with an empty
// name, not "Footage".
std::optional<std::string> textOf(const QVariantMap& fields, const char* key) {
  if (!fields.contains(QLatin1String(key))) return std::nullopt;
  return fields.value(QLatin1String(key)).toString().toStdString();
}

// A move's state from { kind (its case's name), disk, needed, free, why, bytes, note, done, total,
// minutesLeft, waiting, letGo, back, settled, from, waitingFiles, waitingBytes, usingThisDevice }.
models::MoveState moveOf(const QVariantMap& f) {
  namespace Move = models::Move;
  // Picks the case by exact, case-sensitive match; fields that belong to another case are ignored.
  const std::string kind = f.value(QStringLiteral("kind")).toString().toStdString();
  const std::string disk = textOf(f, "disk").value_or("Spare");
  // Read through double, the type of a QML number, so sizes past 32 bits fit and whole counts are
  // exact up to 2^53. An absent key gives 0; a count must not be negative, as uint64_t can't hold
  // it.
  const auto bytes = [&f](const char* key) { return static_cast<uint64_t>(f.value(QLatin1String(key)).toDouble()); };
  const auto text = [&f](const char* key) { return textOf(f, key).value_or(""); };
  const auto flag = [&f](const char* key) { return f.value(QLatin1String(key)).toBool(); };
  if (kind == "checking") return Move::Checking{disk};
  if (kind == "notEnoughSpace") return Move::NotEnoughSpace{disk, bytes("needed"), bytes("free")};
  if (kind == "unsupported") return Move::Unsupported{disk, text("why")};
  if (kind == "needsPermission") return Move::NeedsPermission{disk};
  if (kind == "ready") return Move::Ready{disk, bytes("bytes"), text("note")};
  if (kind == "moving") {
    // waiting and letGo stay nullopt when absent, unlike the fields read through text, which fall
    // back to "". The time left starts unset, so a sample can show a move with no estimate;
    // minutesLeft: 0 is still an estimate.
    Move::Moving m{disk, bytes("done"), bytes("total"), std::nullopt, textOf(f, "waiting"), textOf(f, "letGo")};
    if (f.contains(QStringLiteral("minutesLeft"))) m.minutesLeft = f.value(QStringLiteral("minutesLeft")).toInt();
    return m;
  }
  // The disk key plays no part here: the name comes from back, and "Home" stands in when it is
  // absent.
  if (kind == "cancelled")
    return Move::Cancelled{textOf(f, "back").value_or("Home"), bytes("done"), bytes("total"), flag("settled")};
  if (kind == "failed") return Move::Failed{text("why"), textOf(f, "from").value_or("Home")};
  if (kind == "away") return Move::Away{disk, bytes("waitingFiles"), bytes("waitingBytes"), flag("usingThisDevice")};
  // Reached by "done" and by any kind not matched above, a missing one included, so a misspelt
  // kind gives a finished move.
  return Move::Done{disk};
}

// The sentence is used by the unavailable and failed cases alone; a loaded or loading list drops
// it.
KeptState keptOf(const QVariantMap& m) {
  const QString kind = m.value(QStringLiteral("kind")).toString();
  const std::string sentence = m.value(QStringLiteral("sentence")).toString().toStdString();
  if (kind == QLatin1String("unavailable")) return KeptState{KeptState::Unavailable{sentence}};
  if (kind == QLatin1String("failed")) return KeptState{KeptState::Failed{sentence}};
  // Tested by what it is not, so that an absent or unknown kind shows as loading and the folder
  // reading below runs for "loaded" alone. "loaded" without folders is a loaded, empty list, which
  // differs from one still loading.
  if (kind != QLatin1String("loaded")) return KeptState{KeptState::Loading{}};
  KeptState::Loaded loaded;
  for (const QVariant& v : m.value(QStringLiteral("folders")).toList()) {
    const QVariantMap f = v.toMap();
    KeptFolder folder;
    folder.id = f.value(QStringLiteral("id")).toString().toStdString();
    folder.name = f.value(QStringLiteral("name")).toString().toStdString();
    folder.bytes = static_cast<uint64_t>(f.value(QStringLiteral("bytes")).toDouble());
    folder.uploading = f.value(QStringLiteral("uploading")).toLongLong();
    folder.waitingForSpace = textOf(f, "waitingForSpace");
    loaded.folders.push_back(std::move(folder));
  }
  return KeptState{std::move(loaded)};
}

}  // namespace

// Keys are read in two ways. Those behind a contains or an optional test leave the DriveSettings
// default when absent; those read straight, such as mounted or used, are written regardless, as
// false or 0. A new field whose default is neither needs the first way.
DriveSettingsValue DriveSamples::drive(const QVariantMap& f) const {
  DriveSettings d;
  d.id = textOf(f, "id").value_or("d-1");
  d.name = textOf(f, "name").value_or("Footage");
  d.colour = textOf(f, "colour").value_or("pitch");
  d.mounted = f.value(QStringLiteral("mounted")).toBool();
  if (const auto access = textOf(f, "myAccess")) d.myAccess = driveAccessFromRaw(*access);
  d.isGuest = f.value(QStringLiteral("isGuest")).toBool();
  if (f.contains(QStringLiteral("guestEnds"))) d.guestEnds = momentOf(f.value(QStringLiteral("guestEnds")));
  d.sharedBy = textOf(f, "sharedBy");
  for (const QString& manager : f.value(QStringLiteral("managers")).toStringList())
    d.managers.push_back(manager.toStdString());
  // Absent gives an empty line, while savedNote below stays nullopt.
  d.colourLine = textOf(f, "colourLine").value_or("");
  d.colourBusy = f.value(QStringLiteral("colourBusy")).toBool();
  d.teamLoading = f.value(QStringLiteral("teamLoading")).toBool();
  d.savedNote = textOf(f, "savedNote");
  if (f.contains(QStringLiteral("renamedBy"))) {
    const QVariantMap r = f.value(QStringLiteral("renamedBy")).toMap();
    // The map needs all three parts to make sense: without who or name the text is empty, and
    // without at the moment is the epoch.
    d.renamedBy = DriveSettings::RenamedBy{r.value(QStringLiteral("who")).toString().toStdString(),
                                           r.value(QStringLiteral("name")).toString().toStdString(),
                                           momentOf(r.value(QStringLiteral("at")))};
  }
  const auto bytes = [&f](const char* key) { return static_cast<uint64_t>(f.value(QLatin1String(key)).toDouble()); };
  d.used = bytes("used");
  d.free = bytes("free");
  d.keptOffline = bytes("keptOffline");
  d.waitingBytes = bytes("waitingBytes");
  // diskTotal, appDefault and appDefaultFree each set one part of the same default disk, so a map
  // may give any of them alone.
  if (f.contains(QStringLiteral("diskTotal"))) d.appDefault.total = bytes("diskTotal");
  if (const auto name = textOf(f, "appDefault")) d.appDefault.name = *name;
  // Goes through disk(), so its defaults apply: location: {} is a connected internal disk called
  // "Home" with 0 bytes free.
  if (f.contains(QStringLiteral("location"))) d.location = disk(f.value(QStringLiteral("location")).toMap()).value();
  d.locationMissing = f.value(QStringLiteral("locationMissing")).toBool();
  d.storePath = textOf(f, "storePath");
  d.measuring = f.value(QStringLiteral("measuring")).toBool();
  d.diskLow = f.value(QStringLiteral("diskLow")).toBool();
  d.sharedLimitGB = f.value(QStringLiteral("sharedLimitGB")).toLongLong();
  // Guarded so that a drive without a limit of its own isn't given one of 0.
  if (f.contains(QStringLiteral("ownLimitGB"))) d.ownLimitGB = f.value(QStringLiteral("ownLimitGB")).toLongLong();
  d.maxLimitGB = f.value(QStringLiteral("maxLimitGB")).toLongLong();
  d.waitingFiles = f.value(QStringLiteral("waitingFiles")).toLongLong();
  // Makes that many blank folders: 3 gives a loaded list of three with no ids or names, enough
  // where only the count matters, and 0 gives a loaded, empty list.
  if (f.contains(QStringLiteral("keptFolders")))
    d.kept.value = KeptState::Loaded{std::vector<KeptFolder>(f.value(QStringLiteral("keptFolders")).toUInt())};
  // Read after keptFolders, so the detailed form replaces the counted one when a map has both.
  if (f.contains(QStringLiteral("kept"))) d.kept = keptOf(f.value(QStringLiteral("kept")).toMap());
  if (f.contains(QStringLiteral("appDefaultFree"))) d.appDefault.free = bytes("appDefaultFree");
  for (const QVariant& other : f.value(QStringLiteral("otherDisks")).toList()) d.otherDisks.push_back(disk(other.toMap()).value());
  // Short form for one case: movingTo: "Spare" is the same as move: { kind: "checking", disk:
  // "Spare" }. A move key, read further down, replaces it.
  if (const auto to = textOf(f, "movingTo")) d.move = models::Move::Checking{*to};
  d.mountWhenISignIn = f.value(QStringLiteral("mountWhenISignIn")).toBool();
  d.mountWhenComputerStarts = f.value(QStringLiteral("mountWhenComputerStarts")).toBool();
  d.peopleCount = f.value(QStringLiteral("peopleCount")).toLongLong();
  d.linkCount = f.value(QStringLiteral("linkCount")).toLongLong();
  d.teamBytes = bytes("teamBytes");
  d.onlyDrive = f.value(QStringLiteral("onlyDrive")).toBool();
  if (f.contains(QStringLiteral("uploadsElsewhere"))) {
    const QVariantMap u = f.value(QStringLiteral("uploadsElsewhere")).toMap();
    d.uploadsElsewhere = DriveSettings::UploadsElsewhere{u.value(QStringLiteral("count")).toLongLong(),
                                                         u.value(QStringLiteral("device")).toString().toStdString()};
  }
  if (f.contains(QStringLiteral("move"))) d.move = moveOf(f.value(QStringLiteral("move")).toMap());
  // A retired drive's state: { until (ms), by }.
  if (f.contains(QStringLiteral("retiredUntil"))) {
    // retiredUntil decides whether the drive is retired at all; retiredBy without it is ignored,
    // and it without retiredBy leaves the name unset.
    RetireState::Retired r{momentOf(f.value(QStringLiteral("retiredUntil"))), textOf(f, "retiredBy")};
    d.retire = RetireState{r};
  }
  return DriveSettingsValue(std::move(d));
}

// Also used by drive() for location and otherDisks, so a changed default here changes those
// samples too.
DiskChoiceValue DriveSamples::disk(const QVariantMap& f) const {
  DiskChoice d;
  d.name = textOf(f, "name").value_or("Home");
  d.free = static_cast<uint64_t>(f.value(QStringLiteral("free")).toDouble());
  if (f.contains(QStringLiteral("total"))) d.total = static_cast<uint64_t>(f.value(QStringLiteral("total")).toDouble());
  // The true applies only when the key is absent. The total above stays unset without its key, so
  // an unknown capacity differs from 0.
  d.isInternal = f.value(QStringLiteral("isInternal"), true).toBool();
  d.connected = f.value(QStringLiteral("connected"), true).toBool();
  d.path = textOf(f, "path");
  return DiskChoiceValue(std::move(d));
}

// An empty map is the plain case, a signed-in, online owner whose team has loaded, so a test names
// only what departs from it.
SettingsContextValue DriveSamples::context(const QVariantMap& f) const {
  SettingsContext c;
  c.role = teamRoleFromText(textOf(f, "role").value_or("owner"));
  c.signedIn = f.value(QStringLiteral("signedIn"), true).toBool();
  c.online = f.value(QStringLiteral("online"), true).toBool();
  c.teamLoaded = f.value(QStringLiteral("teamLoaded"), true).toBool();
  if (f.contains(QStringLiteral("lastUpdated"))) c.lastUpdated = momentOf(f.value(QStringLiteral("lastUpdated")));
  return SettingsContextValue(std::move(c));
}

}  // namespace pelk::app::views::testing
