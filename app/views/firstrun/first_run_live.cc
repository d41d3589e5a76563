/*
 * Turns the state of the account, the drives, the cache and the disk list into the one first-run
 * screen to show, and passes the user's actions back to them. Signals from the models reach
 * accountChanged or go straight out as changed; a reader then calls screenMap, which builds the
 * screen afresh from the present state, so no finished screen is stored. What the models cannot
 * tell, namely which screen follows a sign-in, is kept in after_, and changes to it go through
 * setAfter. While the storage screen is up, a loop of scanNow, stored and a timed wait keeps the
 * disk list fresh. The scan runs on its own thread, but members are changed on the GUI thread, so
 * they have no lock.
 */
#include "app/views/firstrun/first_run_live.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <thread>

#include "app/account/account_model.h"
#include "app/account/founding.h"
#include "app/account/waiting_copy.h"
#include "app/models/default_disk.h"
#include "app/design/labels/posix_date_formatter.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/mounting/drives.h"
#include "app/views/firstrun/model/disk_scan.h"
#include "app/views/firstrun/model/drives_to_place.h"
#include "app/models/cache_model.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/file_manager.h"
#include "platform/desktop/home_volume.h"
#include "platform/desktop/internal_disk.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views::firstrun {

namespace {

using account::AccountModel;

// The pause runs from the moment a scan's list is stored, not from the start of the scan. A scan
// that takes 2 s therefore repeats about every 7 s, and two never overlap.
constexpr std::chrono::milliseconds kWatchPause{5000};

const desktop::AppLogger& firstRunLog() {
  static const desktop::AppLogger log = desktop::appLogger("first-run");
  return log;
}

QString text(const std::string& s) { return QString::fromStdString(s); }
// An absent value leaves its key out of the map, so QML reads undefined. A present but empty
// string is still inserted; callers that want it dropped pass it through given first.
void put(QVariantMap& map, const char* key, const std::optional<std::string>& value) {
  if (value) map.insert(QLatin1String(key), text(*value));
}
std::optional<std::string> given(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return s;
}
// No kind chosen yet has its own number, NoKind, and a kind other than business counts as
// Personal. choose takes the same numbers back.
int draftKind(std::optional<OrgKind> kind) {
  if (!kind) return int(AccountModel::DraftKind::NoKind);
  return int(*kind == OrgKind::business ? AccountModel::DraftKind::Business : AccountModel::DraftKind::Personal);
}
// JavaScript numbers are doubles, so the count is converted here; it stays exact up to 2^53 bytes.
QVariant bytes(const std::optional<uint64_t>& n) { return n ? QVariant(double(*n)) : QVariant(); }

// Free and total space are left out when unknown, so that a disk that could not be measured is not
// mistaken for one with 0 bytes free.
QVariantMap diskVariant(const FRDisk& d) {
  QVariantMap m{{"id", text(d.id)}, {"name", text(d.name)}, {"external", d.kind == FRDisk::Kind::external}};
  if (d.free) m.insert("free", bytes(d.free));
  if (d.total) m.insert("total", bytes(d.total));
  put(m, "unusable", d.unusable);
  return m;
}

}  // namespace

LabelOf liveLabels() {
  return [](dev_t device) { return desktop::deviceLabel(device, "/dev/disk/by-label"); };
}

// Joins two formatted pieces into a text such as "Mar 4 at 3:05 PM". The year is not shown.
std::string guestUntilText(int64_t until_ms) {
  return design::posixDateText(u"MMM d", until_ms) + " at " + design::posixDateText(u"h:mm a", until_ms);
}

// The "case" entry tells the reader which other keys to expect. The last branch takes whatever the
// tests above it did not, so a new alternative needs its own branch before it, or it would be
// reported as withdrawn.
QVariantMap joinedVariant(const FRJoined& joined) {
  return std::visit(
      [](const auto& j) -> QVariantMap {
        using J = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<J, FRJoined::Loading>) {
          return {{"case", "loading"}, {"org", text(j.org)}};
        } else if constexpr (std::is_same_v<J, FRJoined::Member>) {
          QStringList drives;
          for (const std::string& d : j.drives) drives.append(text(d));
          return {{"case", "member"}, {"org", text(j.org)}, {"drives", drives}};
        } else if constexpr (std::is_same_v<J, FRJoined::Guest>) {
          return {{"case", "guest"}, {"drive", text(j.drive)}, {"until", text(guestUntilText(j.until_ms))}};
        } else if constexpr (std::is_same_v<J, FRJoined::Offline>) {
          return {{"case", "offline"}, {"org", text(j.org)}};
        } else {
          return {{"case", "withdrawn"}, {"inviter", text(j.inviter)}};
        }
      },
      joined.value);
}

// Gathers the real collaborators. The models may be null: the controller tests for each before
// using it and falls back to a plainer screen. waits is not set here and keeps its default; the
// constructor calls it at once and uses the result without a test, so it has to yield a usable
// wait.
FirstRunPieces FirstRunPieces::live(account::AccountModel* account, mounting::Drives* drives, CacheModel* cache,
                                    desktop::Defaults* defaults, std::shared_ptr<const desktop::FileManager> files,
                                    std::function<void(const QString&)> finish) {
  FirstRunPieces p;
  p.account = account;
  p.drives = drives;
  p.cache = cache;
  p.defaults = defaults;
  p.files = std::move(files);
  p.finish = std::move(finish);
  // This is called on a background thread and may still be running when the controller is gone, so
  // it captures nothing. A device whose kind cannot be told counts as not internal.
  p.scan = [] {
    return scanDisks(platform::VolumeProbe::live(), desktop::homeVolumeName(), liveLabels(),
                     [](dev_t device) { return desktop::isInternalDisk(device).value_or(false); });
  };
  // getenv returns null when HOME is unset; home then keeps its default value.
  if (const char* home = std::getenv("HOME")) p.home = home;
  return p;
}

// last_ is read before the signals are connected, so an account that is already signed in does not
// count as a fresh sign-in and after_ stays none. watch_ must exist before updateWatch, which uses
// it and may start the first scan right away.
FirstRunLive::FirstRunLive(FirstRunPieces pieces, QObject* parent) : QObject(parent), pieces_(std::move(pieces)) {
  last_ = seen();
  watch_ = pieces_.waits();
  if (AccountModel* a = pieces_.account) {
    connect(a, &AccountModel::stateChanged, this, &FirstRunLive::accountChanged);
    // These signals alter what a screen says but not which step follows, so they are passed on as
    // changed without going through accountChanged. The braced list compiles only while all of
    // them share one signature.
    for (auto signal : {&AccountModel::offlineChanged, &AccountModel::noteChanged, &AccountModel::registrationChanged,
                        &AccountModel::workingChanged, &AccountModel::lastAccountChanged,
                        &AccountModel::notInvitedChanged, &AccountModel::checkingChanged, &AccountModel::holdChanged,
                        &AccountModel::waitingCardChanged}) {
      connect(a, signal, this, &FirstRunLive::changed);
    }
  }
  if (pieces_.drives) {
    connect(pieces_.drives, &mounting::Drives::mountsChanged, this, &FirstRunLive::changed);
    connect(pieces_.drives, &mounting::Drives::polled, this, &FirstRunLive::changed);
  }
  if (pieces_.cache) connect(pieces_.cache, &CacheModel::changed, this, &FirstRunLive::changed);
  updateWatch();
}

FirstRunLive::~FirstRunLive() { *alive_ = false; }

// Reduces the account's state to one value that accountChanged can compare with the previous one.
// A session is tested first and so wins over the other states; no account at all reads as signed
// out.
FirstRunLive::Seen FirstRunLive::seen() const {
  const AccountModel* a = pieces_.account;
  if (!a) return Seen::signedOut;
  const auto& s = a->state();
  if (s.session()) return Seen::signedIn;
  if (s.waiting()) return Seen::waiting;
  if (s.registering()) return Seen::registering;
  if (s.signingIn()) return Seen::signingIn;
  return Seen::signedOut;
}

// Only the step into signedIn moves the flow, and the state before it decides where to. From
// registering, the organization's name is kept in founded_ and storage follows; from waiting, the
// approved screen comes first. A repeated stateChanged while signed in has was equal to signedIn
// and moves nothing.
void FirstRunLive::accountChanged() {
  const Seen was = last_;
  last_ = seen();
  if (last_ == Seen::signedIn && was != Seen::signedIn) {
    // The pointer is not null here: seen has just returned signedIn, which it does only when
    // session() gives one.
    const account::SignedIn* s = pieces_.account->state().session();
    if (was == Seen::registering) {
      founded_ = s->orgName;
    }
    if (was == Seen::waiting) {
      approvedOrg_ = s->orgName;
      setAfter(After::approved);
    } else if (after_ == After::none) {
      // Reached only when no step was set yet, so a later sign-in does not pull someone on the
      // all-set screen back to storage.
      setAfter(After::storage);
    }
  }
  // Runs on other changes too, because losing the session has to stop the disk watch. After a
  // sign-in, changed may go out twice in a row, so whoever listens must bear repeats.
  updateWatch();
  emit changed();
}

void FirstRunLive::setAfter(After after) {
  after_ = after;
  updateWatch();
  emit changed();
}

// Shown to an account already signed in, the storage screen is up before anything moves `after`:
// it is watched as the storage screen it is, or its disk could never be measured.
void FirstRunLive::updateWatch() {
  const bool storage = seen() == Seen::signedIn && (after_ == After::storage || after_ == After::none);
  if (!storage) {
    // This drops the timed wait but not a scan already running. That scan still ends in stored,
    // which starts no new wait unless the storage screen is up again.
    watch_->cancel();
    return;
  }
  // A running wait or a running scan already leads to the next round. Starting another here would
  // give two loops side by side.
  if (!watch_->waiting() && !scanning_) scanNow();
}

// Reads the disks on a detached thread and posts the list back to the GUI thread. scanning_ is set
// before the thread starts and cleared in stored, which keeps it to one scan at a time. Without a
// scan function disks_ stays unset and storageState goes on showing its placeholder.
void FirstRunLive::scanNow() {
  if (scanning_ || !pieces_.scan) return;
  scanning_ = true;
  std::weak_ptr<bool> alive = alive_;
  QPointer<FirstRunLive> self(this);
  // The scan function is copied into the thread, so the thread reads no member of a controller
  // that may be destroyed meanwhile.
  std::thread([scan = pieces_.scan, alive, self] {
    std::vector<FRDisk> disks = scan();
    // Merely spares a pointless post: the controller can still go right after this test, so the
    // check of self in the queued call is the one that counts.
    if (alive.expired()) return;
    // The controller may go while the list is on its way: the pointer is read on the GUI thread.
    QMetaObject::invokeMethod(
        qApp,
        [self, disks = std::move(disks)]() mutable {
          if (self) self->stored(std::move(disks));
        },
        Qt::QueuedConnection);
  }).detach();
}

// Takes in a finished scan, repairs the choice if its disk has gone, and times the next round.
void FirstRunLive::stored(std::vector<FRDisk> disks) {
  scanning_ = false;
  // A scan ended after its screen went is still kept.
  const bool differs = !disks_ || *disks_ != disks;
  if (differs) disks_ = std::move(disks);
  // disks_ is set by now, since an unset one counts as different above. The choice survives only
  // if its disk is still listed and usable. If the picked drive was unplugged, or nothing was
  // picked yet, the default disk takes its place.
  const bool pickedUsable =
      picked_ && std::any_of(disks_->begin(), disks_->end(), [&](const FRDisk& d) { return d.id == *picked_ && d.usable(); });
  if (!pickedUsable) picked_ = defaultDisk();
  const bool storage = seen() == Seen::signedIn && (after_ == After::storage || after_ == After::none);
  // The wait is the controller's own and goes with it.
  if (storage) watch_->start(kWatchPause, [this] { scanNow(); });
  // An unchanged list with a valid choice stays silent, so the screen is not rebuilt after each
  // quiet round.
  if (differs || !pickedUsable) emit changed();
}

std::string FirstRunLive::cacheRoot() const {
  // The daemon reports its drives' cache folders as "label: folder" lines, not a bare folder.
  return cacheRootFolder(pieces_.cache ? pieces_.cache->root() : std::nullopt, pieces_.home);
}

// Empty until the first scan has ended, and also when defaultDiskFor finds no disk to name, so
// callers must allow for no answer.
std::optional<std::string> FirstRunLive::defaultDisk() const {
  if (!disks_) return std::nullopt;
  return defaultDiskFor(*disks_, cacheRoot());
}

// founded_ keeps this true after registration has turned into a session, when seen alone would
// already say signedIn.
bool FirstRunLive::founding() const { return seen() == Seen::registering || founded_.has_value(); }

FRStorage FirstRunLive::storageState() const {
  FRStorage s;
  if (!disks_) {
    s.disks = {FRDisk{"/", "This device", FRDisk::Kind::thisDevice, std::nullopt, std::nullopt, std::nullopt}};
    s.selected = "/";
    return s;
  }
  s.disks = *disks_;
  s.selected = picked_ ? picked_ : defaultDisk();
  s.unreadable = s.usableDisks().empty();
  return s;
}

// Names one drive and counts the others. The first drive with a mount path is preferred; if none
// is mounted yet, the first in the list is named anyway. Only when there are no drives is the
// founded organization given instead.
FRAllSet FirstRunLive::allSetState() const {
  FRAllSet a;
  std::vector<mounting::DriveMount*> mounts;
  if (pieces_.drives) mounts = pieces_.drives->mounts();
  const mounting::DriveMount* drive = nullptr;
  for (const mounting::DriveMount* m : mounts) {
    if (!m->smb().property("mountPath").toString().isEmpty()) {
      drive = m;
      break;
    }
  }
  if (!drive && !mounts.empty()) drive = mounts.front();
  if (drive) {
    a.drive = drive->name();
    a.colour = pieces_.defaults ? mounting::storedDriveColourName(*pieces_.defaults, drive->id()) : "Pitch";
  } else {
    a.founded = founded_;
  }
  // The size is cast to int before 1 is taken off, as an unsigned 0 would wrap around. Three
  // drives give 2 more; none gives -1, raised to 0.
  a.more = std::max(0, int(mounts.size()) - 1);
  // The same choice as in storageState, so both screens speak of the same disk. If its id is not
  // in the list, name and free space stay unset.
  const std::optional<std::string> id = picked_ ? picked_ : defaultDisk();
  if (disks_ && id) {
    for (const FRDisk& d : *disks_) {
      if (d.id != *id) continue;
      a.disk = d.name;
      a.free = d.free;
      break;
    }
  }
  const account::SignedIn* s = pieces_.account ? pieces_.account->state().session() : nullptr;
  a.canMake = s && (s->role == "owner" || s->role == "admin");
  return a;
}

// Works out the screen from the account's state in a fixed order, and the first match wins; after_
// matters only once there is a session. It changes nothing, so it can be called as often as
// needed.
FRScreen FirstRunLive::screen() const {
  const AccountModel* a = pieces_.account;
  if (!a) return {FRScreen::Door{}};
  const auto& state = a->state();
  if (state.signingIn()) return {FRScreen::Browser{a->offline()}};
  if (const auto* waiting = state.waiting()) {
    FRWaiting w;
    w.copy = a->waitingCopy().value_or(WaitingCopy::make({}, false));
    w.code = waiting->code;
    if (auto orgs = a->standingOrgs()) w.joining = account::joiningHeadline(*orgs);
    // There is one line for both messages, and being offline takes it ahead of the checking text.
    w.line = a->offline() ? a->offline() : a->checking();
    // The last account is offered only when the hold is a sign-in that ran out; under other holds
    // continueAs stays unset.
    if (a->hold() && std::holds_alternative<account::AccountHold::SignInRanOut>(a->hold()->value)) {
      w.continueAs = a->lastAccount();
    }
    return {FRScreen::Waiting{std::move(w)}};
  }
  if (state.registering()) {
    const auto& draft = a->draft();
    if (!draft) return {FRScreen::Who{std::nullopt}};
    // Picking a kind is not enough to reach the name: naming must be set as well. Until then the
    // question stays up with the picked kind marked.
    if (!draft->naming || !draft->kind) return {FRScreen::Who{draft->kind}};
    FRName n;
    n.kind = *draft->kind;
    n.name = draft->name;
    if (auto refusal = account::RegistrationCopy::shownRefusal(a->nameRefused(), draft->name)) {
      n.refusal = account::RegistrationCopy::refusalLine(*refusal);
    }
    n.working = a->working();
    n.offline = a->offline();
    n.founded = a->sent() == account::FoundingSent::founded;
    n.note = given(a->note());
    return {FRScreen::Name{std::move(n)}};
  }
  if (state.session()) {
    // There is no default case, so a compiler that warns about unhandled enumerators will point
    // here when After gains a value. Such a value would otherwise fall through to the signed-out
    // screens below.
    switch (after_) {
      case After::approved: return {FRScreen::Approved{approvedOrg_.value_or("")}};
      case After::allSet: return {FRScreen::AllSet{allSetState()}};
      case After::none:
      case After::storage: return {FRScreen::Storage{storageState()}};
    }
  }
  if (auto line = a->notInvitedLine()) return {FRScreen::NotInvited{*line}};
  return {FRScreen::Door{FRDoor{a->lastAccount(), given(a->note())}}};
}

// Flattens a screen into the four entries QML reads: kind, step, width and value. The keys in
// value depend on kind, and optional ones are missing when unset. The width is 400 unless a branch
// raises it to 512.
QVariantMap screenVariant(const FRScreen& screen) {
  QVariantMap value;
  QString kind;
  int width = 400;
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, FRScreen::Door>) {
          kind = "door";
          put(value, "lastAccount", c.door.lastAccount);
          put(value, "note", c.door.note);
        } else if constexpr (std::is_same_v<C, FRScreen::Browser>) {
          kind = "browser";
          put(value, "offline", c.offline);
        } else if constexpr (std::is_same_v<C, FRScreen::NotInvited>) {
          kind = "notInvited";
          value.insert("line", text(c.line));
        } else if constexpr (std::is_same_v<C, FRScreen::Waiting>) {
          kind = "waiting";
          width = 512;
          const WaitingCopy& w = c.waiting.copy;
          QVariantMap copy{{"title", text(w.title)}, {"why", text(w.why)}, {"showCode", w.showCode}, {"deadEnd", w.deadEnd}};
          put(copy, "how", w.how);
          put(copy, "lost", w.lost);
          put(copy, "footer", w.footer);
          value.insert("copy", copy);
          put(value, "code", c.waiting.code);
          put(value, "joining", c.waiting.joining);
          put(value, "line", c.waiting.line);
          put(value, "continueAs", c.waiting.continueAs);
          value.insert("recoveryKit", c.waiting.recoveryKit);
        } else if constexpr (std::is_same_v<C, FRScreen::Approved>) {
          kind = "approved";
          value.insert("org", text(c.org));
        } else if constexpr (std::is_same_v<C, FRScreen::Who>) {
          kind = "who";
          width = 512;
          value.insert("kind", draftKind(c.kind));
        } else if constexpr (std::is_same_v<C, FRScreen::Name>) {
          kind = "name";
          const FRName& n = c.name;
          // The assignment replaces the whole map, so it has to come before the put calls; the
          // storage and all-set branches follow the same order.
          value = {{"kind", draftKind(n.kind)}, {"name", text(n.name)}, {"working", n.working}, {"founded", n.founded}};
          put(value, "refusal", n.refusal);
          put(value, "offline", n.offline);
          put(value, "note", n.note);
        } else if constexpr (std::is_same_v<C, FRScreen::Storage>) {
          kind = "storage";
          width = 512;
          const FRStorage& s = c.storage;
          QVariantList usable, unusable;
          for (const FRDisk& d : s.usableDisks()) usable.append(diskVariant(d));
          for (const FRDisk& d : s.unusableDisks()) unusable.append(diskVariant(d));
          value = {{"usable", usable}, {"unusable", unusable}, {"unreadable", s.unreadable}};
          if (auto d = s.selectedDisk()) value.insert("selected", diskVariant(*d));
          if (auto d = s.thisDeviceDisk()) value.insert("thisDevice", diskVariant(*d));
          put(value, "recommended", s.recommendedDisk());
          put(value, "approvedFor", s.approvedFor);
          put(value, "asking", s.asking);
          put(value, "unplugged", s.unplugged);
          if (s.offlineFiles) {
            value.insert("offlineFiles", QVariantMap{{"disk", text(s.offlineFiles->disk)},
                                                     {"bytes", double(s.offlineFiles->bytes)}});
          }
          put(value, "unavailable", s.unavailable);
        } else if constexpr (std::is_same_v<C, FRScreen::AllSet>) {
          kind = "allSet";
          const FRAllSet& a = c.allSet;
          value = {{"more", a.more}, {"canMake", a.canMake}, {"tourOpening", a.tourOpening}};
          put(value, "drive", a.drive);
          put(value, "colour", a.colour);
          put(value, "disk", a.disk);
          if (a.free) value.insert("free", bytes(a.free));
          put(value, "founded", a.founded);
        } else {
          kind = "joined";
          value = joinedVariant(c.joined);
        }
      },
      screen.value);
  // A screen without a step gives an empty string. The length is passed along with the data, so
  // the text need not end in a null character.
  const auto step = screen.step();
  return {{"kind", kind},
          {"step", step ? QString::fromUtf8(rawText(*step).data(), int(rawText(*step).size())) : QString()},
          {"width", width},
          {"value", value}};
}

QVariantMap FirstRunLive::screenMap() const {
  QVariantMap map = screenVariant(screen());
  if (map.value(QStringLiteral("kind")).toString() != QLatin1String("allSet") || !pieces_.drives) return map;
  // The card binds to each drive's own mount, so a mount that ends while it shows changes its
  // sentence: nothing here is asked again when a mount ends.
  QVariantList drives;
  for (mounting::DriveMount* m : pieces_.drives->mounts()) {
    const std::string colour = pieces_.defaults ? mounting::storedDriveColourName(*pieces_.defaults, m->id()) : "Pitch";
    // The variant holds a bare pointer and does not own the mount. When the set of drives changes,
    // mountsChanged leads to changed, and a fresh map should then be read.
    drives.append(QVariantMap{{QStringLiteral("name"), text(m->name())},
                              {QStringLiteral("colour"), text(colour)},
                              {QStringLiteral("mount"), QVariant::fromValue<QObject*>(&m->smb())}});
  }
  // toMap returns a copy, so the extended map has to be put back under "value", or the drives
  // would be lost.
  QVariantMap value = map.value(QStringLiteral("value")).toMap();
  value.insert(QStringLiteral("drives"), drives);
  map.insert(QStringLiteral("value"), value);
  return map;
}

// ---- The actions ----

void FirstRunLive::signIn() {
  if (pieces_.account) pieces_.account->signIn(std::optional<std::string>());
}
void FirstRunLive::continueAs(const QString& email) {
  if (pieces_.account) pieces_.account->signIn(std::optional<std::string>(email.toStdString()));
}
void FirstRunLive::differentAccount() {
  if (pieces_.account) pieces_.account->useDifferentAccount();
}
void FirstRunLive::requestAccess() {
  if (pieces_.account) pieces_.account->requestAccess();
}
void FirstRunLive::differentEmail() {
  if (pieces_.account) pieces_.account->useDifferentEmail();
}
void FirstRunLive::closeNotInvited() {
  if (pieces_.account) pieces_.account->forgetNotInvited();
}
void FirstRunLive::cancel() {
  if (pieces_.account) pieces_.account->cancelSignIn();
}
void FirstRunLive::checkNow() {
  // The state is tested first, so a late press after the waiting has ended asks nothing of the
  // account.
  if (pieces_.account && pieces_.account->state().waiting()) pieces_.account->checkNow();
}
// On the all-set screen this ends the first run; from elsewhere, such as the approved screen, it
// leads to storage.
void FirstRunLive::carryOn() {
  if (after_ == After::allSet) {
    if (pieces_.finish) pieces_.finish(QStringLiteral("done"));
    return;
  }
  setAfter(After::storage);
}
// Ignored unless registration is under way. kind must be one of the DraftKind numbers, as
// draftKind hands them out.
void FirstRunLive::choose(int kind) {
  if (!pieces_.account || !pieces_.account->state().registering()) return;
  pieces_.account->chooseKind(AccountModel::DraftKind(kind));
}
void FirstRunLive::next() {
  if (pieces_.account) pieces_.account->continueRegistration();
}
void FirstRunLive::back() {
  if (pieces_.account) pieces_.account->backToKind();
}
void FirstRunLive::rename(const QString& name) {
  if (pieces_.account) pieces_.account->setOrganizationName(name.toStdString());
}
void FirstRunLive::setUp() {
  if (pieces_.account) pieces_.account->setUp();
}
void FirstRunLive::stopWaiting() {
  if (pieces_.account) pieces_.account->stopWaiting();
}
// Takes the id as it comes. Whether the disk is listed and usable is tested later, in stored and
// again in useDisk.
void FirstRunLive::pick(const QString& disk) {
  picked_ = disk.toStdString();
  emit changed();
}

// Saves the choice and moves on to the all-set screen, which also ends the disk watch. With no
// defaults store nothing is saved, but the flow still moves on.
void FirstRunLive::useDisk() {
  std::vector<std::string> all;
  if (pieces_.drives)
    for (const mounting::DriveMount* m : pieces_.drives->mounts()) all.push_back(m->id());
  const FRDisk* chosen = nullptr;
  if (disks_ && picked_) {
    for (const FRDisk& d : *disks_)
      if (d.id == *picked_ && d.usable()) chosen = &d;
  }
  if (pieces_.defaults) {
    // Only a usable disk other than the default is saved by id and name. If the default is "/" and
    // "/" is picked, or the picked disk has become unusable, the other branch saves no disk and
    // passes all the drive ids.
    if (chosen && chosen->id != defaultDisk()) {
      // Drives with files here stay where they are; the rest move to the new disk later.
      models::saveDefaultDisk(chosen->id, chosen->name,
                              drivesToPlace(all, pieces_.cache ? pieces_.cache->perDrive() : std::nullopt),
                              *pieces_.defaults);
      firstRunLog().log("first run: drives keep their files on %{public}s", chosen->name);
    } else {
      models::saveDefaultDisk(std::nullopt, std::nullopt, all, *pieces_.defaults);
    }
  }
  setAfter(After::allSet);
}

// Opens the folder of the first drive that has a mount path and then stops looking. The first run
// finishes as "done" even if no drive is mounted and no folder was shown.
void FirstRunLive::openFinder() {
  if (pieces_.drives && pieces_.files) {
    for (const mounting::DriveMount* m : pieces_.drives->mounts()) {
      const QString path = m->smb().property("mountPath").toString();
      if (path.isEmpty()) continue;
      pieces_.files->showFolder(path.toStdString());
      break;
    }
  }
  if (pieces_.finish) pieces_.finish(QStringLiteral("done"));
}
// The word given to finish is how its receiver tells the ways out apart: "done", "tour" or
// "makeDrive".
void FirstRunLive::showAround() {
  if (pieces_.finish) pieces_.finish(QStringLiteral("tour"));
}
void FirstRunLive::makeDrive() {
  if (pieces_.finish) pieces_.finish(QStringLiteral("makeDrive"));
}

}  // namespace pelk::app::views::firstrun
