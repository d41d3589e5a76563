/*
 * Makes a uniquely named folder with mkdtemp and deletes the tree in the destructor, with join and
 * write building paths below it. Creation and writing throw on failure, while removal ignores
 * errors, since a destructor must not throw.
 */
#include "testing/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace pelk::testing {

TempDir::TempDir(std::string_view tag) : TempDir(tag, std::string()) {}

TempDir::TempDir(std::string_view tag, const std::string& parent) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the folder would land directly under "/".
  const std::string under = !parent.empty() ? parent : std::string(base && *base ? base : "/tmp");
  std::string pattern = under + "/" + std::string(tag) + ".XXXXXX";
  // mkdtemp replaces the six X's in the string's own buffer, so afterwards `pattern` is the real
  // path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests make read-only folders; give write back so removal goes through.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so links are left out explicitly: otherwise a folder outside the
    // tree could have its permissions changed. The change comes before the increment that opens
    // the folder.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::join(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  std::string p = join(name);
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("could not write " + p);
  return p;
}

}  // namespace pelk::testing
