// The values a swap of builds is made of and the sentences a person reads about it: the seven
// stages and their outcomes, the report line of each, the judgement that the preparation ran
// complete and in order, the summaries after a put-back or a take-over, the quiesce outcome of the
// daemon's saving holds, the updater's error codes and sentences, the status at the end of an
// update cycle, the take-over question's text, and the marker a handing-over build leaves in the
// defaults for the build that starts next.
//
// Thread-safety: plain values and pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/daemon/daemon_error.h"
#include "app/spine/daemon/wire_text.h"
#include "platform/desktop/defaults.h"
#include "platform/result.h"

namespace pelk::app::updates {

enum class SwapStage { quiesce, eject, stopAgents, confirmStopped, cancelInstaller, restartAgents, remount };

const char* stageName(SwapStage stage);
std::optional<SwapStage> stageNamed(std::string_view name);

inline constexpr std::array<SwapStage, 4> kPreparationOrder = {SwapStage::quiesce, SwapStage::eject,
                                                               SwapStage::stopAgents, SwapStage::confirmStopped};
inline constexpr std::array<SwapStage, 3> kFinishingStages = {SwapStage::cancelInstaller, SwapStage::restartAgents,
                                                              SwapStage::remount};

struct StageOutcome {
  enum class Kind { ok, failed, undetermined };
  Kind kind = Kind::ok;
  std::string detail;
  bool operator==(const StageOutcome&) const = default;

  static StageOutcome ok(std::string detail) { return {Kind::ok, std::move(detail)}; }
  static StageOutcome failed(std::string detail) { return {Kind::failed, std::move(detail)}; }
  static StageOutcome undetermined(std::string detail) { return {Kind::undetermined, std::move(detail)}; }
  bool isOk() const { return kind == Kind::ok; }
  // "ok", "FAILED" or "UNDETERMINED".
  const char* word() const;
};

struct StageReport {
  SwapStage stage = SwapStage::quiesce;
  StageOutcome outcome;
  int64_t milliseconds = 0;
  bool operator==(const StageReport&) const = default;

  // "<stage>: <word> after <ms> ms -- <detail>".
  std::string line() const;
};

struct SwapVerdict {
  enum class Kind { stageFailed, wiredWrong, ready };
  Kind kind = Kind::ready;
  SwapStage stage = SwapStage::quiesce;  // stageFailed
  std::string text;                      // stageFailed: the detail; wiredWrong: what ran
  bool operator==(const SwapVerdict&) const = default;

  static SwapVerdict judge(const std::vector<StageReport>& reports);
  std::string logLine() const;
};

struct SwapAttempt {
  enum class Phase { preparing, idle, handedOver, restoring };
  Phase phase = Phase::idle;
  bool gaveUpWhilePreparing = false;  // the flag of `preparing`: put back instead of handing over
  bool answeredEarly = false;
  bool operator==(const SwapAttempt&) const = default;
};

struct UpdateCheck {
  enum class Choice { install, dismiss, skip };
  std::optional<std::string> foundVersion;
  std::optional<Choice> choice;
  bool operator==(const UpdateCheck&) const = default;
};

// An updater error: its domain, code and sentence, with the error it came from, if any.
inline constexpr const char* kUpdaterDomain = "pelkDrive.updater";
struct UpdateError {
  std::string domain = kUpdaterDomain;
  int code = 0;
  std::string description;
  std::shared_ptr<const UpdateError> underlying;
};

inline constexpr int kNothingNewer = 1001;
inline constexpr int kBadSignature = 3001;
inline constexpr int kFailedValidation = 3002;
inline constexpr int kNotNewer = 4006;
// Anything else: the feed unreachable or unreadable, a fetch or an exchange that failed.
inline constexpr int kUpdaterFailed = 2001;

// The first of the error and up to seven it came from that is ours with code 3001, 3002 or 4006;
// the error given otherwise.
const UpdateError& mostRelevantUpdateError(const UpdateError& error);
std::string updateErrorSentence(int code, const std::string& description);
bool updateWaitingAfterError(int code, bool current);
// The status at the end of a cycle.
std::string checkSummary(const UpdateCheck& check, const UpdateError* error, const std::string& installedVersion);
// "Version <v> is available." while no swap is under way and the status may be replaced.
std::optional<std::string> availableLine(const std::string& version, const SwapAttempt& attempt, bool preparing,
                                         bool stageLinesShown, bool statusChecking);

std::string swapOutcomeSentence(const SwapVerdict& verdict, const std::vector<StageReport>& finishing);
std::string swapSummary(const std::string& headline, const std::vector<StageReport>& reports,
                        const std::vector<SwapStage>& expected, const std::vector<std::string>& names);
std::string comingBackLine(const std::vector<std::string>& names);

// The quiesce stage's outcome and its optional log line from the saving-holds request.
StageOutcome quiesceOutcome(const Result<Bytes, DaemonError>& reply);
std::optional<std::string> quiesceLogDetail(const Result<Bytes, DaemonError>& reply);

namespace Takeover {
// Whether the take-over question was put in this run; it is put at most once a run.
struct Trigger {
  bool offered = false;
};
// The question's body with the bytes saved here and not uploaded yet (counted up to the largest
// signed 64-bit amount, as the byte-count text reads them).
std::string explanation(uint64_t bytesOwed);
}  // namespace Takeover

inline constexpr const char* kSwapMarkerKey = "pelkos.swapInFlightFrom";
inline constexpr const char* kLastLaunchedBuildKey = "pelkos.lastLaunchedBuild";

// The record of a swap in flight. In the defaults it is one flat dictionary (the defaults hold no
// nested ones): "from", "fromBuild", "to", "logMark", "previous" (true only when set), and one
// "ejected/<drive id>" entry per ejected drive with its share, plus "ejected" true when the map
// was recorded, so an empty map stays apart from none.
struct SwapMarker {
  std::string from;
  std::optional<std::string> fromBuild;
  std::optional<std::string> to;
  std::optional<std::map<std::string, std::string>> ejected;
  bool previous = false;
  std::optional<int64_t> logMark;
  bool operator==(const SwapMarker&) const = default;

  desktop::DefaultDictionary stored() const;
  // A plain text is a marker with only `from`; a dictionary needs a text "from"; anything else none.
  static std::optional<SwapMarker> fromStored(const desktop::DefaultValue& value);
};

// The names of drives the daemon refused because a newer build changed their index, in the order
// of their first refusal line, without repeats.
std::vector<std::string> newerIndexDrives(std::string_view log);
std::string newerIndexMessage(const std::string& leadIn, const std::vector<std::string>& names);

}  // namespace pelk::app::updates
