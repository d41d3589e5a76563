// TempDir: a fresh folder under $TMPDIR (or /tmp), or under a parent the test names, that is
// removed with everything in it when the object goes.
#pragma once

#include <string>
#include <string_view>

namespace pelk::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view tag = "pelk");
  // Under `parent` instead; an empty parent is the default place.
  TempDir(std::string_view tag, const std::string& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string join(std::string_view name) const;
  // Writes a file (creating parent folders) and answers its path.
  std::string write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

}  // namespace pelk::testing
