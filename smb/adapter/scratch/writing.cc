/*
 * Keeps one entry per file id in the link's open writers. Registering stores a copy's path, dirty
 * flag and time setter there, replacing an earlier writer's entry; dropping erases the entry only
 * while it still carries the same flag.
 */
#include "smb/adapter/scratch/writing.h"

#include <utility>

#include "smb/adapter/scratch/scratch.h"

namespace pelk::smb::adapter {

Writing Writing::register_writer(std::shared_ptr<Daemon> link, uint64_t file_id, const Scratch& scratch) {
  {
    auto writers = link->open_writers().lock();
    // The copy leaves the registry (under this lock) before its flags and time go.
    Scratch* copy = const_cast<Scratch*>(&scratch);
    (*writers)[file_id] = OpenWriter{scratch.path(), scratch.dirty(), [copy](uint64_t millis) {
                                       if (!copy->owed.load()) return false;
                                       *copy->pending_content_time.lock() = millis;
                                       return true;
                                     }};
  }
  return Writing(std::move(link), file_id, scratch.dirty());
}

Writing::Writing(std::shared_ptr<Daemon> link, uint64_t file_id, std::shared_ptr<std::atomic<bool>> dirty)
    : link_(std::move(link)), file_id_(file_id), dirty_(std::move(dirty)) {}

Writing::Writing(Writing&& other) noexcept
    : link_(std::move(other.link_)), file_id_(other.file_id_), dirty_(std::move(other.dirty_)) {}

Writing& Writing::operator=(Writing&& other) noexcept {
  if (this != &other) {
    // The entry held so far goes first: once link_ and file_id_ are overwritten, nothing here
    // could find it.
    drop();
    link_ = std::move(other.link_);
    file_id_ = other.file_id_;
    dirty_ = std::move(other.dirty_);
  }
  return *this;
}

Writing::~Writing() { drop(); }

void Writing::drop() {
  // Null after a move or an earlier drop, so the entry stays with its new holder.
  if (!link_) return;
  {
    auto writers = link_->open_writers().lock();
    auto it = writers->find(file_id_);
    // Compares pointers, not flag values: if a second copy registered file 42, the first one's end
    // leaves that entry.
    if (it != writers->end() && it->second.dirty == dirty_) writers->erase(it);
  }
  link_.reset();
  dirty_.reset();
}

}  // namespace pelk::smb::adapter
