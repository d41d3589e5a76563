// What the volume icon's tests share: a temporary home whose group container holds the icons
// folder, files written there, and IconFiles that count every look and read on their way to the
// real file system.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/icon/volume_icon.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing_icon {

// Every call that reached the file system through counted().
struct FileCalls {
  std::mutex mu;
  std::vector<std::string> looked;
  std::vector<std::pair<std::string, uint64_t>> read;  // path, most asked for

  size_t looks() {
    std::lock_guard<std::mutex> lock(mu);
    return looked.size();
  }
  size_t reads() {
    std::lock_guard<std::mutex> lock(mu);
    return read.size();
  }
};

inline IconFiles counted(const std::shared_ptr<FileCalls>& calls) {
  IconFiles live = IconFiles::live();
  return IconFiles{[calls, look = live.look](const std::string& path) {
                     {
                       std::lock_guard<std::mutex> lock(calls->mu);
                       calls->looked.push_back(path);
                     }
                     return look(path);
                   },
                   [calls, read = live.read](const std::string& path, uint64_t most) {
                     {
                       std::lock_guard<std::mutex> lock(calls->mu);
                       calls->read.emplace_back(path, most);
                     }
                     return read(path, most);
                   }};
}

// Writes a file whole, making its folders.
inline void put_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(platform::folder_of(path));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Gives a file the modification time `seconds` since 1970.
inline void set_mtime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline std::string text_of(const IconBytes& bytes) { return std::string(bytes->begin(), bytes->end()); }

class IconTest : public ::testing::Test {
 protected:
  // The drive's icon file as the application keeps it.
  std::string drive_file(const std::string& id) const {
    return platform::join(platform::join(places.group(), "icons"), id + ".icns");
  }
  VolumeIconSetup setup(std::optional<std::string> fixed = std::nullopt) const {
    return VolumeIconSetup{std::move(fixed), counted(calls)};
  }
  VolumeIcon load(const std::optional<std::string>& drive_id, std::optional<std::string> fixed = std::nullopt) const {
    return load_volume_icon(places, drive_id, setup(std::move(fixed)));
  }

  pelk::testing::TempDir home{"icon"};
  platform::Places places = platform::Places::for_home(home.path());
  std::shared_ptr<FileCalls> calls = std::make_shared<FileCalls>();
};

}  // namespace pelk::smb::adapter::testing_icon
