/*
 * Turns a snapshot of the application's state into plain text and hands it to a shell script that
 * builds the archive. run first checks that the script is there, then writes the text to a file of
 * its own, passes that file's path to the script and removes the file once the script has ended.
 * The archive's path is whatever the script prints. A missing script, a failed write and a failed
 * script each come back as a Failure, whose description is ready to be shown.
 */
#include "app/models/diagnostics.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QUuid>

#include <cstdlib>

#include "platform/desktop/process_run.h"
#include "platform/files.h"

namespace pelk::app::models::Diagnostics {

std::string Snapshot::text() const {
  std::vector<std::string> lines;
  lines.push_back("# app");
  lines.push_back("status:  " + daemonStatus);
  lines.push_back("mount:   " + mount.value_or("not mounted") + " (" + mountStatus + ")");
  lines.push_back("legacy:  " + legacy.value_or("old path migrated or never existed"));
  lines.push_back("");
  lines.push_back("# OP_STATS (6)");
  lines.push_back(cache);
  lines.push_back("cache root: " + cacheRoot.value_or("unknown"));
  lines.push_back("");
  lines.push_back("# OP_TRANSFERS (19): " + std::to_string(transferRows.size()) + " file(s) moving");
  lines.push_back(transfers.empty() ? "nothing in flight" : transfers);
  // The heading above counts all the rows while only the first kListedTransfers are written out:
  // 26 rows give 25 lines and then "and 1 more, not listed".
  for (size_t i = 0; i < transferRows.size() && i < kListedTransfers; ++i) lines.push_back("  " + transferRows[i]);
  if (transferRows.size() > kListedTransfers) {
    lines.push_back("  and " + std::to_string(transferRows.size() - kListedTransfers) + " more, not listed");
  }
  lines.push_back("");
  lines.push_back("# OP_DRIVES (8) and OP_REACH (9)");
  for (const std::string& drive : drives) lines.push_back("  " + drive);
  if (drives.empty()) lines.push_back("the daemon named no drives");
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string Failure::description() const {
  switch (kind) {
    // The status can be 0 here, because a script that ends well but prints no path also counts as
    // failed.
    case Kind::failed: return message.empty() ? "the collector exited " + std::to_string(status) : message;
    case Kind::scriptMissing: return std::string("this build has no ") + kScriptName + " in its Resources";
    case Kind::notWritten: return message;
  }
  return message;
}

std::string scriptOf(const std::string& copyFolder) {
  return platform::join(platform::join(copyFolder, "Resources"), kScriptName);
}

std::string systemTemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty is treated like one that is not set.
  return tmp && *tmp ? tmp : "/tmp";
}

Result<std::string, Failure> run(const Snapshot& snapshot, bool redactPaths, const std::string& copyFolder,
                                 const std::string& temporaryFolder, const std::string& shell) {
  const std::string script = scriptOf(copyFolder);
  struct stat st {};
  // Checked before the snapshot is written, so a copy without the script leaves no file behind.
  // stat follows links, so a link to a regular file passes and a folder of that name does not.
  if (::stat(script.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Err(Failure{Failure::Kind::scriptMissing});

  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  // A new UUID for each run keeps two runs in one folder from overwriting or removing each other's
  // file.
  const std::string snapshotFile = platform::join(temporaryFolder, "pelkos-diagnostics-" + uuid + ".txt");
  if (auto written = platform::replace_file(snapshotFile, snapshot.text(), 0600); !written.ok()) {
    return Err(Failure{Failure::Kind::notWritten, 0, written.error().text});
  }

  std::vector<std::string> arguments{script, "--snapshot", snapshotFile};
  if (redactPaths) arguments.push_back("--redact-paths");
  const desktop::ProcessOutput ran = desktop::runProcessReadingBoth(shell, arguments);
  ::unlink(snapshotFile.c_str());  // a failure to remove it is left alone

  // Exit 0 without output is no success, since there would be no path to answer. The output is
  // passed on untrimmed, so a path without the script's final line feed depends on
  // runProcessReadingBoth.
  if (ran.status == 0 && !ran.out.empty()) return ran.out;
  return Err(Failure{Failure::Kind::failed, ran.status, ran.err});
}

}  // namespace pelk::app::models::Diagnostics
