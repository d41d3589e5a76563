/*
 * Answers questions about stage files from their names and metadata, and changes them in just two
 * ways: narrowing a mode and replacing a file's text whole. Callers list one half of each pair by
 * extension, derive the partner's path from it, and then check that partner before acting on it.
 */
#include "smb/adapter/recovery/stage_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "smb/adapter/scratch/private_files.h"

namespace pelk::smb::adapter {

std::optional<std::vector<std::string>> entries_with_extension(const std::string& folder, std::string_view extension) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  const std::string dotted = "." + std::string(extension);
  std::vector<std::string> out;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == dotted) out.push_back(it->path().string());
  }
  return out;
}

std::string with_extension(std::string_view path, std::string_view extension) {
  std::filesystem::path p{std::string(path)};
  p.replace_extension(std::string(extension));
  return p.string();
}

std::string stem_of(std::string_view path) { return std::filesystem::path(std::string(path)).stem().string(); }

bool is_gone(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link whose target is missing still counts as there.
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::optional<uint64_t> readable_size(const std::string& path) {
  auto fd = platform::open_nofollow(path, O_RDONLY);
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

void narrow_private(const std::string& path) {
  auto fd = platform::open_nofollow(path, O_RDONLY);
  if (fd) (void)::fchmod(fd->get(), 0600);
}

IoResult<void> replace_private(const std::string& path, std::string_view text) {
  // Beside the target, so the rename stays within one file system and swaps the file in one step.
  const std::string temporary = path + ".tmp";
  auto fail = [&](IoError e) -> IoResult<void> {
    (void)::unlink(temporary.c_str());
    return Err(std::move(e));
  };
  {
    auto opened = open_private(temporary, O_WRONLY | O_CREAT | O_TRUNC);
    if (!opened) return fail(std::move(opened).error());
    if (auto w = platform::write_all(opened->get(), text, temporary); !w) return fail(std::move(w).error());
    // Flushed before the rename; otherwise a crash could leave the final name on text that never
    // reached the disk.
    if (auto f = platform::full_flush(opened->get(), temporary); !f) return fail(std::move(f).error());
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(IoError::last("rename " + temporary + " to " + path));
  // Makes the rename itself durable. An error here comes after the swap, so the new text already
  // stands at `path`.
  return platform::flush_folder(platform::folder_of(path));
}

}  // namespace pelk::smb::adapter
