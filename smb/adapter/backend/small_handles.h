// The three small handles the share backend answers besides File: a Stream (a named stream of a
// drive file, held in memory and written through the daemon at flush and close), a Renamer (an
// open made while another handle of the share writes the file: status, renames, and times that go
// with the writer's save) and
// Furniture (content the adapter serves itself: the volume icon, the root's FinderInfo).
//
// Thread-safety: a Stream's buffer is behind its own mutex, never held across a daemon call, and
// its changed flag is atomic; Renamer and Furniture are immutable after the open.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/item.h"
#include "smb/server/backend/handle.h"

namespace pelk::smb::adapter {

// The daemon's cap on one stream's length; a write or truncation past it is DiskFull.
inline constexpr uint64_t kStreamCap = 16'777'216;

class Stream final : public Handle {
 public:
  Stream(Item item, std::string name, std::shared_ptr<Daemon> link, Bytes bytes, bool writable, bool changed)
      : item_(std::move(item)), name_(std::move(name)), link_(std::move(link)), buffer_(std::move(bytes)),
        writable_(writable), changed_(changed) {}

  SmbTask<Bytes> read(uint64_t offset, uint32_t length) override;
  SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) override;
  SmbTask<void> flush() override { return commit(); }
  SmbTask<DirEntry> stat() override;
  SmbTask<void> set_times(FileTimes times) override;
  SmbTask<void> truncate(uint64_t end_of_file) override;
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string> pattern) override;
  SmbTask<std::vector<StreamInfo>> list_streams() override;

  // Writes a changed buffer to the drive (op 18); nothing when unchanged.
  SmbTask<void> commit();

 protected:
  SmbTask<void> on_close() override { return commit(); }

 private:
  const Item item_;
  const std::string name_;
  const std::shared_ptr<Daemon> link_;
  std::mutex mu_;
  Bytes buffer_;
  const bool writable_;
  std::atomic<bool> changed_;
};

class Renamer final : public Handle {
 public:
  Renamer(Item item, std::shared_ptr<Daemon> link, uint64_t opened_at)
      : item_(std::move(item)), link_(std::move(link)), opened_at_(opened_at) {}

  SmbTask<Bytes> read(uint64_t offset, uint32_t length) override;
  SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) override;
  SmbTask<void> flush() override;
  SmbTask<DirEntry> stat() override;
  SmbTask<void> set_times(FileTimes times) override;
  SmbTask<void> truncate(uint64_t end_of_file) override;
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string> pattern) override;
  std::optional<uint64_t> identity() const override { return item_.id; }
  uint64_t opened_at() const override { return opened_at_; }
  SmbResult<void> may_delete() const override;
  SmbResult<void> may_rename(const SmbPath& target) const override;

 protected:
  SmbTask<void> on_close() override;

 private:
  SmbResult<void> refuse(const char* what) const;
  const Item item_;
  const std::shared_ptr<Daemon> link_;
  const uint64_t opened_at_;
};

class Furniture final : public Handle {
 public:
  Furniture(Item item, std::shared_ptr<const Bytes> content) : item_(std::move(item)), content_(std::move(content)) {}

  SmbTask<Bytes> read(uint64_t offset, uint32_t length) override;
  SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) override;
  SmbTask<void> flush() override;
  SmbTask<DirEntry> stat() override;
  SmbTask<void> set_times(FileTimes times) override;
  SmbTask<void> truncate(uint64_t end_of_file) override;
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string> pattern) override;

 protected:
  SmbTask<void> on_close() override;

 private:
  const Item item_;
  const std::shared_ptr<const Bytes> content_;
};

}  // namespace pelk::smb::adapter
