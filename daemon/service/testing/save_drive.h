// A drive opened as the daemon opens it, with a staging folder of its own, for the tests of the
// save operations: request bodies of operations 14 and 20, calls of their handlers with a progress
// writer the test controls, and reading a committed file back through the drive's cache.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/drives/open/open_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/connection_handler.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "testing/bare_key.h"
#include "testing/roomy_dir.h"
#include "testing/temp_dir.h"

namespace pelk::testing {

class SaveDrive {
 public:
  // `stage_dir`: the folder PELKOS_STAGE_DIRS names; a fresh folder on a roomy tmpfs when empty.
  // `root_dir`: the drive's root folder; a fresh folder on that tmpfs when empty.
  explicit SaveDrive(std::string stage_dir = {}, std::string root_dir = {})
      : stage_(stage_dir.empty() ? own_stage_.path() : stage_dir),
        root_(root_dir.empty() ? own_root_.path() : root_dir) {
    open();
  }

  // Each open starts from the bare key: no app hands a key down to a reopened drive here.
  void open() {
    drive.reset();
    EXPECT_TRUE(bare_drive_key(root_, '\x07'));
    service::CredentialSource source;
    source.settings = env::Settings::from_pairs({{"PELKOS_STAGE_DIRS", stage_}});
    auto opened = service::open_drive({"Photos", root_, 4ull << 30, 256ull << 20, 2, {}}, source);
    if (!opened.ok()) {
      ADD_FAILURE() << opened.error();
      return;
    }
    drive = std::move(opened).value();
  }

  const std::string& root() const { return root_; }
  const std::string& stage_dir() const { return stage_; }
  std::string staged(const std::string& name) const { return platform::join(stage_, name); }

  // Calls a drive handler; every progress frame is handed to `progress` (which answers whether it
  // could be written), or counted as written.
  wire::OpResult call(const std::function<wire::OpResult(service::Daemon&, const wire::Request&)>& handler,
                      const wire::Bytes& body, std::function<bool(uint64_t, uint8_t)> progress = {}) {
    wire::ProgressWriter writer = [&](uint64_t value, uint8_t phase) {
      frames.emplace_back(value, phase);
      return progress ? progress(value, phase) : true;
    };
    wire::Request request;
    request.body = body;
    request.progress = &writer;
    return handler(*drive, request);
  }

  static wire::Bytes stage_body(uint64_t id, uint64_t from, uint64_t to, const std::string& path,
                                std::optional<uint8_t> background = std::nullopt) {
    wire::Bytes b;
    wire::put_u64(b, id);
    wire::put_u64(b, from);
    wire::put_u64(b, to);
    wire::put_text(b, path);
    if (background) wire::put_u8(b, *background);
    return b;
  }

  struct Commit {
    int64_t item = 0;
    uint64_t base = 0;
    std::string path;
    std::optional<uint64_t> session;
    uint8_t vouched = 1;
    std::optional<uint8_t> flags;
    std::string label = "Mac";
  };
  static wire::Bytes commit_body(const Commit& c) {
    wire::Bytes b;
    wire::put_u64(b, static_cast<uint64_t>(c.item));
    wire::put_u64(b, c.base);
    wire::put_text(b, c.path);
    if (c.session || c.flags) {
      wire::put_u64(b, c.session.value_or(0));
      wire::put_u8(b, c.vouched);
    }
    if (c.flags) {
      wire::put_u8(b, *c.flags);
      wire::put_text(b, c.label);
    }
    return b;
  }

  // A file of the drive made empty through the index, as a create would: its id.
  int64_t make_file(const std::string& drive_path) {
    std::lock_guard hold(drive->cache->mu);
    auto made = drive->cache->index.install_map({index::Install::Path{drive_path}}, 0, {});
    if (!made.ok()) ADD_FAILURE() << made.error().display();
    return made.ok() ? made->id : 0;
  }

  uint64_t version_of(int64_t id) {
    std::lock_guard hold(drive->cache->mu);
    auto v = drive->cache->index.content_version(id);
    if (!v.ok()) ADD_FAILURE() << v.error().display();
    return v.ok() ? static_cast<uint64_t>(*v) : 0;
  }

  // Empty when the file's content as the drive holds it equals the local file's bytes, else why not.
  std::string differs(int64_t id, const std::string& local) {
    auto fd = platform::open_file(local, O_RDONLY);
    if (!fd.ok()) return "cannot open " + local;
    struct stat st {};
    ::fstat(fd->get(), &st);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    std::optional<index::ReadMap> map;
    cache::Loader loader = [&] {
      std::lock_guard hold(drive->cache->mu);
      auto m = drive->cache->index.read_map(id, 0, size);
      if (m.ok() && *m) map = std::move(**m);
      return drive->cache->loader();
    }();
    if (!map) return "no map for item " + std::to_string(id);
    if (map->size != size) return "size " + std::to_string(map->size) + ", not " + std::to_string(size);
    uint64_t at = 0;
    platform::Bytes want;
    for (const index::BlockRow& row : map->blocks) {
      if (row.byte_offset != at) return "a gap at " + std::to_string(at);
      auto got = loader.read_block(row);
      if (!got.ok()) return "block at " + std::to_string(at) + ": " + got.error().text;
      want.resize(row.len);
      auto n = platform::pread_full(fd->get(), want.data(), row.len, at, local);
      if (!n.ok() || *n != row.len || *got != want) return "bytes differ in the block at " + std::to_string(at);
      at += row.len;
    }
    return at == size ? "" : "the map ends at " + std::to_string(at);
  }

  std::vector<std::pair<uint64_t, uint8_t>> frames;
  std::shared_ptr<service::Daemon> drive;

 private:
  RoomyDir room_{"save-room"};  // the daemon's room is the tmpfs's, whatever the machine's disk has free
  TempDir own_root_{"root", room_.path()};
  TempDir own_stage_{"stage", room_.path()};
  std::string stage_;
  std::string root_;
};

// Writes `size` bytes of a pattern that cuts into many distinct blocks (seeded, so two seeds give
// different content), in pieces.
inline void write_pattern(const std::string& path, uint64_t size, uint64_t seed = 1) {
  auto fd = platform::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(fd.ok()) << path;
  std::vector<uint8_t> piece(1 << 20);
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (uint64_t at = 0; at < size; at += piece.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - at));
    for (size_t i = 0; i < n; i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(piece.data() + i, &x, std::min<size_t>(8, n - i));
    }
    ASSERT_TRUE(platform::write_all(fd->get(), std::span<const uint8_t>(piece.data(), n), path).ok());
  }
}

// The staged end an operation 20 reply carries; all ones when the reply is a failure or not 8 bytes.
inline uint64_t staged_end_in(const wire::OpResult& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : wire::text_of(r.error()));
  if (!r.ok() || r->size() != 8) return ~uint64_t{0};
  wire::Body b(*r);
  return *b.u64();
}

}  // namespace pelk::testing
