/*
 * Carries out the changes made to one drive in settings and turns each result into the sentence
 * the page shows. Daemon requests run on a worker that holds a ticket of work_ and posts back to
 * this object. The destructor closes work_, and callbacks that may come late check a QPointer
 * before they touch the object. A drive's limit and mount moments are remembered in the defaults,
 * the limit only once the daemon has granted it. Clearing a cache merely raises a question here,
 * and the clearing follows from its confirmed answer.
 */
#include "app/services/settings/live/live_settings_drive_actions.h"

#include <algorithm>
#include <limits>

#include "app/account/drive_grants.h"
#include "app/account/gateway_dispatch.h"
#include "app/design/labels/relative_day.h"
#include "app/models/cache_limit.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/spine/tokens/cost_texts.h"
#include "app/models/drive_opening.h"

namespace pelk::app::views {
namespace {

constexpr uint64_t kGigabyte = 1000000000;

// Whole gigabytes as bytes, held at the largest value the field can carry.
uint64_t gigabyteBytes(uint64_t gigabytes, uint64_t largest) {
  // Divides before multiplying, so the product can't wrap. With the largest uint64_t the quotient
  // is 18,446,744,073: that many gigabytes are still multiplied, and one more gives the largest
  // value itself.
  return gigabytes > largest / kGigabyte ? largest : gigabytes * kGigabyte;
}

// Negative counts become 0 before the cast, which would otherwise turn -1 into an enormous number.
// The cap keeps the bytes within a signed 64-bit value.
std::string shownGigabytes(int64_t gigabytes) {
  const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return byteCountText(gigabyteBytes(static_cast<uint64_t>(std::max<int64_t>(gigabytes, 0)), largest));
}

}  // namespace

// Builds texts from its arguments alone and asks nothing. Rate and age go unchanged to the cost
// line, and either may be missing.
ClearCacheQuestion clearCacheQuestion(const std::string& name, uint64_t freeable, uint64_t kept, bool otherDrives,
                                      std::optional<double> bytesPerSecond, std::optional<double> rateAge) {
  ClearCacheQuestion q;
  q.title = "Clear " + name + "'s cache?";
  q.cost = spine::clearCacheCostLine(freeable, kept, false, bytesPerSecond, rateAge) + " Nothing waiting to upload is touched.";
  if (otherDrives) q.cost += " No other drive is touched.";
  const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // With 0 bytes freeable the verb carries no amount. The clamp applies to the verb alone: the
  // cost line above gets the full figure.
  q.verb = freeable > 0 ? "Clear " + byteCountText(std::min(freeable, largest)) : "Clear Cache";
  return q;
}

LiveDriveActions::LiveDriveActions(DriveActionPieces pieces, QObject* parent)
    : QObject(parent), pieces_(std::move(pieces)), log_(desktop::appLogger("settings")) {
  // The control pieces need an object to deliver their answers to. One chosen by the caller is
  // kept.
  if (!pieces_.control.context) pieces_.control.context = this;
}

// Closed in the destructor's body, while this is still a whole QObject that a worker can post to
// and the members are still alive.
LiveDriveActions::~LiveDriveActions() { work_.close(); }

// Returns a copy of the first drive with this id, so the result stays valid after the list it came
// from is gone. Callers look drives up again rather than keep one across a request.
std::optional<ActionDrive> LiveDriveActions::find(const std::string& drive) const {
  if (!pieces_.drives) return std::nullopt;
  for (ActionDrive& d : pieces_.drives())
    if (d.id == drive) return d;
  return std::nullopt;
}

// Sends the answer through the event loop, so a caller's reply doesn't run before the method that
// was called has returned.
void LiveDriveActions::later(Reply answer, SettingsOutcome outcome) {
  account::postTo(this, [answer = std::move(answer), outcome = std::move(outcome)] { answer(outcome); });
}

void LiveDriveActions::setDriveLimit(const std::string& drive, std::optional<int64_t> gigabytes, Reply answer) {
  const std::optional<ActionDrive> found = find(drive);
  if (!found || !found->socket) {
    return later(std::move(answer), SettingsOutcome::failed("Not saved. That drive isn\u2019t on this device."));
  }
  const int64_t asked = std::max<int64_t>(gigabytes.value_or(0), 0);
  // None, zero and negative amounts all go out as 0 bytes, while 20 goes out as 20,000,000,000.
  // Which case follows is decided by the kind of the daemon's reply, not by what was asked.
  const uint64_t bytes = gigabytes ? gigabyteBytes(static_cast<uint64_t>(asked), UINT64_MAX) : 0;
  auto ticket = work_.enter();
  // Without a ticket no worker may start, and the call ends with no reply.
  if (!ticket) return;
  QPointer<LiveDriveActions> self(this);
  auto done = [self, drive, gigabytes, asked, answer = std::move(answer)](const models::DriveLimit::Answer& reply) {
    if (!self) return;
    DriveActionPieces& pieces = self->pieces_;
    // Looked up again because the drive may have been renamed or taken off the list during the
    // request. The id stands in when it has no name any more.
    const std::optional<ActionDrive> now = self->find(drive);
    const std::string name = now ? now->name : drive;
    using Kind = models::DriveLimit::Answer::Kind;
    switch (reply.kind) {
      case Kind::set: {
        // Whole gigabytes, rounded down: a limit of 19,999,999,999 bytes counts as 19, so a
        // request for 20 is told "Saved at" and not "Saved". The granted figure is what gets
        // remembered, not the one asked for.
        const int64_t granted = static_cast<int64_t>(
            std::min<uint64_t>(reply.limit / kGigabyte, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
        if (pieces.defaults) (void)pieces.defaults->set(driveLimitKey(drive), granted);
        if (!gigabytes || granted >= *gigabytes) {
          return answer(SettingsOutcome::done("Saved. " + name + " keeps up to " + shownGigabytes(granted) +
                                              " of cache on this device."));
        }
        self->log_.log("drive limit for %{public}s: asked %ld GB, the disk gave %ld GB", drive, static_cast<long>(asked),
                        static_cast<long>(granted));
        return answer(SettingsOutcome::done("Saved at " + shownGigabytes(granted) + ", the most this disk can give " +
                                            name + " now."));
      }
      case Kind::refused:
        self->log_.error("drive limit for %{public}s refused: %{public}s", drive, reply.text);
        // The daemon's wording picks the sentence. A refusal holding "no room" is about disk
        // space, and the others are told as the drive not being open, so rewording the daemon's
        // message changes what the page says.
        if (reply.text.find("no room") != std::string::npos) {
          return answer(SettingsOutcome::failed(
              "Not saved. This device has no room above its safety margin for that limit right now. Nothing changed."));
        }
        return answer(SettingsOutcome::failed("Not saved. " + name + " isn\u2019t open on this device right now. Nothing changed."));
      case Kind::cleared:
        // With the key removed, driveLimit gives none again, which is how the shared limit is
        // recognised.
        if (pieces.defaults) (void)pieces.defaults->remove(driveLimitKey(drive));
        return answer(SettingsOutcome::done("Saved. " + name + " shares the automatic limit again."));
      case Kind::unsupported:
        self->log_.error("drive limit for %{public}s: the running engine predates OP_DRIVE_LIMIT", drive);
        return answer(SettingsOutcome::failed(
            "Not saved. Restart PELK DRIVE to finish its update, then try again. Nothing changed."));
      // Leaves the switch for the shared ending below. The defaults are not touched, so the
      // remembered limit stays as it was.
      case Kind::silent:
        break;
    }
    self->log_.error("drive limit for %{public}s: no answer", drive);
    answer(SettingsOutcome::failed("Not saved. PELK DRIVE didn\u2019t answer. Nothing changed."));
  };
  // The client is made here, and the worker gets copies of what it needs, so the blocking request
  // uses no member of this object.
  account::runOnWorker([ticket, client = pieces_.client(*found->socket), payload = models::DriveLimit::request(drive, bytes),
                        done = std::move(done), context = this]() mutable {
    models::DriveLimit::Answer reply = models::DriveLimit::Answer::read(client->request(DaemonOp::driveLimit, payload));
    // Posted to only while the ticket is held; the destructor waits for it.
    account::postTo(context, [reply = std::move(reply), done = std::move(done)] { done(reply); });
    ticket.reset();
  });
}

// Reads the limit remembered from the last grant without asking the daemon.
std::optional<int64_t> LiveDriveActions::driveLimit(const std::string& drive) const {
  return pieces_.defaults ? pieces_.defaults->int64Value(driveLimitKey(drive)) : std::nullopt;
}

// Off is stored as the absence of the key and not as false, so switching a moment off leaves
// nothing behind.
void LiveDriveActions::storeMoment(const std::string& drive, mounting::Moment moment, bool on) {
  if (!pieces_.defaults) return;
  const std::string key = mounting::MountOnDemand::momentKey(moment, drive);
  if (on) {
    (void)pieces_.defaults->set(key, true);
  } else {
    (void)pieces_.defaults->remove(key);
  }
}

void LiveDriveActions::setMountWhen(const std::string& drive, mounting::Moment moment, bool on, Reply answer) {
  // The login item is turned on first only for start-up, only when switching on, and only when its
  // state is known to be off. In other cases the moment is stored straight away.
  const bool registerFirst = on && moment == mounting::Moment::startUp && pieces_.login &&
                             pieces_.login() == LoginState::off && pieces_.setOpenAtLogin;
  if (!registerFirst) {
    storeMoment(drive, moment, on);
    return later(std::move(answer), SettingsOutcome::done("Saved on this device only."));
  }
  // Mounting at start-up means nothing unless the program itself starts then.
  QPointer<LiveDriveActions> self(this);
  // The moment is stored after the login item has answered, and not if that failed, so no start-up
  // mount is remembered that couldn't happen. The login item's own outcome becomes the answer.
  pieces_.setOpenAtLogin(true, [self, drive, moment, on, answer = std::move(answer)](const SettingsOutcome& login) {
    if (!self) return;
    if (login.kind() != SettingsOutcome::Failed) self->storeMoment(drive, moment, on);
    answer(login);
  });
}

void LiveDriveActions::clearCache(const std::string& drive, Reply answer) {
  const std::optional<ActionDrive> found = find(drive);
  if (!found) {
    return later(std::move(answer),
                 SettingsOutcome::failed("That didn\u2019t work. Nothing was moved or cleared. Your files weren\u2019t touched."));
  }
  // The device's figures are the fallback, replaced below when the drive has figures of its own.
  uint64_t freeable = pieces_.freeableBytes ? pieces_.freeableBytes() : 0;
  uint64_t kept = pieces_.keptOfflineBytes ? pieces_.keptOfflineBytes() : 0;
  if (const std::optional<models::DriveSpace> space = pieces_.space ? pieces_.space(drive) : std::nullopt) {
    // Offline, waiting and trashed bytes can't be freed. With 10 GB resident and 2 + 3 + 1 GB
    // held, 4 GB are freeable. The min keeps an unsigned subtraction from wrapping: 12 GB held
    // against 10 GB resident gives 0.
    const uint64_t held = space->keptOffline + space->waiting + space->inTrash;
    freeable = space->resident - std::min(space->resident, held);
    kept = space->keptOffline;
  }
  std::optional<double> rate, age;
  if (auto last = pieces_.lastRate ? pieces_.lastRate() : std::nullopt) {
    rate = last->first;
    // The rate's age in seconds, by the same replaceable clock that renameDrive uses.
    age = std::chrono::duration<double>(pieces_.now() - last->second).count();
  }
  const size_t drives = pieces_.drives ? pieces_.drives().size() : 1;
  const ClearCacheQuestion q = clearCacheQuestion(found->name, freeable, kept, drives > 1, rate, age);
  if (pieces_.ask) {
    spine::Safeguards::Question question;
    question.title = q.title;
    question.cost = q.cost;
    question.verb = q.verb;
    QPointer<LiveDriveActions> self(this);
    // The prompt hands the confirmed answer's token on; the cache model checks it again.
    question.go = [self, drive](const spine::SafeguardAnswer& token) {
      if (self && self->pieces_.clearDrive) self->pieces_.clearDrive(drive, token);
    };
    pieces_.ask(spine::Safeguard::Kind::ClearCache, spine::Safeguard::Action::clearCache, std::move(question));
  }
  // Says only that the request was taken up: at this point the question may still be open.
  later(std::move(answer), SettingsOutcome::started(""));
}

void LiveDriveActions::renameDrive(const std::string& drive, const std::string& name, Reply answer) {
  QPointer<LiveDriveActions> self(this);
  pieces_.control.own().request(
      "PATCH", "/v1/drives/" + segment(drive), nlohmann::json{{"display_name", name}},
      "rename " + pieces_.control.driveName(drive),
      [self, drive, name, answer = std::move(answer)](const account::ControlAnswer& a) {
        if (!self) return;
        using Kind = account::ControlAnswer::Kind;
        // Shared by a failed request and by statuses outside 400 to 499.
        const char* const ourSide = "Not saved. Something went wrong on our side. Your files weren\u2019t touched.";
        switch (a.kind) {
          case Kind::ok: {
            // The service has accepted the name by now. Telling the daemon is a later step whose
            // failure is logged and doesn't change this answer.
            self->relabel(drive, name);
            const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   self->pieces_.now().time_since_epoch())
                                   .count();
            return answer(SettingsOutcome::done("Saved. Renamed by you, " + design::timeOfDayText(ms) + "."));
          }
          case Kind::offline:
            return answer(SettingsOutcome::offline("Not saved. You\u2019re offline. Your change is kept here."));
          case Kind::failed:
            return answer(SettingsOutcome::failed(ourSide));
          case Kind::answered:
            break;
        }
        // The order matters: lost rights and a missing sign-in get their own sentences before the
        // general rules. After that a 500 is told as our side, while a 409 shows the service's own
        // error text, or the fallback sentence if there is none to show.
        if (a.status == 403 || a.status == 404) {
          return answer(SettingsOutcome::failed("You no longer manage this drive. Your change wasn\u2019t saved."));
        }
        if (a.status == 401) return answer(SettingsOutcome::failed("Sign in again to save. What you typed is kept."));
        if (a.status < 400 || a.status > 499) return answer(SettingsOutcome::failed(ourSide));
        answer(SettingsOutcome::failed(
            shownError(a.error).value_or("That name can\u2019t be used. Your change wasn\u2019t saved.")));
      });
}

void LiveDriveActions::relabel(const std::string& drive, const std::string& name) {
  auto refresh = [self = QPointer<LiveDriveActions>(this)] {
    if (self && self->pieces_.refreshDrives) self->pieces_.refreshDrives();
  };
  // With no shared client there is no ticket either, and the list is simply read again at once.
  account::WorkInFlight::Ticket ticket = pieces_.fleet ? work_.enter() : nullptr;
  if (!ticket) return refresh();
  // The daemon names a drive by its label, which only the add-drive request writes: handed the
  // drive again with its new name, it relabels the drive it already serves.
  account::runOnWorker([ticket, client = pieces_.fleet, body = account::DriveGrants::addDriveBody(drive, name, ""),
                        refresh = std::move(refresh), log = log_, drive, context = this]() mutable {
    // A failure is logged and the refresh still follows. The worker uses its own copy of the log.
    if (auto sent = client->request(DaemonOp::addDrive, body); !sent.ok()) {
      log.error("rename of %{public}s not handed to the daemon: %{public}s", drive,
                account::DriveGrants::daemonWhy(sent.error()));
    }
    account::postTo(context, std::move(refresh));
    ticket.reset();
  });
}

void LiveDriveActions::setColour(const std::string& drive, const std::string& colour, Reply answer) {
  const std::optional<ActionDrive> found = find(drive);
  if (!found || !found->smb) {
    return later(std::move(answer), SettingsOutcome::failed("Not saved. That drive isn\u2019t on this device."));
  }
  // Refuses while the share is working or a colour change is pending, so a second change can't
  // start over the first.
  if (found->smb->working() || found->smb->colourPending() != 0) {
    return later(std::move(answer), SettingsOutcome::failed("The drive is busy. Try again in a moment."));
  }
  found->smb->startColourChange(colour);
  later(std::move(answer), SettingsOutcome::started(""));
}

// Unlike the other actions, this one reports a missing drive directly, before it returns.
void LiveDriveActions::mountThen(const std::string& drive, std::function<void(const std::string&)> report) {
  const std::optional<ActionDrive> found = find(drive);
  if (!found || !found->smb) return report("That drive isn\u2019t on this device.");
  // Holds copies of the function, the report and the name, so it still works if this object goes
  // while the drive is mounting.
  auto show = [show = pieces_.show, report, name = found->name](const std::string& root) {
    if (show) show(root, report, name);
  };
  // A drive that is already mounted is shown at once, without the tier-0 step or a new mount.
  if (const std::optional<std::string>& path = found->smb->mountPath()) return show(*path);
  if (pieces_.unprompted) pieces_.unprompted(spine::Safeguard::Action::mount);
  QPointer<mounting::SmbMount> smb = found->smb;
  // The result number is ignored: openOrExplain works from the share itself. The guarded pointer
  // covers a share that went during the mount.
  smb->mountThen([smb, show, report, name = found->name](int32_t) {
    if (smb) openOrExplain(*smb, show, report, name);
  });
}

}  // namespace pelk::app::views
