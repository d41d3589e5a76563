/*
 * Makes the folder that set-aside files go into and writes the text that explains them.
 * quarantine_dir has to come first, because report creates only the file and needs the folder in
 * s.path to exist. The counts and index_kept should be final by then, as the text states them as
 * facts.
 */
#include "daemon/core/durability/rebuild/quarantine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"

namespace pelk::rebuild {
namespace {

IoResult<void> make_folder(const std::string& path) {
  // EEXIST counts as success, so a second call within the same second gets the same folder back.
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return {};
  return Err(IoError::last("make " + path));
}

}  // namespace

IoResult<std::string> quarantine_dir(const std::string& root, int64_t now_secs) {
  const std::string top = root + "/" + kQuarantine;
  // mkdir makes one level at a time, so the parent has to come first.
  PELK_TRY(make_folder(top));
  const std::string folder = top + "/" + std::to_string(now_secs < 0 ? 0 : now_secs);
  PELK_TRY(make_folder(folder));
  return folder;
}

std::string report_text(const SetAside& s) {
  std::string index_sentence = s.index_kept ? "The index that would not open is here too."
                                            : "The index that would not open is NOT here (there was none).";
  return "This drive's index was missing or unreadable, so its namespace was rebuilt from the backend (t:rel04).\n"
         "\n" +
         std::to_string(s.block_files) + " block file(s), " + std::to_string(s.bytes) +
         " bytes, are content this Mac wrote that no rebuilt file claims: they were written\n"
         "after the rebuild source was taken, or their file's manifest never reached the backend. A block file is\n"
         "named for the hash of its contents (sealed under the drive key) and nothing else, so the path each one\n"
         "belonged to cannot be recovered from here. They were moved rather than deleted so that a person can\n"
         "still decide; putting them back into `blocks/` makes them readable again.\n"
         "\n" +
         index_sentence +
         "\n"
         "\n"
         "Nothing reads this directory. Deleting it loses these bytes for good.\n";
}

IoResult<void> report(const SetAside& s) {
  const std::string path = s.path + "/" + kReportName;
  // O_TRUNC matters when a shorter text replaces a longer one: the old tail would otherwise stay.
  auto fd = platform::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!fd) return fd.failure();
  return platform::write_all(fd->get(), report_text(s), path);
}

}  // namespace pelk::rebuild
