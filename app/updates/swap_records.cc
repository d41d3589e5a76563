/*
 * Turns stage reports, updater errors and daemon replies into verdicts and sentences, and converts
 * the swap marker to and from its stored dictionary. Reports of the preparation are judged into a
 * verdict, which then selects the sentence built from the finishing reports. The functions keep no
 * state between calls, so the results depend only on the arguments. Several of them match on exact
 * text, such as stage names, signature phrases and daemon log lines, so rewording those strings
 * changes behaviour as well as wording.
 */
#include "app/updates/swap_records.h"

#include <algorithm>

#include "app/spine/daemon/file_records.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/spine/relocation/copy_manifest.h"

namespace pelk::app::updates {
namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view by) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += by;
    out += parts[i];
  }
  return out;
}

// Indexed by the numeric value of SwapStage, so the order must follow the enum; a stage added
// there without a name here would read past the end.
constexpr const char* kStageNames[] = {"quiesce",         "eject",         "stopAgents", "confirmStopped",
                                       "cancelInstaller", "restartAgents", "remount"};
constexpr const char* kEjectedPrefix = "ejected/";

}  // namespace

const char* stageName(SwapStage stage) { return kStageNames[static_cast<int>(stage)]; }

// The match is exact and case-sensitive; an unknown name gives none rather than a default stage.
std::optional<SwapStage> stageNamed(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kStageNames)); ++i) {
    if (name == kStageNames[i]) return static_cast<SwapStage>(i);
  }
  return std::nullopt;
}

const char* StageOutcome::word() const {
  switch (kind) {
    case Kind::ok: return "ok";
    case Kind::failed: return "FAILED";
    case Kind::undetermined: return "UNDETERMINED";
  }
  return "ok";
}

std::string StageReport::line() const {
  return std::string(stageName(stage)) + ": " + outcome.word() + " after " + std::to_string(milliseconds) +
         " ms -- " + outcome.detail;
}

// A failure takes precedence over wrong wiring. If quiesce is ok and eject fails, the two reports
// give stageFailed for eject, although the later stages are missing too. An empty list has no
// failure to find and ends as wiredWrong.
SwapVerdict SwapVerdict::judge(const std::vector<StageReport>& reports) {
  for (const auto& r : reports) {
    if (!r.outcome.isOk()) return {Kind::stageFailed, r.stage, r.outcome.detail};
  }
  // The size is compared first because std::equal with one end iterator would run past the four
  // expected stages on a longer list.
  const bool inOrder = reports.size() == kPreparationOrder.size() &&
                       std::equal(reports.begin(), reports.end(), kPreparationOrder.begin(),
                                  [](const StageReport& r, SwapStage s) { return r.stage == s; });
  if (inOrder) return {};
  std::vector<std::string> expected, got;
  for (auto s : kPreparationOrder) expected.emplace_back(stageName(s));
  for (const auto& r : reports) got.emplace_back(stageName(r.stage));
  // Here quiesce only fills the field with its default; for wiredWrong the text carries the
  // information.
  return {Kind::wiredWrong, SwapStage::quiesce,
          "expected " + joined(expected, " -> ") + ", got " + (got.empty() ? "nothing" : joined(got, " -> "))};
}

std::string SwapVerdict::logLine() const {
  switch (kind) {
    case Kind::stageFailed: return "not swapping: " + std::string(stageName(stage)) + " said " + text;
    case Kind::wiredWrong: return "not swapping: the stages are wired wrong (" + text + ")";
    case Kind::ready: break;
  }
  return "ready to swap";
}

// The result refers into the given error or its chain, so it must not outlive that error. The
// limit of eight counts the error itself and also ends the loop on a chain that links back to
// itself.
const UpdateError& mostRelevantUpdateError(const UpdateError& error) {
  const UpdateError* at = &error;
  for (int looked = 0; at && looked < 8; ++looked, at = at->underlying.get()) {
    // The domain is tested too, so an equal number from another domain is not taken for an updater
    // code.
    if (at->domain == kUpdaterDomain &&
        (at->code == kBadSignature || at->code == kFailedValidation || at->code == kNotNewer)) {
      return *at;
    }
  }
  return error;
}

std::string updateErrorSentence(int code, const std::string& description) {
  switch (code) {
    case kNothingNewer: return "up to date";
    case kBadSignature: return "update refused: invalid signature (E3001)";
    // One code covers two messages, and the description decides between them: a single matching
    // phrase is enough for the signature wording.
    case kFailedValidation:
      // Our builds are signed by their manifest: a missing or wrong manifest signature is told as
      // such, any other refusal of the download as a failed validation.
      for (const char* phrase : {spine::kNotSigned, spine::kNotSignedByUs, spine::kSignatureUnreadable,
                                 "its signature does not check out"}) {
        if (description.find(phrase) == std::string::npos) continue;
        return "update refused: its signature is missing or not valid (E3002)";
      }
      return "update refused: failed validation (E3002)";
    case kNotNewer: return "update refused: not newer than the installed version (E4006)";
    default: break;
  }
  // For example, code 2001 with the description "no reply" gives "update check failed: no reply
  // (E2001)".
  return "update check failed: " + description + " (E" + std::to_string(code) + ")";
}

// These four codes settle that nothing is waiting. Any other error leaves the earlier answer
// standing, so 2001 with current true stays true.
bool updateWaitingAfterError(int code, bool current) {
  if (code == kNothingNewer || code == kBadSignature || code == kFailedValidation || code == kNotNewer) return false;
  return current;
}

// An error outweighs a found version. Nothing-newer is recognised only on the outer error, before
// the chain is searched. Without an error, a missing version reads as cancelled, and any choice
// but skip, including none, says the version is available.
std::string checkSummary(const UpdateCheck& check, const UpdateError* error, const std::string& installedVersion) {
  if (error && error->code == kNothingNewer) return "Up to date (" + installedVersion + ")";
  if (error) {
    const auto& relevant = mostRelevantUpdateError(*error);
    return updateErrorSentence(relevant.code, relevant.description);
  }
  if (!check.foundVersion) return "The update check was cancelled.";
  if (check.choice == UpdateCheck::Choice::skip) return "Skipped version " + *check.foundVersion + ".";
  return "Version " + *check.foundVersion + " is available. Press Update to install it.";
}

std::optional<std::string> availableLine(const std::string& version, const SwapAttempt& attempt, bool preparing,
                                         bool stageLinesShown, bool statusChecking) {
  if (attempt.phase != SwapAttempt::Phase::idle || attempt.answeredEarly || preparing) return std::nullopt;
  // Stage lines on display are kept from being replaced, except while the status shows a check in
  // progress.
  if (stageLinesShown && !statusChecking) return std::nullopt;
  return "Version " + version + " is available.";
}

// Expects at least one name: an empty list would give a sentence without a subject, so swapSummary
// calls it only when there are names.
std::string comingBackLine(const std::vector<std::string>& names) {
  return joined(names, ", ") + (names.size() == 1 ? " comes back on its own as soon as it's ready."
                                                  : " come back on their own as soon as they're ready.");
}

// Problems are gathered from two sides: reports that are not ok, and expected stages without a
// report. The headline is followed by the reassuring ending only if both turn up nothing.
std::string swapSummary(const std::string& headline, const std::vector<StageReport>& reports,
                        const std::vector<SwapStage>& expected, const std::vector<std::string>& names) {
  for (const auto& r : reports) {
    // Returns before anything else is gathered, because the drives stay ejected in this case and
    // the other endings would mislead.
    if (r.stage == SwapStage::cancelInstaller && !r.outcome.isOk()) {
      return "An update is still waiting to install, so the drives stay ejected until it is removed. See the lines "
             "below, then relaunch pelkDrive.";
    }
  }
  std::vector<std::string> lines;
  for (const auto& r : reports) {
    if (!r.outcome.isOk()) lines.push_back(std::string(stageName(r.stage)) + " said " + r.outcome.detail);
  }
  for (auto s : expected) {
    const bool ran = std::any_of(reports.begin(), reports.end(), [s](const StageReport& r) { return r.stage == s; });
    // With only cancelInstaller reported out of the three finishing stages, this adds
    // "restartAgents did not run" and "remount did not run".
    if (!ran) lines.push_back(std::string(stageName(s)) + " did not run");
  }
  if (lines.empty() && names.empty()) return headline + " Your drives are back as they were, and your files weren't touched.";
  if (lines.empty()) return headline + " Your files weren't touched. " + comingBackLine(names);
  return headline + " Your files weren't touched, but not everything came back: " + joined(lines, "; ") + "." +
         (names.empty() ? "" : " " + comingBackLine(names)) + " Relaunch pelkDrive, or see the lines below.";
}

std::string swapOutcomeSentence(const SwapVerdict& verdict, const std::vector<StageReport>& finishing) {
  const std::vector<SwapStage> expected(kFinishingStages.begin(), kFinishingStages.end());
  switch (verdict.kind) {
    case SwapVerdict::Kind::ready: {
      std::vector<std::string> details;
      for (const auto& r : finishing) {
        if (!r.outcome.isOk()) details.push_back(r.outcome.detail);
      }
      if (details.empty()) return "Your drives now run from this copy of PELK DRIVE.";
      return "PELK DRIVE switched to this copy, but not everything came back: " + joined(details, "; ") +
             ". Quit PELK DRIVE and open it again.";
    }
    case SwapVerdict::Kind::stageFailed:
      // After a gate that is not ok the finishing list is empty, so swapSummary would list all
      // three finishing stages as not run; this shorter sentence avoids that.
      if (verdict.stage == SwapStage::cancelInstaller) {
        return "An update is waiting to finish. Quit PELK DRIVE and open it again, then try again.";
      }
      return swapSummary("PELK DRIVE didn't switch copies: " + verdict.text + ".", finishing, expected, {});
    case SwapVerdict::Kind::wiredWrong:
      return swapSummary("PELK DRIVE didn't switch copies (" + verdict.text + ").", finishing, expected, {});
  }
  return {};
}

// A failed request and a reply that does not decode both become undetermined. That is not ok
// either, so the preparation stops just as it does for saves in flight.
StageOutcome quiesceOutcome(const Result<Bytes, DaemonError>& reply) {
  std::optional<std::vector<Saving>> saving;
  if (reply.ok()) saving = decodeU64Pairs(*reply);
  if (!saving) {
    return StageOutcome::undetermined(
        "PELK DRIVE couldn't confirm that nothing is still saving, so nothing was changed. Try again in a moment");
  }
  if (saving->empty()) return StageOutcome::ok("nothing staged and no commit in flight");
  // Each decoded pair counts as one save: two pairs give "2 saves still in flight; try again in a
  // moment".
  const size_t n = saving->size();
  return StageOutcome::failed(std::to_string(n) + (n == 1 ? " save" : " saves") +
                              " still in flight; try again in a moment");
}

// Gives the log the cause behind an undetermined quiesceOutcome, which the person's sentence
// leaves out. A reply that decodes gives none, even when it lists saves in flight.
std::optional<std::string> quiesceLogDetail(const Result<Bytes, DaemonError>& reply) {
  if (!reply.ok()) {
    if (reply.error().kind == DaemonError::daemonError) return "quiesce: OP_SAVING refused: " + reply.error().text;
    return "quiesce: OP_SAVING failed: " + reply.error().description();
  }
  if (!decodeU64Pairs(*reply)) {
    return "quiesce: OP_SAVING reply did not parse (" + std::to_string(reply->size()) + " bytes)";
  }
  return std::nullopt;
}

std::string Takeover::explanation(uint64_t bytesOwed) {
  std::string text =
      "PELK DRIVE ejects your drives, connects them to this copy, and mounts them again. If a file is open or still "
      "saving, it stops and changes nothing.";
  if (bytesOwed == 0) return text;
  // Capped before the text is made, so a count above INT64_MAX is shown as that maximum.
  bytesOwed = std::min<uint64_t>(bytesOwed, static_cast<uint64_t>(INT64_MAX));
  return text + " " + byteCountText(bytesOwed) + " saved on this device hasn't uploaded yet. " +
         "It stays on this device and uploads once your drives are back.";
}

// An unset optional writes no key, which is how fromStored tells it apart from an empty text.
desktop::DefaultDictionary SwapMarker::stored() const {
  desktop::DefaultDictionary out;
  out["from"] = from;
  if (fromBuild) out["fromBuild"] = *fromBuild;
  if (to) out["to"] = *to;
  if (ejected) {
    // A map of d1 to Work is stored as "ejected" true and "ejected/d1" with the text Work.
    out["ejected"] = true;
    for (const auto& [id, share] : *ejected) out[kEjectedPrefix + id] = share;
  }
  if (logMark) out["logMark"] = *logMark;
  if (previous) out["previous"] = true;
  return out;
}

std::optional<SwapMarker> SwapMarker::fromStored(const desktop::DefaultValue& value) {
  // The values are positional and follow the member order of SwapMarker, so reordering its fields
  // breaks this line.
  if (const auto* text = std::get_if<std::string>(&value)) return SwapMarker{*text, {}, {}, {}, false, {}};
  const auto* dict = std::get_if<desktop::DefaultDictionary>(&value);
  if (!dict) return std::nullopt;
  // An entry of another type counts as missing. For "from" that rejects the whole marker; for the
  // optional texts it only leaves the field unset.
  const auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = dict->find(key);
    if (it == dict->end()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
  };
  auto from = text("from");
  if (!from) return std::nullopt;
  SwapMarker marker;
  marker.from = *from;
  marker.fromBuild = text("fromBuild");
  marker.to = text("to");
  if (auto it = dict->find("logMark"); it != dict->end()) {
    if (const auto* n = std::get_if<int64_t>(&it->second)) marker.logMark = *n;
  }
  if (auto it = dict->find("previous"); it != dict->end()) {
    if (const auto* b = std::get_if<bool>(&it->second)) marker.previous = *b;
  }
  // The flag governs the map: when it is absent, false or not a bool, the drive entries are
  // ignored and ejected stays none.
  if (auto it = dict->find("ejected"); it != dict->end() && std::get_if<bool>(&it->second) &&
                                       std::get<bool>(it->second)) {
    std::map<std::string, std::string> ejected;
    for (const auto& [key, v] : *dict) {
      const auto* share = std::get_if<std::string>(&v);
      // The size test skips a key that is the bare prefix, which would give an empty drive id. The
      // "ejected" flag itself lacks the slash and so never matches.
      if (share && key.starts_with(kEjectedPrefix) && key.size() > std::string_view(kEjectedPrefix).size()) {
        ejected[key.substr(std::string_view(kEjectedPrefix).size())] = *share;
      }
    }
    marker.ejected = std::move(ejected);
  }
  return marker;
}

// A line counts only if it holds both the newer-build phrase and the refusal mark, and the name is
// what precedes that mark. The text "pelkos-daemon: Work: NOT SERVED [", with the phrase later on
// the same line, gives Work.
std::vector<std::string> newerIndexDrives(std::string_view log) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    // A last line without a newline runs to the end of the log; the next start then lies past the
    // size and ends the loop.
    if (end == std::string_view::npos) end = log.size();
    std::string_view line = log.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line.find("written by a newer PELK Drive") == std::string_view::npos) continue;
    const size_t refused = line.find(": NOT SERVED [");
    if (refused == std::string_view::npos) continue;
    std::string_view name = line.substr(0, refused);
    // The tag is searched for anywhere in the name, so whatever a log puts in front of it is cut
    // off as well.
    if (const size_t prefix = name.find("pelkos-daemon:"); prefix != std::string_view::npos) {
      name = name.substr(prefix + std::string_view("pelkos-daemon:").size());
    }
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  }
  return names;
}

// Exactly one name selects the singular words; any other count, zero included, takes the plural.
// The lead-in gets no closing mark from the caller, since a comma follows it.
std::string newerIndexMessage(const std::string& leadIn, const std::vector<std::string>& names) {
  const bool one = names.size() == 1;
  const char* object = one ? "it" : "them";
  return leadIn + ", but this version can't read " + joined(names, ", ") + ": a newer version changed " +
         (one ? "its" : "their") + " index, so this one left " + object + " untouched and unmounted. " +
         "Your files weren't touched. To use " + object + ", install the newer version again with Update.";
}

}  // namespace pelk::app::updates
