// Keeping a drive mounted: single and retried mounts, the watch loop that forces a mount off when
// its SMB server has gone and mounts it again when the server is back, the re-validation after a
// wake or a network change, and the liveness check. See smb_mount.h.
#include <QPointer>

#include <algorithm>

#include "app/spine/daemon/daemon_op.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/smb_mount.h"
#include "app/spine/mounting/soft_record.h"

namespace pelk::mounting {

namespace {

constexpr int64_t kNanosPerMs = 1'000'000;
// Two re-validations asked within this much run once.
constexpr int64_t kRevalidateGapNanos = 2'000'000'000;

bool isCancelled(const CancelToken& cancel) { return cancel && cancel->cancelled(); }

}  // namespace

void SmbMount::mountOnce(bool retrying, std::function<void(int32_t)> done) {
  setFailure(failure_.cleared());
  QPointer<SmbMount> self(this);
  mount(retrying, [self, retrying, done = std::move(done)](int32_t code) {
    if (!self) return;
    if (code == 0) {
      self->setFailure(self->failure_.cleared());
    } else if (!(retrying && retryable(code))) {
      self->setFailure(MountFailureMemo{self->status_, false, false});
    }
    if (code == 0 && self->colour_ends_on_mount_) {
      self->setColourNote("");
      self->colour_ends_on_mount_ = false;
    }
    done(code);
  });
}

void SmbMount::mountThen(std::function<void(int32_t)> done) {
  QPointer<SmbMount> self(this);
  auto finish = [self, done = std::move(done)](int32_t code) {
    if (self && done) done(code);
  };
  // A colour change in the middle of its work may have ejected the share: whoever mounts now
  // takes it over, so the change is cancelled and the share tried until it is back.
  if (colour_pending_ > 0 && !colour_ends_on_mount_) {
    refreshState();
    if (!mount_path_) {
      cancelColourChange();
      return mountRetrying(20000, 500, newCancelToken(), [self, finish](int32_t code) {
        if (self && retryable(code)) self->setRemountWhenAdapterReturns(true);
        finish(code);
      });
    }
  }
  cancelColourChange();
  mountOnce(false, std::move(finish));
}

void SmbMount::mountRetrying(int64_t total_ms, int64_t step_ms, CancelToken cancel,
                             std::function<void(int32_t)> done) {
  const int64_t deadline = services_.clock->nowNanos() + total_ms * kNanosPerMs;
  mountRetryingUntil(deadline, step_ms, std::move(cancel), std::move(done));
}

void SmbMount::mountRetryingUntil(int64_t deadline_nanos, int64_t step_ms, CancelToken cancel,
                                  std::function<void(int32_t)> done) {
  QPointer<SmbMount> self(this);
  mountOnce(true, [self, deadline_nanos, step_ms, cancel, done = std::move(done)](int32_t code) mutable {
    if (!self) return;
    // The deadline is looked at only before a sleep, so the last attempt may start up to one step
    // after it.
    if (!retryable(code) || self->services_.clock->nowNanos() >= deadline_nanos || isCancelled(cancel)) {
      return done(code);
    }
    self->services_.clock->sleep(self, step_ms, cancel, [self, deadline_nanos, step_ms, cancel, code, done]() mutable {
      if (!self) return;
      if (isCancelled(cancel)) return done(code);
      self->mountRetryingUntil(deadline_nanos, step_ms, cancel, std::move(done));
    });
  });
}

void SmbMount::firstMount(int64_t total_ms, int64_t step_ms, CancelToken cancel, std::function<void(bool)> done) {
  QPointer<SmbMount> self(this);
  mountRetrying(total_ms, step_ms, std::move(cancel), [self, done = std::move(done)](int32_t code) {
    if (!self) return;
    const bool waiting = retryable(code);
    if (waiting) self->remount_when_adapter_returns_ = true;
    self->setFirstMountSettled();
    done(waiting);
  });
}

void SmbMount::remountIfAdapterReturned(bool mounted, bool listening, std::function<void(bool)> done) {
  if (!remount_when_adapter_returns_ || mounted || !listening) return done(false);
  remount_when_adapter_returns_ = false;
  QPointer<SmbMount> self(this);
  mountOnce(true, [self, done = std::move(done)](int32_t code) {
    if (!self) return;
    if (retryable(code)) self->remount_when_adapter_returns_ = true;
    done(true);
  });
}

void SmbMount::watch(CancelToken cancel, std::function<void()> ended) { watchPass(std::move(cancel), std::move(ended)); }

void SmbMount::watchPass(CancelToken cancel, std::function<void()> ended) {
  if (isCancelled(cancel)) {
    if (ended) ended();
    return;
  }
  refreshState();
  if (!failure_.waitsOnAdapter || !mount_path_) return watchServerGone(std::move(cancel), std::move(ended));
  // A refused eject waits on the server: its line goes once the server answers SMB again.
  inBackground<bool>(this, services_.adapterAnswers, [this, cancel, ended](bool answers) {
    if (answers) {
      log_.log("%{public}s: PELK Drive answers again; clearing the refused Eject's line", share_);
      if (failure_.waitsOnAdapter) setFailure(failure_.cleared());
      refreshState();
    }
    watchServerGone(cancel, ended);
  });
}

void SmbMount::watchServerGone(CancelToken cancel, std::function<void()> ended) {
  if (!mount_path_) return watchLeftOnOtherPort(std::move(cancel), std::move(ended));
  inBackground<Listening>(this, services_.adapterListening, [this, cancel, ended](Listening listening) {
    // Only a server that refuses or cannot be reached is gone; a connect that timed out asks
    // again next pass. A mount that went while the question ran is not forced.
    if (listening != Listening::no || !mount_path_) return watchServerBack(cancel, ended);
    const std::string path = *mount_path_;
    if (isRecordedSoft(services_.places, drive_id_, path)) {
      log_.error("adapter not listening on %ld; force-unmounting %{public}s", smbPort(services_.places), path);
    }
    forceOffForServer(path, cancel, ended);
  });
}

// A server that came back listening on another port leaves the drive's mount point holding the
// share of the old one, which is not the suite's mount on the new port and which nothing serves:
// it is taken off like the mount of a stopped server, and the drive mounted again from the new.
void SmbMount::watchLeftOnOtherPort(CancelToken cancel, std::function<void()> ended) {
  if (!services_.mountsOnOtherPorts || !look_for_left_mount_) return watchServerBack(std::move(cancel), std::move(ended));
  look_for_left_mount_ = false;
  const std::string point = expectedPath();
  inBackground<bool>(
      this,
      [left = services_.mountsOnOtherPorts, point] {
        const std::vector<std::string> points = left();
        return std::find(points.begin(), points.end(), point) != points.end();
      },
      [this, cancel, ended, point](bool left) {
        if (!left || mount_path_) return watchServerBack(cancel, ended);
        if (isRecordedSoft(services_.places, drive_id_, point)) {
          log_.error("%{public}s holds a share the adapter no longer serves (it listens on %ld now); force-unmounting it",
                     point, smbPort(services_.places));
        }
        forceOffForServer(point, cancel, ended);
      });
}

void SmbMount::forceOffForServer(const std::string& path, CancelToken cancel, std::function<void()> ended) {
  if (!isRecordedSoft(services_.places, drive_id_, path)) {
    // Not mounted soft by this application: a hard mount of an earlier version, which cannot be
    // forced off without wedging the kernel.
    log_.error("adapter not listening on %ld under a HARD mount at %{public}s; leaving it alone",
               smbPort(services_.places), path);
    setStatus("Not connected. Hard mount from an earlier version; unmounting it wedges the kernel. Reboot to "
              "clear it; the next mount is soft.");
    return watchNextPass(cancel, ended);
  }
  const desktop::Mounter* mounter = services_.mounter;
  const auto approve = services_.approveUnmount;
  const auto elsewhere = services_.mountsOnOtherPorts;
  struct Released {
    desktop::ProcessOutcome outcome;
    bool still_left = false;  // the old server's share still at the path
  };
  inBackground<Released>(
      this,
      [mounter, approve, elsewhere, path] {
        if (approve) approve(path);
        Released r{mounter->forceUnmount(path)};
        if (elsewhere) {
          const std::vector<std::string> points = elsewhere();
          r.still_left = std::find(points.begin(), points.end(), path) != points.end();
        }
        return r;
      },
      [this, cancel, ended](Released released) {
        refreshState();
        const desktop::ProcessOutcome& out = released.outcome;
        if (mount_path_ || released.still_left) {
          look_for_left_mount_ = released.still_left;
          setStatus("Disconnected, and the drive could not be released. Collect diagnostics.");
          log_.error("force unmount after adapter death failed: %{public}s",
                     out.text.empty() ? "exit " + std::to_string(out.status) : out.text);
        } else {
          remount_when_adapter_returns_ = true;
          setStatus("Disconnected. It will come back on its own.");
        }
        watchServerBack(cancel, ended);
      });
}

void SmbMount::watchServerBack(CancelToken cancel, std::function<void()> ended) {
  const bool mounted = mount_path_.has_value();
  inBackground<Listening>(this, services_.adapterListening, [this, mounted, cancel, ended](Listening answer) {
    const bool listening = answer == Listening::yes;
    if (!mounted && remount_when_adapter_returns_ && listening) {
      log_.log("adapter is back on %ld; remounting %{public}s", smbPort(services_.places), share_);
    }
    remountIfAdapterReturned(mounted, listening, [this, cancel, ended](bool) { watchNextPass(cancel, ended); });
  });
}

void SmbMount::watchNextPass(CancelToken cancel, std::function<void()> ended) {
  services_.clock->sleep(this, kWatchPassMs, cancel, [this, cancel, ended] { watchPass(cancel, ended); });
}

void SmbMount::revalidate(const std::string& reason) {
  if (revalidating_) return;
  const int64_t now = services_.clock->nowNanos();
  if (last_revalidate_nanos_ && now - *last_revalidate_nanos_ < kRevalidateGapNanos) return;
  revalidating_ = true;
  last_revalidate_nanos_ = now;
  log_.log("%{public}s: re-validating after %{public}s", share_, reason);
  QPointer<SmbMount> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->revalidateNow();
      },
      Qt::QueuedConnection);
}

void SmbMount::revalidateNow(std::function<void()> done) {
  const auto daemon = services_.daemon;
  inBackground<bool>(
      this,
      [daemon] {
        // Every drive's reachability probed again at once; the reply does not matter.
        const app::DaemonRequesting* client = daemon ? daemon() : nullptr;
        if (client) (void)client->request(app::DaemonOp::reach, app::Bytes{0x01});
        return true;
      },
      [this, done = std::move(done)](bool) {
        refreshState();
        checkLivenessThen([this, done] {
          revalidating_ = false;
          if (done) done();
        });
      });
}

void SmbMount::checkLivenessThen(std::function<void()> done) {
  if (!mount_path_) {
    setLiveness("Not mounted", false);
    if (done) done();
    return;
  }
  const auto probe = services_.liveness;
  const std::string path = *mount_path_;
  inBackground<MountLiveness::Outcome>(
      this, [probe, path] { return probe(path); },
      [this, done = std::move(done)](MountLiveness::Outcome outcome) {
        const bool silent = outcome.kind == MountLiveness::Outcome::Kind::silent;
        setLiveness(outcome.line(), silent);
        if (silent) log_.error("%{public}s: the mount did not answer a directory query in %ld s", share_, outcome.seconds);
        if (done) done();
      });
}

}  // namespace pelk::mounting
