/*
 * Carries out the settings page's device-level requests and reports back through the callback
 * passed with each one. The outside world is reached through the functions and model pointers in
 * the pieces struct, and the code tests those for null or empty before using them. Two factories
 * here build live versions of such functions: one runs the login unit's tool and waits for it, the
 * other starts a program and lets it go. Results go out through answerSoon, except the login
 * change, which runs on a worker and posts its own result. The cache limit takes two steps: the
 * cache model settles the figure first, then a question must be accepted before it is applied.
 */
#include "app/services/settings/live/live_settings_device.h"

#include <QPointer>

#include "app/account/gateway_dispatch.h"
#include "app/models/default_disk.h"
#include "app/models/finder_extension_model.h"
#include "app/models/storage_texts.h"
#include "app/spine/tokens/cost_texts.h"
#include "app/spine/tokens/safeguards.h"
#include "app/services/settings/live/desktop_settings_command.h"
#include "app/services/settings/live/live_settings_service.h"
#include "app/services/settings/live/live_settings_stores.h"
#include "app/models/cache_model.h"
#include "platform/desktop/program_path.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace pelk::app::views {


std::function<desktop::ProcessOutcome(bool)> LiveDevicePieces::loginUnit(spine::AgentManager agents) {
  return [agents](bool on) {
    // The prefix is copied on every call, so the returned function can be used repeatedly without
    // arguments piling up. With prefix {a, b}, turning on gives a b enable folder/unit and turning
    // off gives a b disable unit.
    std::vector<std::string> arguments = agents.prefix;
    if (on) {
      arguments.insert(arguments.end(),
                       {"enable", platform::join(agents.unit_folder, LiveSettingsService::kLoginUnit)});
    } else {
      arguments.insert(arguments.end(), {"disable", LiveSettingsService::kLoginUnit});
    }
    return desktop::runProcess(agents.tool, arguments);
  };
}

std::function<void(const std::string&, std::vector<std::string>)> LiveDevicePieces::detached() {
  return [](const std::string& program, std::vector<std::string> arguments) {
    // The runner returns nothing, so its caller hears neither the exit status nor a thread that
    // didn't start. The program and arguments are captured by value because the thread outlasts
    // this call.
    auto started = platform::start_thread([program, arguments = std::move(arguments)] {
      (void)platform::run_caught([&] { (void)desktop::runProcess(program, arguments); });
    });
    if (started.ok()) started->detach();
  };
}

LiveDeviceSettings::LiveDeviceSettings(LiveDevicePieces pieces, QObject* parent)
    : QObject(parent), pieces_(std::move(pieces)), log_(desktop::appLogger("settings")) {}

// Closing in the destructor body comes before any member is destroyed, so log_ and pieces_ still
// exist while it runs.
LiveDeviceSettings::~LiveDeviceSettings() { work_.close(); }

std::set<SettingsSoon> LiveDeviceSettings::soon() const {
  // A missing servesMoves counts the same as a daemon that hasn't been asked yet.
  return liveSoon(pieces_.servesMoves ? pieces_.servesMoves() : std::nullopt);
}

void LiveDeviceSettings::setOpenAtLogin(bool on, Answer answer) {
  auto ticket = work_.enter();
  if (!ticket) return;
  // Without the piece that writes the login entry, the page still hears that nothing changed,
  // rather than waiting on an answer that never comes.
  if (!pieces_.setLogin) return answerSoon(std::move(answer), SettingsOutcome::failed(LiveSettingsService::kNotHere));
  QPointer<LiveDeviceSettings> self(this);
  // The worker gets its own copy of setLogin and so never reads pieces_ from its thread. self is
  // only tested back in the posted function; the raw context serves just as the target of the
  // post.
  account::runOnWorker([self, ticket, on, set = pieces_.setLogin, answer = std::move(answer), context = this]() mutable {
    const desktop::ProcessOutcome outcome = set(on);
    // State is refreshed before the answer, and after a failure too, so the page is answered only
    // once the refresh has been requested.
    account::postTo(context, [self, on, outcome, answer = std::move(answer)] {
      if (!self) return;
      if (outcome.status != 0)
        self->log_.error("login item %{public}s failed: %{public}s", on ? "register" : "unregister",
                         outcome.text.empty() ? "exit status " + std::to_string(outcome.status) : outcome.text);
      if (self->pieces_.refreshDeviceState) self->pieces_.refreshDeviceState();
      answer(outcome.status == 0 ? SettingsOutcome::done("Saved on this device only.")
                                 : SettingsOutcome::failed("That change didn\u2019t save. Nothing else was changed."));
    });
    // The ticket is given up only after the post, because the post still uses the raw context
    // pointer.
    ticket.reset();
  });
}

void LiveDeviceSettings::openSystemSettings(SystemSettingsPlace place, Answer answer) {
  if (place == SystemSettingsPlace::finderExtension) {
    if (pieces_.finder) pieces_.finder->pressSettings();
    return answerSoon(std::move(answer), SettingsOutcome::done(""));
  }
  const auto installed = [this](const std::string& program) {
    return desktop::findProgram(program, pieces_.searchPath).has_value();
  };
  const std::optional<std::vector<std::string>> command =
      desktopSettingsCommand(place, pieces_.desktop, installed, pieces_.home);
  const std::optional<std::string> program =
      command ? desktop::findProgram(command->front(), pieces_.searchPath) : std::nullopt;
  // Empty covers both cases: no command for this place, or a command whose program isn't found.
  // Past this check, command is known to hold a value.
  if (!program) {
    log_.log("no settings open for %{public}s on this desktop (%{public}s)", std::string(rawValue(place)),
             pieces_.desktop.empty() ? std::string("none named") : pieces_.desktop);
    return answerSoon(std::move(answer), SettingsOutcome::failed(noDesktopSettingsSentence(place)));
  }
  // The first word is replaced by the path found for it, and only the remaining words are passed
  // as arguments.
  if (pieces_.run) pieces_.run(*program, std::vector<std::string>(command->begin() + 1, command->end()));
  answerSoon(std::move(answer), SettingsOutcome::done(""));
}

void LiveDeviceSettings::setDefaultDisk(const DiskChoice& disk, Answer answer) {
  // No value means the disk's place is unknown, and nothing is saved. An empty path is a valid
  // choice: it stores neither path nor name, whereas /mnt/data on a disk called Data stores both.
  const std::optional<std::string> path = chosenDiskPath(disk, pieces_.disks ? pieces_.disks() : LocalDisks::Listing{});
  if (!path)
    return answerSoon(std::move(answer), SettingsOutcome::failed("PELK DRIVE can\u2019t tell where " + disk.name +
                                                                 " is mounted. Nothing changed."));
  if (pieces_.defaults)
    models::saveDefaultDisk(path->empty() ? std::nullopt : path,
                            path->empty() ? std::nullopt : std::optional(disk.name),
                            pieces_.drives ? pieces_.drives() : std::vector<std::string>{}, *pieces_.defaults);
  answerSoon(std::move(answer), SettingsOutcome::done("Saved. Drives you set up from now on keep their files on " +
                                                      disk.name + ". Drives already set up don\u2019t move."));
}

void LiveDeviceSettings::setAutomaticLimit(int64_t gigabytes, Answer answer) {
  if (pieces_.cache) {
    pieces_.cache->setBudgetGB(double(gigabytes));
    QPointer<LiveDeviceSettings> self(this);
    // The figure handed back, not the one requested, goes on to the question.
    pieces_.cache->checkLimit([self](int64_t gb) {
      if (self) self->confirmAutomaticLimit(gb);
    });
  }
  answerSoon(std::move(answer),
             SettingsOutcome::started("Setting the limit to " + models::gigabytesText(double(gigabytes)) + "\u2026"));
}

void LiveDeviceSettings::confirmAutomaticLimit(int64_t gb) {
  if (!pieces_.safeguards || !pieces_.cache) return;
  // Without owedBytes the count is 0, which selects reconnectIdle; a single owed byte selects
  // reconnectWithBytesOwed.
  const uint64_t owed = pieces_.owedBytes ? pieces_.owedBytes() : 0;
  const std::string limit = models::gigabytesText(double(gb));
  const auto action = owed > 0 ? spine::Safeguard::Action::reconnectWithBytesOwed : spine::Safeguard::Action::reconnectIdle;
  spine::Safeguards::Question question;
  question.title = "Set the limit to " + limit;
  question.cost = spine::restartCostLine("To use the new " + limit + " limit,", owed, "");
  // The question's callbacks hold the cache model weakly and nothing of this object, so they can
  // run after either has gone.
  QPointer<CacheModel> cache(pieces_.cache);
  question.cancelled = [cache] {
    if (cache) cache->syncBudgetPicker();
  };
  question.go = [cache, action, gb](const spine::SafeguardAnswer& answer) {
    if (cache) cache->applyLimit(action, gb, answer);
  };
  pieces_.safeguards->askRestart(spine::Safeguard::Kind::Restart, action, std::move(question));
}

void LiveDeviceSettings::answerSoon(Answer answer, SettingsOutcome outcome) {
  QPointer<LiveDeviceSettings> self(this);
  account::postTo(this, [self, answer = std::move(answer), outcome = std::move(outcome)] {
    // An empty callback is skipped, so callers of answerSoon may pass none.
    if (self && answer) answer(outcome);
  });
}

}  // namespace pelk::app::views
