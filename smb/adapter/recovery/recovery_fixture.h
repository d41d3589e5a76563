// What the recovery tests share: a scratch root in a fresh temporary folder with one drive's
// scratch folder in it, the share's parts over it (a pool on the drive's cell, a daemon link no
// request goes to, open-file reports without a task, a board without a tick), the files an earlier
// run leaves (intents, copies, notes), and a process id whose process has ended.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/write/stage_files/intent_text.h"
#include "platform/files.h"
#include "smb/adapter/board/landings_reading.h"
#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/recovery/recover_landings.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing_recovery {

namespace stage_files = service::stage_files;

inline constexpr std::string_view kDrive = "0123456789abcdefghjkmnpqrs";
inline constexpr std::string_view kOtherDrive = "zyxwvtsrqpnmkjhgfedcba9876";

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline std::string read(const std::string& path) {
  auto text = platform::read_file(path);
  return text.ok() ? *text : std::string("<unreadable: ") + text.error().text + ">";
}

inline mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The names in a folder (none when it cannot be read).
inline std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    out.insert(it->path().filename().string());
  }
  return out;
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  auto fd = platform::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_TRUE(fd.ok()) << fd.error().text;
  ASSERT_TRUE(platform::write_all(fd->get(), bytes, path).ok());
}

// Sets the file's modification time to `seconds` after 2020-01-01.
inline void set_mtime(const std::string& path, int64_t seconds) {
  struct timespec times[2] = {{1'577'836'800 + seconds, 0}, {1'577'836'800 + seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The process id of a child that has exited and been reaped: no process answers to it.
inline pid_t ended_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// The modes the open-file reports hold per file.
inline std::map<uint64_t, uint8_t> open_modes(Opens& opens) {
  const std::vector<uint8_t> bytes = opens.body(true);
  wire::Body body(bytes);
  (void)body.u64();
  std::map<uint64_t, uint8_t> out;
  const uint32_t n = body.u32().value_or(0);
  for (uint32_t i = 0; i < n && body.left() > 0; ++i) {
    const uint64_t file = body.u64().value_or(0);
    out[file] = body.u8().value_or(0);
    (void)body.u64();
  }
  return out;
}

// A save handed over to land.
struct Handed {
  std::unique_ptr<Scratch> scratch;
  std::optional<OpenMark> mark;
};

// One scratch root with the drive's folder in it and the parts of a share over that folder.
struct Stage {
  explicit Stage(std::string_view drive = kDrive) {
    if (!drive.empty()) cell->set(std::string(drive));
  }

  pelk::testing::TempDir tmp{"recovery"};
  std::string root = tmp.path();
  // The drive's scratch folder: the last 8 characters of its id.
  std::string folder = make(tmp.join("jkmnpqrs"));
  std::string recovery = folder + "/recovery";
  std::shared_ptr<SetOnce<std::string>> cell = std::make_shared<SetOnce<std::string>>();
  std::shared_ptr<Board> board = Board::make(tmp.join("landings"), std::nullopt);
  SaveParts parts{std::make_shared<ScratchPool>(folder, cell),
                  Daemon::make({tmp.join("nowhere.sock"), "work", nullptr, board}),
                  Opens::make(tmp.join("nowhere.sock"), std::nullopt),
                  board,
                  {}};
  std::vector<Handed> handed;

  static std::string make(std::string path) {
    std::filesystem::create_directories(path);
    return path;
  }

  // recover_landings, keeping what it hands over.
  size_t recover() {
    return recover_landings(parts,
                            [this](const SaveParts&, std::unique_ptr<Scratch> s, std::optional<OpenMark> m) {
                              handed.push_back({std::move(s), std::move(m)});
                            });
  }

  // An intent for file `file` (base version file+100, parent 5) and its copy, stem `stem` in
  // `where` (the drive's folder when empty), with `extra` lines after line 6.
  std::string intent(std::string_view stem, uint64_t file, std::string_view name, std::string_view bytes = "bytes",
                     std::string_view extra = "", std::string_view drive = kDrive, std::string where = "") {
    if (where.empty()) where = folder;
    const std::string base = where + "/" + std::string(stem);
    write_file(base + ".land", stage_files::intent_head(drive, file, file + 100, 5, name) + std::string(extra));
    write_file(base + ".part", bytes);
    return base;
  }

  // The board's rows as the application reads them.
  std::vector<testing::Fields> rows() const {
    return testing::read_landings(board->path()).value_or(std::vector<testing::Fields>{{"<unreadable>"}});
  }
};

}  // namespace pelk::smb::adapter::testing_recovery

namespace pelk::smb::adapter::testing_recovery {

// The older format of an intent, which names no drive.
inline std::string format1_intent(uint64_t file, std::string_view name) {
  const std::string head = stage_files::intent_head(kDrive, file, file + 100, 5, name);
  return "pelk-landing 1\n" + head.substr(head.find("\nid ") + 1);
}

}  // namespace pelk::smb::adapter::testing_recovery
