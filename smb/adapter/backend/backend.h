// Backend: the share backend of one drive share, what the server core calls for every CREATE,
// delete, rename and free-space question on it. It resolves paths through the daemon one name at
// a time, applies dispositions and create options, keeps each file to one writer on the share,
// judges new names against the Windows-name rules, and answers one of four handles: File,
// Stream, Renamer or Furniture. Deletes send items to the drive's trash; a move under ".Trashes"
// is a delete.
//
// Thread-safety: many connections call it at once from the server core's tasks, each call awaited
// on a strand (a task's own): rename_id joins two look-ups with `&&`. The writer
// registry's lock is taken only for an insert, a removal or a test, never across a daemon call;
// Seen, Opens, NameRefusals and the landings registry guard themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "smb/adapter/backend/name_refusals.h"
#include "smb/adapter/backend/writer_key.h"
#include "smb/adapter/file/file.h"
#include "smb/server/backend/share_backend.h"

namespace pelk::smb::adapter {

// Capability bits of the daemon that the backend reads.
inline constexpr uint64_t kDaemonEnforcesOnlyIfEmpty = 0x1;
inline constexpr uint64_t kDaemonStreams = 0x4;
inline constexpr uint64_t kDaemonRetainsDeletes = 0x20;

inline constexpr std::string_view kRootName = "pelkbench";
inline constexpr std::string_view kFinderInfo = "AFP_AfpInfo";

// The share root as the backend describes it: "pelkbench", id 0, a folder, dated now.
Item root_item();
// The root's fixed 60-byte FinderInfo record, with the has-custom-icon flag.
const std::shared_ptr<const Bytes>& root_finder_info();

class Backend final : public ShareBackend, public std::enable_shared_from_this<Backend> {
 public:
  // `share` is what every File of the share is made over (its icon serves ".VolumeIcon.icns").
  static std::shared_ptr<Backend> make(std::shared_ptr<const FileShare> share, std::shared_ptr<NameRefusals> refusals);

  SmbTask<std::unique_ptr<Handle>> open(SmbPath path, OpenOptions options) override;
  SmbTask<void> unlink(SmbPath path) override;
  void tree_gone() override;
  void request_began() override;
  void request_ended() override;
  OptionalSmbTask<void> unlink_id(uint64_t identity, uint64_t opened_at) override;
  SmbTask<void> rename(SmbPath from, SmbPath to, bool replace_if_exists) override;
  OptionalSmbTask<void> can_unlink_id(uint64_t identity) override;
  OptionalSmbTask<void> rename_id(uint64_t identity, SmbPath to, bool replace_if_exists) override;
  uint32_t capabilities() const override;
  asio::awaitable<std::optional<FreeSpace>> free_space() override;

  // --- Look-ups ----------------------------------------------------------------------------------
  asio::awaitable<SmbResult<std::optional<Item>>> child(const Item& parent, const std::string& name);
  // (parent, found or none) of a path without stream.
  asio::awaitable<SmbResult<std::pair<Item, std::optional<Item>>>> locate(const SmbPath& path);
  SmbResult<Reservation> reserve(Key key) { return adapter::reserve(writers_, std::move(key)); }
  bool has_writer(uint64_t id) { return writers_->lock()->contains(Key{KeyId{id}}); }

  // --- Removal and moves ---------------------------------------------------------------------------
  asio::awaitable<SmbResult<void>> remove(uint64_t id, bool folder, std::optional<SeenVersion> base, uint64_t value);
  asio::awaitable<SmbResult<void>> remove_id(uint64_t id, uint64_t value, bool trash);
  asio::awaitable<SmbResult<void>> move_to(uint64_t id, const std::string& old_name, std::optional<uint64_t> old_folder,
                                           uint64_t new_folder, const std::string& new_name, const SmbPath& destination,
                                           bool judge);

  // --- New names -----------------------------------------------------------------------------------
  asio::awaitable<SmbResult<void>> judge_new(const std::string& name, const SmbPath& path, uint64_t parent);
  asio::awaitable<SmbResult<std::optional<std::string>>> inherited_in(uint64_t folder, const std::string& name);

  const FileShare& share() const { return *share_; }
  Daemon& link() const { return *share_->parts.link; }
  NameRefusals& refusals() const { return *refusals_; }

 private:
  Backend(std::shared_ptr<const FileShare> share, std::shared_ptr<NameRefusals> refusals)
      : share_(std::move(share)), refusals_(std::move(refusals)) {}

  SmbTask<std::unique_ptr<Handle>> open_stream(SmbPath path, OpenOptions options);
  std::unique_ptr<Handle> read_only_file(Item item, uint64_t folder, uint8_t mode, int64_t began);
  SmbTask<std::unique_ptr<Handle>> open_for_writing(std::optional<Item> existing, uint64_t parent,
                                                    const std::string& name, OpenOptions options, uint8_t mode,
                                                    int64_t began);

  const std::shared_ptr<const FileShare> share_;
  const std::shared_ptr<NameRefusals> refusals_;
  const std::shared_ptr<WriterRegistry> writers_ = std::make_shared<WriterRegistry>();
  std::atomic<bool> listing_warned_{false};
};

}  // namespace pelk::smb::adapter
