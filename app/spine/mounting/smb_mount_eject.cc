// Ejecting a drive's share: the gates of the eject, the guarded entry, the late-unmount handler
// and the colour change. See smb_mount.h.
#include <QCoreApplication>
#include <QPointer>

#include "app/spine/mounting/background.h"
#include "app/spine/mounting/eject/drive_activity.h"
#include "app/spine/mounting/smb_mount.h"
#include "app/spine/mounting/soft_record.h"
#include "app/spine/tokens/spend_check.h"

namespace pelk::mounting {

namespace {

// Unmounts a share through a row of gates, each able to end the eject with a sentence for the
// person. eject makes the quick checks itself; ejectStarted, ejectProbed and ejectUnmount then run
// slow calls in the background and go on in their completions. working_ stays on from the last
// quick check until ejectEnds, and eject_path_ carries the path between the steps. done gets
// nullopt when the share is gone, otherwise the refusal. ejectGuarded puts a token check and the
// wait for a pending colour change in front of this, and applyColour makes the icon for such a
// change.
std::string summaryOrNotNamed(const std::optional<std::string>& summary) { return summary.value_or("not named"); }

}  // namespace

void SmbMount::eject(bool restart_when_silent, bool wait_for_quiet, EjectDone done) {
  // Cleared first, because callers copy this flag into the failure memo after a refusal: a refusal
  // for being busy must not inherit the silence met by the eject before it.
  refused_on_silence_ = false;
  if (working_) return done(share_ + " is busy mounting or ejecting. Try again in a moment.");
  refreshState();
  if (!mount_path_) return done(std::nullopt);
  const std::string path = *mount_path_;
  if (services_.lettingGo && services_.lettingGo(path)) {
    return done(share_ + " is still letting go from the last Eject. Try again in a moment.");
  }
  // The record must name both this drive and this path. Without it the mount may be a hard one, so
  // the eject ends here, before the probe writes anything to the share.
  if (!isRecordedSoft(services_.places, drive_id_, path)) {
    const std::string reason = soft_record_failure_
                                   ? "the record failed at mount time: " + *soft_record_failure_
                                   : std::string("no marker names this path; it may be a hard mount from an earlier version");
    log_.error("refused to unmount %{public}s: %{public}s", path, reason);
    if (soft_record_failure_) {
      return done("Cannot eject: this device mounted the drive but could not record that it did (" +
                  *soft_record_failure_ + "), " + "so PELK DRIVE will not risk the unmount. Eject it from the Files " +
                  "sidebar instead; " + "the next mount records it and the button works again.");
    }
    return done(std::string("Hard mount from an earlier version; unmounting it wedges the kernel. Reboot to clear it; "
                            "the next mount is soft."));
  }
  // The endings from here on go through ejectEnds, which turns this off again; one that called
  // done directly would leave the drive busy.
  setWorking(true);
  // Kept apart from mount_path_, which refreshState can empty while later steps still need the
  // path for the holder lookup and the log.
  eject_path_ = path;
  // An eject drops a remount that was waiting for the server, or the share would come back by
  // itself. A colour change sets the flag again when its own mount fails with a retryable code.
  remount_when_adapter_returns_ = false;
  setStatus("Checking the share is idle");
  ejectStarted(restart_when_silent, wait_for_quiet, std::move(done));
}

// working_ goes off before done runs, because done may start the next step on this drive at once:
// remountForColour calls mountRetrying from it, and an eject started there would otherwise be told
// the drive is busy.
void SmbMount::ejectEnds(std::optional<std::string> sentence, const EjectDone& done) {
  setWorking(false);
  done(std::move(sentence));
}

// A share whose server is silent is refused before the probe writes to it. Even a restart that
// works ends in a refusal, and the person tries Eject again.
void SmbMount::ejectStarted(bool restart_when_silent, bool wait_for_quiet, EjectDone done) {
  inBackground<bool>(this, services_.adapterAnswers, [this, restart_when_silent, wait_for_quiet, done](bool answers) {
    if (answers) return ejectProbed(wait_for_quiet, done);
    refused_on_silence_ = true;
    if (!restart_when_silent) {
      log_.error("adapter on %ld not answering SMB; not ejecting %{public}s for a colour change",
                 smbPort(services_.places), share_);
      return ejectEnds("PELK DRIVE isn't answering right now, so " + share_ + " was not ejected.", done);
    }
    log_.error("adapter on %ld not answering SMB; refusing eject, restarting the adapter", smbPort(services_.places));
    const auto restart = services_.restartAdapter;
    const uid_t uid = services_.uid;
    inBackground<AdapterRestart>(
        this,
        [restart, uid] {
          return restart ? restart(uid) : AdapterRestart{-1, "nothing here can restart the SMB server's agent", ""};
        },
        [this, done](AdapterRestart r) {
          if (r.status != 0) {
            log_.error("restarting the adapter failed: %{public}s",
                       r.text.empty() ? r.tool + " exit " + std::to_string(r.status) : r.text);
            return ejectEnds(std::string("PELK DRIVE stopped answering and could not be restarted. Use Reconnect under "
                                         "Support."),
                             done);
          }
          ejectEnds(std::string("PELK DRIVE stopped answering. Restarting it; try Eject again in a moment."), done);
        });
  });
}

// A missing holders service gives the same input as a lookup that returned nullopt. The summary
// may be nullopt too, so callers need a sentence that names nobody.
void SmbMount::withHolders(const std::string& path, std::function<void(std::optional<std::string>)> then) {
  const auto holders = services_.holders;
  inBackground<std::optional<std::string>>(
      this, [holders, path] { return holdersSummary(holders ? holders(path) : std::nullopt); }, std::move(then));
}

void SmbMount::ejectProbed(bool wait_for_quiet, EjectDone done) {
  const std::string path = eject_path_;
  const auto probe = services_.writeProbe;
  inBackground<WriteProbe>(
      this, [probe, path] { return probe(path); },
      [this, path, wait_for_quiet, done](WriteProbe outcome) {
        switch (outcome.kind) {
          case WriteProbe::Kind::cannotRun:
            log_.error("eject write probe could not run: %{public}s", outcome.reason);
            return ejectEnds("Cannot check the share is idle, so not ejecting. Eject " + share_ +
                                 " from the Files sidebar instead. (" + outcome.reason + ")",
                             done);
          case WriteProbe::Kind::failed:
            log_.error("eject write probe failed on %{public}s: %{public}s", path, outcome.reason);
            return ejectEnds("The share refused a test write, so not ejecting. " + outcome.reason, done);
          case WriteProbe::Kind::stalled:
            return withHolders(path, [this, path, done](std::optional<std::string> summary) {
              log_.error("write probe on %{public}s did not finish in %fs; refusing eject; holding: %{public}s", path,
                         kWriteProbeSeconds, summaryOrNotNamed(summary));
              ejectEnds("Still finishing writes, so not ejecting. " +
                            (summary ? "Close " + *summary + "."
                                     : std::string("Nothing on this device could be named as holding it.")),
                        done);
            });
          case WriteProbe::Kind::ok:
            break;
        }
        if (!wait_for_quiet || !services_.quietMoment) return ejectUnmount(done);
        const auto quiet = services_.quietMoment;
        const std::string socket = driveSocketPath(services_.places, drive_id_);
        inBackground<EjectQuiet::Quiet>(
            this, [quiet, socket] { return quiet(socket); },
            [this, done](EjectQuiet::Quiet q) {
              // Neither busy nor unknown stops the eject: both are logged and the unmount goes
              // ahead.
              if (q.kind == EjectQuiet::Quiet::Kind::busy) {
                log_.error("%{public}s: %u request(s) still in flight after %.2f s; unmounting anyway, so macOS may add "
                           "up to 3 s",
                           share_, q.inFlight, q.seconds);
              } else if (q.kind == EjectQuiet::Quiet::Kind::unknown) {
                log_.error("%{public}s: could not wait for a quiet moment (%{public}s); unmounting without one, so "
                           "macOS may add up to 3 s",
                           share_, q.reason);
              }
              ejectUnmount(done);
            });
      });
}

// Runs after the eject has already told the person that the share did not let go. Status 32 with a
// text is logged as "exit 32: target is busy", status 0 without one as "exit 0".
void SmbMount::lateUnmount(const std::string& path, int32_t status, const std::string& text) {
  log_.log("%{public}s: umount %{public}s returned after its %fs deadline: %{public}s", share_, path, kUnmountSeconds,
           "exit " + std::to_string(status) + (text.empty() ? "" : ": " + text));
  // An ordinary eject that lets go late stays ejected. The flag is on after a colour change whose
  // own eject was refused, and there the share has to come back to show the colour.
  if (status != 0 || !colour_ends_on_mount_) return;
  remount_when_adapter_returns_ = true;
  setColourNote("The new colour is saved. " + share_ + " let go late, and mounts again on its own as soon as it's ready.");
}

void SmbMount::ejectUnmount(EjectDone done) {
  setStatus("Ejecting");
  const std::string path = eject_path_;
  const auto approve = services_.approveUnmount;
  // Without a stand-in, the Mounter's unmount under the 15 s deadline. The desktop's client lets a
  // share go whatever is open in it, so there the unmount is refused while anything holds a file
  // in the share, as the kernel's umount refuses a busy mount.
  const desktop::Mounter* mounter = services_.mounter;
  const auto holders = services_.holders;
  const auto unmount =
      services_.unmount ? services_.unmount
                        : [mounter, holders](const std::string& p,
                                             desktop::Bounded::LateEnding l) -> std::optional<desktop::ProcessOutcome> {
                            // Busy is handed back as an ordinary outcome, so it takes the same
                            // re-reads and the same wording as a failed umount. A lookup that
                            // returned nullopt does not block the unmount.
                            if (mounter->route() == desktop::MountRoute::desktop && holders) {
                              auto held = holders(p);
                              if (held && !held->empty()) return desktop::ProcessOutcome{32, "target is busy"};
                            }
                            return mounter->unmountWithin(p, std::move(l), kUnmountSeconds);
                          };
  // The late ending runs on the thread where the unmount ended; it touches the mount only on the
  // GUI thread, and only while the mount is still there.
  QPointer<SmbMount> self(this);
  const desktop::Bounded::LateEnding late = [self, path](int32_t status, const std::string& text) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, path, status, text] {
          if (self) self->lateUnmount(path, status, text);
        },
        Qt::QueuedConnection);
  };
  inBackground<std::optional<desktop::ProcessOutcome>>(
      this,
      [approve, unmount, path, late] {
        // Approval and unmount share one background call, so the approval has returned before the
        // unmount starts.
        if (approve) approve(path);
        return unmount(path, late);
      },
      [this, path, done](std::optional<desktop::ProcessOutcome> out) {
        if (out) return ejectReread(kUnmountRereads, *out, done);
        withHolders(path, [this, path, done](std::optional<std::string> summary) {
          log_.error("umount %{public}s did not return in %fs; left to the kernel, not forced; holding: %{public}s", path,
                     kUnmountSeconds, summaryOrNotNamed(summary));
          // Read again after the holder lookup, since the share may have gone in the meantime; the
          // eject then counts as done.
          refreshState();
          if (!mount_path_) return ejectEnds(std::nullopt, done);
          ejectEnds("Not ejected yet: " + share_ + " did not let go in " + "15" + " seconds. " +
                        (summary ? "Close " + *summary + ", then try again."
                                 : std::string("Try Eject again in a moment, or collect diagnostics.")),
                    done);
        });
      });
}

// The mount list decides, not the tool's status: once the path is gone, even a failing status ends
// as ejected. Each call reads the list once and then sleeps, so 10 reads with 100 ms sleeps give
// the failure after 1000 ms.
void SmbMount::ejectReread(int reads_left, desktop::ProcessOutcome unmounted, EjectDone done) {
  const std::string path = eject_path_;
  refreshState();
  if (!mount_path_) return ejectEnds(std::nullopt, done);
  QPointer<SmbMount> self(this);
  services_.clock->sleep(this, kUnmountRereadMs, nullptr, [self, reads_left, unmounted, path, done] {
    if (!self) return;
    if (reads_left > 1) return self->ejectReread(reads_left - 1, unmounted, done);
    self->withHolders(path, [self, path, unmounted, done](std::optional<std::string> summary) {
      if (!self) return;
      self->log_.error("umount %{public}s failed: %{public}s; holding: %{public}s", path,
                       unmounted.text.empty() ? "exit " + std::to_string(unmounted.status) : unmounted.text,
                       summaryOrNotNamed(summary));
      self->ejectEnds(summary ? "Not ejected: " + *summary + " still has files open. Close them and try again."
                              : std::string("Not ejected. Collect diagnostics and send them to us."),
                      done);
    });
  });
}

// done carries no result: a refusal by eject is left in the status and the failure memo. done also
// runs when the token or the busy check stops the call, but not when the mount goes away first.
void SmbMount::ejectGuarded(spine::Safeguard::Action action, bool wait_for_quiet, spine::Bits128 token,
                            spine::Bits128 subject, std::function<void()> done) {
  auto finished = [done] {
    if (done) done();
  };
  if (!spine::checkEjectToken(action, token, subject)) return finished();
  // A drive busy with a colour change passes, as that change is waited out below; other work ends
  // the call with the status and the memo untouched.
  if (working_ && colour_pending_ < 1) return finished();
  QPointer<SmbMount> self(this);
  waitOutColourChange([self, wait_for_quiet, finished] {
    if (!self) return;
    self->setFailure({std::nullopt, self->failure_.whileMounted, false});
    self->eject(true, wait_for_quiet, [self, finished](std::optional<std::string> sentence) {
      if (!self) return;
      if (sentence) {
        self->setStatus(*sentence);
        self->setFailure({*sentence, true, self->refused_on_silence_});
      }
      finished();
    });
  });
}

// Waiting on the newest task is enough, since each change starts after the one before it has
// finished. With no change pending, done runs before this returns.
void SmbMount::waitOutColourChange(std::function<void()> done) {
  std::shared_ptr<ColourTask> task = colour_task_;
  cancelColourChange();
  if (!task) return done();
  setColourNote("Ejecting " + share_ + " once the colour change lets go\u2026");
  QPointer<SmbMount> self(this);
  task->waiters.push_back([self, done = std::move(done)] {
    if (!self) return;
    self->setColourNote("");
    done();
  });
}

// The colour is stored after the icon was made and before done runs, so a failed icon stores
// nothing. A missing maker counts as such a failure; a missing store is skipped.
void SmbMount::applyColour(const std::string& colour, std::function<void(std::optional<std::string>)> done) {
  const std::string id = drive_id_;
  const auto make = services_.makeIcon;
  const auto store = services_.storeColour;
  inBackground<std::optional<std::string>>(
      this, [make, colour, id] { return make ? make(colour, id) : std::optional<std::string>("no icon maker"); },
      [store, colour, id, done = std::move(done)](std::optional<std::string> failed) {
        if (!failed && store) store(id, colour);
        done(failed);
      });
}

// Looks up the holders without a test write and without turning working_ on. An unmounted drive is
// answered before this returns.
void SmbMount::ejectProbe(std::function<void(spine::EjectProbe)> done) {
  if (!mount_path_) return done(spine::EjectProbe::none());
  const auto holders = services_.holders;
  const std::string path = *mount_path_;
  inBackground<spine::EjectProbe>(
      this, [holders, path] { return ejectProbeOf(holders ? holders(path) : std::nullopt); }, std::move(done));
}

}  // namespace pelk::mounting
