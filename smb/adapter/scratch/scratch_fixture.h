// What the scratch tests share: a share's scratch folder in a fresh temporary folder, with a
// drive cell filled with a well-formed drive id, and small helpers over the files it holds.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing_scratch {

inline constexpr std::string_view kDrive = "0123456789abcdefghjkmnpqrs";
inline constexpr std::string_view kOtherDrive = "zyxwvtsrqpnmkjhgfedcba9876";

inline std::shared_ptr<SetOnce<std::string>> drive_cell(std::string_view drive) {
  auto cell = std::make_shared<SetOnce<std::string>>();
  if (!drive.empty()) cell->set(std::string(drive));
  return cell;
}

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline std::string read(const std::string& path) {
  auto text = platform::read_file(path);
  return text.ok() ? *text : std::string("<unreadable: ") + text.error().text + ">";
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

inline std::string pid_text() { return std::to_string(::getpid()); }

// One share's scratch folder in a temporary folder of its own.
struct Share {
  pelk::testing::TempDir tmp{"scratch"};
  // The drive's scratch folder: the last 8 characters of its id, as start-up makes it.
  std::string folder = make_folder(tmp.join("jkmnpqrs"));
  std::string recovery = folder + "/recovery";
  ScratchPool pool{folder, drive_cell(kDrive)};

  static std::string make_folder(std::string path) {
    std::filesystem::create_directories(path);
    return path;
  }

  // A new copy holding bytes, for file `file` at base version `base` in folder 5.
  std::unique_ptr<Scratch> copy(std::string_view name = "report.txt", std::string_view bytes = "hello",
                                uint64_t file = 42, uint64_t base = 7) {
    auto made = pool.create(5, name);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().debug());
    if (!made.ok()) return nullptr;
    std::unique_ptr<Scratch> s = std::move(made).value();
    EXPECT_TRUE(platform::write_all(s->file().get(), bytes, s->path()).ok());
    s->file_id = file;
    s->base_version = base;
    return s;
  }
};

// A test with one share; tables make a Share per case.
class PoolTest : public ::testing::Test {
 protected:
  Share share;
  pelk::testing::TempDir& tmp = share.tmp;
  const std::string& folder = share.folder;
  const std::string& recovery = share.recovery;
  ScratchPool& pool = share.pool;

  static std::string make_folder(std::string path) { return Share::make_folder(std::move(path)); }
  std::unique_ptr<Scratch> copy(std::string_view name = "report.txt", std::string_view bytes = "hello",
                                uint64_t file = 42, uint64_t base = 7) {
    return share.copy(name, bytes, file, base);
  }
};

}  // namespace pelk::smb::adapter::testing_scratch
