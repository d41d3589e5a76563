// OpenMark: one holder's mark on a file in its share's Opens (a file handle, a landing, a hold):
// made with the modes the holder opened the file in, and ended (at end() or when it goes) by
// taking exactly those modes back.
//
// Thread-safety: a mark belongs to one holder at a time; the Opens it marks is thread-safe.
#pragma once

#include <cstdint>
#include <memory>

#include "smb/adapter/opens/opens.h"

namespace pelk::smb::adapter {

class OpenMark {
 public:
  // Marks `file` in `mode` at once.
  OpenMark(std::shared_ptr<Opens> opens, uint64_t file, uint8_t mode);
  ~OpenMark() { end(); }
  OpenMark(OpenMark&& other) noexcept;
  OpenMark& operator=(OpenMark&& other) noexcept;
  OpenMark(const OpenMark&) = delete;
  OpenMark& operator=(const OpenMark&) = delete;

  // Takes the mark's modes back; nothing the second time.
  void end();

  uint64_t file() const { return file_; }
  uint8_t mode() const { return mode_; }
  const std::shared_ptr<Opens>& opens() const { return opens_; }

 private:
  std::shared_ptr<Opens> opens_;
  uint64_t file_ = 0;
  uint8_t mode_ = 0;
};

}  // namespace pelk::smb::adapter
