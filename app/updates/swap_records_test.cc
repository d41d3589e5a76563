/*
 * Pins the exact texts and decisions that the swap's record functions produce, from one stage's
 * report line up to the sentence a person reads after a take-over. Most tests walk a table of
 * named cases, with SCOPED_TRACE putting the case's name in a failure, and compare whole strings,
 * so rewording a message means changing its case here. The inputs are built in memory by small
 * helpers: no daemon, drive or service manager is involved. The tests share no mutable state and
 * can run in any order.
 */
#include "app/updates/swap_records.h"

#include <gtest/gtest.h>

namespace pelk::app::updates {
namespace {

using S = SwapStage;
// The time is fixed at 0 because the tests that use these two helpers look at the stage and its
// outcome, not at how long it took.
StageReport ok(S s) { return {s, StageOutcome::ok("fine"), 0}; }
StageReport failed(S s, std::string why) { return {s, StageOutcome::failed(std::move(why)), 0}; }

// The three outcome kinds print as "ok", "FAILED" and "UNDETERMINED". The time is printed in whole
// milliseconds as given, so 10012 stays "10012 ms" and is not rounded to seconds.
TEST(SwapRecordsTest, AReportLineNamesStageWordTimeAndDetail) {
  EXPECT_EQ((StageReport{S::confirmStopped, StageOutcome::undetermined("after 10 s: x"), 10012}).line(),
            "confirmStopped: UNDETERMINED after 10012 ms -- after 10 s: x");
  EXPECT_EQ((StageReport{S::quiesce, StageOutcome::ok("nothing staged"), 3}).line(), "quiesce: ok after 3 ms -- nothing staged");
  EXPECT_EQ((StageReport{S::eject, StageOutcome::failed("Team is still mounted: busy"), 0}).line(),
            "eject: FAILED after 0 ms -- Team is still mounted: busy");
  EXPECT_EQ(stageNamed("restartAgents"), S::restartAgents);
  // The lookup is case-sensitive: the stage is spelled "remount", so a capital letter finds
  // nothing.
  EXPECT_EQ(stageNamed("Remount"), std::nullopt);
}

// A run that ends at a failed stage is judged by that failure: quiesce ok followed by eject failed
// gives stageFailed, although two stages are missing. The same kind of short list with every
// report ok is wiredWrong, because nothing explains why it stopped. Four ok reports in another
// order are wiredWrong too.
TEST(SwapRecordsTest, TheJudgeWantsTheFourPreparationStagesInOrderAllOk) {
  const struct {
    const char* name;
    std::vector<StageReport> reports;
    // An empty initializer is the verdict that allows the swap. The wiredWrong cases carry quiesce
    // as their stage even when quiesce itself went well, so for that kind the detail holds the
    // information, not the stage.
    SwapVerdict verdict;
    std::string line;
  } cases[] = {
      {"all four in order", {ok(S::quiesce), ok(S::eject), ok(S::stopAgents), ok(S::confirmStopped)}, {},
       "ready to swap"},
      {"stopped after eject failed", {ok(S::quiesce), failed(S::eject, "Team is still mounted: busy")},
       {SwapVerdict::Kind::stageFailed, S::eject, "Team is still mounted: busy"},
       "not swapping: eject said Team is still mounted: busy"},
      {"swapped order", {ok(S::quiesce), ok(S::stopAgents), ok(S::eject), ok(S::confirmStopped)},
       {SwapVerdict::Kind::wiredWrong, S::quiesce,
        "expected quiesce -> eject -> stopAgents -> confirmStopped, got quiesce -> stopAgents -> eject -> "
        "confirmStopped"},
       "not swapping: the stages are wired wrong (expected quiesce -> eject -> stopAgents -> confirmStopped, got "
       "quiesce -> stopAgents -> eject -> confirmStopped)"},
      {"nothing ran", {},
       {SwapVerdict::Kind::wiredWrong, S::quiesce, "expected quiesce -> eject -> stopAgents -> confirmStopped, got nothing"},
       "not swapping: the stages are wired wrong (expected quiesce -> eject -> stopAgents -> confirmStopped, got "
       "nothing)"},
      {"three of four", {ok(S::quiesce), ok(S::eject), ok(S::stopAgents)},
       {SwapVerdict::Kind::wiredWrong, S::quiesce,
        "expected quiesce -> eject -> stopAgents -> confirmStopped, got quiesce -> eject -> stopAgents"},
       "not swapping: the stages are wired wrong (expected quiesce -> eject -> stopAgents -> confirmStopped, got "
       "quiesce -> eject -> stopAgents)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto verdict = SwapVerdict::judge(c.reports);
    // Verdict and log line are checked apart: the verdict keeps the bare detail, and logLine()
    // adds the words around it, such as "eject said".
    EXPECT_EQ(verdict, c.verdict);
    EXPECT_EQ(verdict.logLine(), c.line);
  }
}

TEST(SwapRecordsTest, SummariesSayWhatCameBack) {
  // The full list of stages that should have run. swapSummary needs it beside the reports to
  // notice a stage with no report, as when remount is absent and reads "remount did not run".
  const std::vector<S> finishing(kFinishingStages.begin(), kFinishingStages.end());
  // Expected when cancelInstaller failed. It replaces the whole summary: the "H." headline, the
  // remount failure "y" and the owed drive Team are all left out.
  const std::string stuck =
      "An update is still waiting to install, so the drives stay ejected until it is removed. See the lines below, "
      "then relaunch pelkDrive.";
  const struct {
    const char* name;
    std::vector<StageReport> reports;
    // Drives still to come back. They are listed in the order given, so Team stays ahead of
    // Archive, and their number picks the wording: one "comes back on its own", two "come back on
    // their own".
    std::vector<std::string> names;
    std::string sentence;
  } cases[] = {
      {"all back", {ok(S::cancelInstaller), ok(S::restartAgents), ok(S::remount)}, {},
       "H. Your drives are back as they were, and your files weren't touched."},
      {"one owed", {ok(S::cancelInstaller), ok(S::restartAgents), ok(S::remount)}, {"Team"},
       "H. Your files weren't touched. Team comes back on its own as soon as it's ready."},
      {"two owed", {ok(S::cancelInstaller), ok(S::restartAgents), ok(S::remount)}, {"Team", "Archive"},
       "H. Your files weren't touched. Team, Archive come back on their own as soon as they're ready."},
      {"a failure and one that never ran", {ok(S::cancelInstaller), failed(S::restartAgents, "systemd says no")}, {},
       "H. Your files weren't touched, but not everything came back: restartAgents said systemd says no; remount did "
       "not run. Relaunch pelkDrive, or see the lines below."},
      {"a failure with an owed drive", {ok(S::cancelInstaller), ok(S::restartAgents), failed(S::remount, "x: mount exited 13 (no)")},
       {"Team"},
       "H. Your files weren't touched, but not everything came back: remount said x: mount exited 13 (no). Team comes "
       "back on its own as soon as it's ready. Relaunch pelkDrive, or see the lines below."},
      {"the installer still waits, whatever else failed", {failed(S::cancelInstaller, "x"), failed(S::remount, "y")},
       {"Team"}, stuck},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With a failure, the owed drives are named after the list of failures and before the advice
    // to relaunch, so both pieces of news reach the person.
    EXPECT_EQ(swapSummary("H.", c.reports, finishing, c.names), c.sentence);
  }
}

// The verdict picks the opening and the finishing reports pick the rest. A ready verdict with
// failures lists the bare details ("a; b") without stage names, while a refused swap goes through
// the fuller wording that names each stage. A failure of cancelInstaller has a sentence of its own
// that does not show its detail.
TEST(SwapRecordsTest, TheTakeOverOutcomeFollowsTheVerdict) {
  const std::vector<StageReport> allOk = {ok(S::cancelInstaller), ok(S::restartAgents), ok(S::remount)};
  const struct {
    const char* name;
    SwapVerdict verdict;
    // Reports of the finishing stages. In the wired wrong case only cancelInstaller is present, so
    // the sentence must say that restartAgents and remount did not run.
    std::vector<StageReport> finishing;
    std::string sentence;
  } cases[] = {
      {"ready, all back", {}, allOk, "Your drives now run from this copy of PELK DRIVE."},
      {"ready, two did not",
       {},
       {ok(S::cancelInstaller), failed(S::restartAgents, "a"), failed(S::remount, "b")},
       "PELK DRIVE switched to this copy, but not everything came back: a; b. Quit PELK DRIVE and open it again."},
      {"the gate failed", {SwapVerdict::Kind::stageFailed, S::cancelInstaller, "x"}, {},
       "An update is waiting to finish. Quit PELK DRIVE and open it again, then try again."},
      {"quiesce failed", {SwapVerdict::Kind::stageFailed, S::quiesce, "1 save still in flight; try again in a moment"},
       allOk,
       "PELK DRIVE didn't switch copies: 1 save still in flight; try again in a moment. Your drives are back as they "
       "were, and your files weren't touched."},
      {"wired wrong", {SwapVerdict::Kind::wiredWrong, S::quiesce, "expected a, got b"}, {ok(S::cancelInstaller)},
       "PELK DRIVE didn't switch copies (expected a, got b). Your files weren't touched, but not everything came "
       "back: restartAgents did not run; remount did not run. Relaunch pelkDrive, or see the lines below."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(swapOutcomeSentence(c.verdict, c.finishing), c.sentence);
  }
}

// Builds a reply of `total` bytes: a big-endian count in the first four, zeros after. The size is
// independent of the count so that the two can disagree.
Bytes countThenPairs(uint32_t n, size_t total) {
  Bytes b(total, 0);
  // Shifts of 24, 16, 8 and 0 put the high byte first, so n = 1 gives 0, 0, 0, 1. The second bound
  // keeps a reply shorter than four bytes, such as the 3-byte case, from being written past its
  // end.
  for (int i = 0; i < 4 && i < static_cast<int>(total); ++i) b[i] = static_cast<uint8_t>(n >> (24 - 8 * i));
  return b;
}

// A reply is accepted when its size fits its count at 16 bytes an entry: 4 + 0 = 4, 4 + 16 = 20, 4
// + 32 = 36. With a count of 1, 19 bytes is one short and leaves the outcome undetermined rather
// than guessed from the count.
TEST(SwapRecordsTest, TheQuiesceOutcomeReadsTheSavingHolds) {
  const std::string unsure =
      "PELK DRIVE couldn't confirm that nothing is still saving, so nothing was changed. Try again in a moment";
  const struct {
    const char* name;
    Result<Bytes, DaemonError> reply;
    StageOutcome outcome;
    // The technical reason goes to the log only, and only when the outcome is undetermined. All
    // four such cases show the person the same sentence, so the log line is what tells a refusal
    // from a lost connection or a malformed reply.
    std::optional<std::string> log;
  } cases[] = {
      {"4 bytes, none", countThenPairs(0, 4), StageOutcome::ok("nothing staged and no commit in flight"), std::nullopt},
      {"20 bytes, one", countThenPairs(1, 20), StageOutcome::failed("1 save still in flight; try again in a moment"),
       std::nullopt},
      {"36 bytes, two", countThenPairs(2, 36), StageOutcome::failed("2 saves still in flight; try again in a moment"),
       std::nullopt},
      {"19 bytes", countThenPairs(1, 19), StageOutcome::undetermined(unsure),
       "quiesce: OP_SAVING reply did not parse (19 bytes)"},
      {"3 bytes", countThenPairs(0, 3), StageOutcome::undetermined(unsure),
       "quiesce: OP_SAVING reply did not parse (3 bytes)"},
      {"refused", Err(DaemonError{DaemonError::daemonError, "no drive"}), StageOutcome::undetermined(unsure),
       "quiesce: OP_SAVING refused: no drive"},
      {"not connected", Err(DaemonError{DaemonError::notConnected}), StageOutcome::undetermined(unsure),
       "quiesce: OP_SAVING failed: notConnected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quiesceOutcome(c.reply), c.outcome);
    EXPECT_EQ(quiesceLogDetail(c.reply), c.log);
  }
}

// Builds the chain from the bottom up, each new error holding the previous one as its cause, and
// returns the outermost. With depth 8 the loop adds seven errors, from "level 7" next to the
// bottom out to "level 1"; with depth 1 it adds none.
std::shared_ptr<const UpdateError> chainOf(int depth, int codeAtBottom) {
  // depth errors of a code that does not matter, the last (deepest) one carrying codeAtBottom.
  std::shared_ptr<const UpdateError> at = std::make_shared<UpdateError>(UpdateError{kUpdaterDomain, codeAtBottom, "deep", nullptr});
  for (int i = 1; i < depth; ++i) {
    at = std::make_shared<UpdateError>(UpdateError{kUpdaterDomain, 2001, "level " + std::to_string(depth - i), at});
  }
  return at;
}

TEST(SwapRecordsTest, TheRelevantErrorIsFoundWithinEightLevels) {
  // The wanted code sits on the eighth error, counting the outermost as the first, which is the
  // last place the search reaches.
  EXPECT_EQ(mostRelevantUpdateError(*chainOf(8, kNotNewer)).code, kNotNewer);
  const auto nine = chainOf(9, kNotNewer);
  // At depth nine the code is out of reach and the outermost error is the answer. Comparing
  // addresses proves that the very object passed in comes back and not a copy, so the result is
  // valid only as long as the argument.
  EXPECT_EQ(&mostRelevantUpdateError(*nine), nine.get());
  // Another domain's error of the same code is not ours.
  UpdateError foreign{"elsewhere", kBadSignature, "x", nullptr};
  EXPECT_EQ(&mostRelevantUpdateError(foreign), &foreign);
}

// Code 3002 has two sentences, chosen by the description: one that speaks of the code signature
// reads as a signature problem, and any other, like the device entry, as failed validation. Code
// 2001 falls through to the general form, which repeats the description.
TEST(SwapRecordsTest, TheFourCodesAndTheRestReadAsSentences) {
  const struct {
    int code;
    std::string description;
    std::string sentence;
    bool waitingAfter;  // with the flag set before
  } cases[] = {
      {1001, "", "up to date", false},
      {3001, "", "update refused: invalid signature (E3001)", false},
      {3002, "the downloaded build does not check out: it is not code signed",
       "update refused: its signature is missing or not valid (E3002)", false},
      {3002, "the downloaded build does not check out: its signature does not check out (bin/pelkDrive)",
       "update refused: its signature is missing or not valid (E3002)", false},
      {3002, "the archive entry bin/null is a device, FIFO or socket", "update refused: failed validation (E3002)",
       false},
      {4006, "", "update refused: not newer than the installed version (E4006)", false},
      {2001, "the update feed could not be read", "update check failed: the update feed could not be read (E2001)",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(updateErrorSentence(c.code, c.description), c.sentence);
    EXPECT_EQ(updateWaitingAfterError(c.code, true), c.waitingAfter);
    // An error can clear the waiting flag but not raise it: for each code here, a flag that was
    // unset stays unset.
    EXPECT_FALSE(updateWaitingAfterError(c.code, false));
  }
}

TEST(SwapRecordsTest, TheCycleStatusAndTheFoundLine) {
  UpdateError none{kUpdaterDomain, kNothingNewer, "", nullptr};
  // The outer 2001 wraps a 3001, and the summary must report the inner one, so checkSummary looks
  // down the chain instead of taking the error it is handed.
  UpdateError bad{kUpdaterDomain, 2001, "outer", std::make_shared<UpdateError>(UpdateError{kUpdaterDomain, 3001, "", nullptr})};
  EXPECT_EQ(checkSummary({}, &none, "1.4"), "Up to date (1.4)");
  EXPECT_EQ(checkSummary({}, &bad, "1.4"), "update refused: invalid signature (E3001)");
  // Neither a found version nor an error means that the check ended without a result, which is
  // told as a cancellation.
  EXPECT_EQ(checkSummary({}, nullptr, "1.4"), "The update check was cancelled.");
  EXPECT_EQ(checkSummary({"1.5", UpdateCheck::Choice::skip}, nullptr, "1.4"), "Skipped version 1.5.");
  EXPECT_EQ(checkSummary({"1.5", std::nullopt}, nullptr, "1.4"), "Version 1.5 is available. Press Update to install it.");

  const SwapAttempt idle;
  EXPECT_EQ(availableLine("1.5", idle, false, false, false), "Version 1.5 is available.");
  EXPECT_EQ(availableLine("1.5", idle, false, true, true), "Version 1.5 is available.");
  // The second flag alone silences the line, but the case above shows that setting the third as
  // well brings it back. The first flag silences it with the other two unset.
  EXPECT_EQ(availableLine("1.5", idle, false, true, false), std::nullopt);
  EXPECT_EQ(availableLine("1.5", idle, true, false, false), std::nullopt);
  // The phase alone does not decide: an attempt that is idle but has its last member set still
  // suppresses the line.
  EXPECT_EQ(availableLine("1.5", {SwapAttempt::Phase::idle, false, true}, false, false, false), std::nullopt);
  EXPECT_EQ(availableLine("1.5", {SwapAttempt::Phase::restoring}, false, false, false), std::nullopt);
}

TEST(SwapRecordsTest, TheTakeOverTextWithAndWithoutBytesOwed) {
  const std::string base =
      "PELK DRIVE ejects your drives, connects them to this copy, and mounts them again. If a file is open or still "
      "saving, it stops and changes nothing.";
  // With nothing owed, the upload sentence is left out altogether instead of reading as zero
  // bytes.
  EXPECT_EQ(Takeover::explanation(0), base);
  // Sizes are in decimal units: 1,500,000,000 / 1,000,000,000 reads as 1.5 GB.
  EXPECT_EQ(Takeover::explanation(1'500'000'000),
            base + " 1.5 GB saved on this device hasn't uploaded yet. It stays on this device and uploads once your "
                   "drives are back.");
  // An amount past the largest signed one reads as that.
  EXPECT_EQ(Takeover::explanation(UINT64_MAX), Takeover::explanation(INT64_MAX));
}

// `from` is the one entry a stored dictionary must have, and it must be text: without it, or with
// a number there, no marker is read. Other entries of the wrong type are dropped and the rest is
// kept. A plain text counts as a marker holding only `from`.
TEST(SwapRecordsTest, MarkerFormsReadBackOrNot) {
  SwapMarker full{"1.4", "1", "1.5", std::map<std::string, std::string>{{"d1", "Team"}, {"d2", "Archive"}}, false, 812};
  const struct {
    const char* name;
    desktop::DefaultValue stored;
    // An empty map of ejected drives and no map at all are different values, and the difference
    // has to survive storing and reading.
    std::optional<SwapMarker> marker;
  } cases[] = {
      {"written and read", full.stored(), full},
      {"an empty ejected map stays one", SwapMarker{"1.4", "1", "1.5", std::map<std::string, std::string>{}}.stored(),
       SwapMarker{"1.4", "1", "1.5", std::map<std::string, std::string>{}}},
      {"previous", SwapMarker{"1.5", "2", std::nullopt, std::nullopt, true}.stored(),
       SwapMarker{"1.5", "2", std::nullopt, std::nullopt, true}},
      {"a plain text", std::string("1.3"), SwapMarker{"1.3"}},
      {"a number for from", desktop::DefaultDictionary{{"from", int64_t{3}}}, std::nullopt},
      {"no from", desktop::DefaultDictionary{{"to", std::string("1.5")}}, std::nullopt},
      {"wrong types dropped",
       desktop::DefaultDictionary{{"from", std::string("1.4")}, {"to", int64_t{5}}, {"logMark", std::string("x")},
                                  {"previous", std::string("yes")}},
       SwapMarker{"1.4"}},
      {"a number", int64_t{4}, std::nullopt},
      {"a list", desktop::DefaultList{std::string("1.4")}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SwapMarker::fromStored(c.stored), c.marker);
  }
  const auto stored = SwapMarker{"1.4"}.stored();
  // Entries that are not set are not written, so a marker with only `from` stores a single key.
  EXPECT_EQ(stored.size(), 1u);
}

// A drive counts when its name is followed by a colon and NOT SERVED with the newer-version
// reason. The daemon prefix is optional, as for Photos, and spaces around the name are trimmed, so
// the second Archive line is a duplicate and the name appears once. Music has no colon after its
// name and is skipped, as are the blank line and the served drive.
TEST(SwapRecordsTest, RefusedDrivesAreReadFromTheDaemonLog) {
  const std::string log =
      "pelkos-daemon: Archive: NOT SERVED [index] written by a newer PELK Drive (format 9)\n"
      "\n"
      "pelkos-daemon: Team: served\n"
      "pelkos-daemon:  Archive : NOT SERVED [index] written by a newer PELK Drive\n"
      "Photos: NOT SERVED [index] written by a newer PELK Drive\n"
      "pelkos-daemon: Music NOT SERVED written by a newer PELK Drive\n";
  EXPECT_EQ(newerIndexDrives(log), (std::vector<std::string>{"Archive", "Photos"}));
  EXPECT_EQ(newerIndexMessage("Back on 1.4", {"Archive"}),
            "Back on 1.4, but this version can't read Archive: a newer version changed its index, so this one left it "
            "untouched and unmounted. Your files weren't touched. To use it, install the newer version again with "
            "Update.");
  // Two drives change every pronoun in the message ("their index", "left them", "use them"), so
  // the singular and plural forms are pinned separately.
  EXPECT_EQ(newerIndexMessage("L", {"Archive", "Photos"}),
            "L, but this version can't read Archive, Photos: a newer version changed their index, so this one left "
            "them untouched and unmounted. Your files weren't touched. To use them, install the newer version again "
            "with Update.");
}

}  // namespace
}  // namespace pelk::app::updates
