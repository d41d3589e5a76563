/*
 * Walks a frame's chain of headers to classify it, then compares two classified frames to tell
 * whether the later one has to wait. A chain that of_frame cannot follow becomes Exclusive, so
 * doubt costs concurrency and not order. waits_for gives the same answer with its two sides
 * swapped, a symmetry to keep when a rule changes.
 */
#include "smb/server/connection/admission.h"

#include <algorithm>

#include "platform/overloaded.h"
#include "smb/protocol/header.h"
#include "smb/protocol/messages/create.h"
#include "smb/protocol/messages/file_id.h"

namespace pelk::smb {
namespace {

// Access bits that make a CREATE more than a read: FILE_WRITE_DATA, FILE_APPEND_DATA,
// FILE_WRITE_ATTRIBUTES, DELETE, MAXIMUM_ALLOWED, GENERIC_ALL, GENERIC_WRITE.
constexpr uint32_t kWriteTypeAccess = 0x52010106;
constexpr uint32_t kFileOpenDisposition = 1;
constexpr uint32_t kDeleteOnCloseOption = 0x00001000;

// Reads eight bytes unchecked, so the caller bounds `p` first. Folding from the last byte down
// makes 01 00 00 00 00 00 00 00 the value 1 on any host.
uint64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// An async header holds an AsyncId where the TreeId would be, so it counts as tree 0 of its
// session.
TreeRef tree_of(const Smb2Header& h) {
  const auto* sync = std::get_if<SyncForm>(&h.form);
  return TreeRef{h.session_id, sync ? sync->tree_id : 0};
}

// With disposition 1 and no options, access 0x1 passes while 0x2 meets the mask and fails. A body
// that does not parse also gives false, which leaves the frame General.
bool read_only_create(std::span<const uint8_t> body) {
  auto req = CreateRequest::parse(body);
  if (!req) return false;
  return req->create_disposition == kFileOpenDisposition && (req->desired_access & kWriteTypeAccess) == 0 &&
         (req->create_options & kDeleteOnCloseOption) == 0;
}

bool contains(const std::vector<FileId>& list, const FileId& f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

bool share_any(const std::vector<FileId>& a, const std::vector<FileId>& b) {
  return std::any_of(a.begin(), a.end(), [&](const FileId& f) { return contains(b, f); });
}

}  // namespace

TreeRef first_tree_of(std::span<const uint8_t> frame) {
  auto parsed = Smb2Header::parse(frame);
  return parsed ? tree_of(parsed->header) : TreeRef{};
}

Admission Admission::of_frame(std::span<const uint8_t> frame) {
  const Admission exclusive{Exclusive{}};
  std::vector<FileId> files;
  size_t offset = 0;
  bool single = true;
  std::optional<Smb2Header> first;
  std::span<const uint8_t> first_body;
  while (true) {
    auto parsed = Smb2Header::parse(frame.subspan(offset));
    if (!parsed) return exclusive;
    const Smb2Header& h = parsed->header;
    if (!first) {
      first = h;
      first_body = parsed->body;
      single = h.next_command == 0;
    }
    switch (h.command) {
      case Command::Negotiate:
      case Command::SessionSetup:
      case Command::Logoff:
        return exclusive;
      case Command::TreeDisconnect:
      case Command::Ioctl:
        return single ? Admission{Tree{tree_of(h)}} : exclusive;
      default:
        break;
    }
    if (auto at = file_id_body_offset(h.command)) {
      const size_t start = offset + kHeaderSize + *at;
      if (start + 16 > frame.size()) return exclusive;
      files.push_back(FileId{le64(frame.data() + start), le64(frame.data() + start + 8)});
    }
    if (h.next_command == 0) break;
    // Zero has left the loop already. Below 64 the next header would overlap this one; at or past
    // the end there would be none to read. Each step thus advances at least 64 bytes and the
    // subspan above stays in bounds.
    if (h.next_command < kHeaderSize || h.next_command >= frame.size() - offset) return exclusive;
    offset += h.next_command;
  }

  const TreeRef tree = tree_of(*first);
  if (single && files.size() == 1) {
    switch (first->command) {
      case Command::Close:
        // Copied, not moved: the braces evaluate left to right, so a move would empty the list
        // before files[0] is read.
        return Admission{Files{files, FilesKind::Close, tree, files[0]}};
      case Command::Read:
      case Command::QueryInfo:
        return Admission{Read{files[0]}};
      case Command::QueryDirectory:
        return Admission{Files{files, FilesKind::Listing, tree, files[0]}};
      default:
        break;
    }
  }
  if (single && first->command == Command::Create && read_only_create(first_body)) {
    return Admission{Files{{}, FilesKind::ReadOnlyOpen, tree, FileId{}}};
  }
  return Admission{Files{std::move(files), FilesKind::General, tree, FileId{}}};
}

std::vector<FileId> Admission::file_ids() const {
  return std::visit(platform::Overloaded{
                        [](const Read& r) { return std::vector<FileId>{r.file}; },
                        [](const Files& f) { return f.files; },
                        [](const Detached& d) { return d.files; },
                        [](const auto&) { return std::vector<FileId>{}; },
                    },
                    what);
}

bool Admission::waits_for(const Admission& b) const {
  if (is<Exclusive>()) return true;
  if (const auto* t = as<Tree>()) {
    if (const auto* d = b.as<Detached>()) return d->tree == t->tree;
    return true;
  }
  if (const auto* d = as<Detached>()) {
    if (const auto* bt = b.as<Tree>()) return bt->tree == d->tree;
    if (b.is<Exclusive>()) return true;
    // Tree and Exclusive had to be settled above: their file_ids() is empty and would pass here as
    // no conflict.
    return share_any(d->files, b.file_ids());
  }
  // *this is Read or Files.
  if (b.is<Exclusive>() || b.is<Tree>()) return true;
  if (const auto* bd = b.as<Detached>()) return share_any(file_ids(), bd->files);
  const auto* ar = as<Read>();
  const auto* br = b.as<Read>();
  if (ar && br) return false;
  // `b` can be nothing but Files by now, so the pointer is not null.
  if (ar) return contains(b.as<Files>()->files, ar->file);
  if (br) return contains(as<Files>()->files, br->file);
  // Two Files wait even with no FileId in common: a CREATE names none, so the lists cannot prove
  // them independent.
  return true;
}

}  // namespace pelk::smb
