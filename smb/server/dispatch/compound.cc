/*
 * Cuts a received frame into its requests by following each header's NextCommand, then lets later
 * requests borrow ids from earlier ones. The split requests are views into the frame, so the frame
 * must outlive them. RelatedIds carries state from one request to the next: inherit settles the
 * header's ids, rewritten builds the handler's bytes from that header and the remembered FileId,
 * and the saw calls then update that FileId for the requests that follow.
 */
#include "smb/server/dispatch/compound.h"

#include <algorithm>
#include <cstring>

#include "smb/protocol/messages/file_id.h"
#include "smb/server/dispatch/message_fields.h"

namespace pelk::smb {
namespace {

using namespace message_fields;

// Counted from the start of the response: 64 bytes of header and 64 of body come before the
// 16-byte FileId, which ends at 144.
constexpr size_t kCreateFileIdOffset = 128;
constexpr size_t kCreateResponseMin = 144;
constexpr uint64_t kAnySession = ~uint64_t(0);
constexpr uint32_t kAnyTree = ~uint32_t(0);

bool is_known(uint16_t command) { return command <= static_cast<uint16_t>(Command::OplockBreak); }

// The header parser refuses unknown commands; a header that is otherwise sound is parsed with a
// known code in its place and then given its own back.
ProtoResult<Smb2Header> parse_keeping_unknown_command(std::span<const uint8_t> bytes, bool& known) {
  const uint16_t command = bytes.size() >= kCommand + 2 ? le16(bytes.data() + kCommand) : 0;
  known = is_known(command);
  if (known) {
    PELK_ASSIGN(auto parsed, Smb2Header::parse(bytes));
    return parsed.header;
  }
  // The copy below takes a whole header unchecked, so the caller must have made sure of
  // kHeaderSize bytes first, as split_compound does.
  std::array<uint8_t, kHeaderSize> copy;
  std::memcpy(copy.data(), bytes.data(), kHeaderSize);
  copy[kCommand] = 0;
  copy[kCommand + 1] = 0;
  PELK_ASSIGN(auto parsed, Smb2Header::parse(copy));
  parsed.header.command = static_cast<Command>(command);
  return parsed.header;
}

}  // namespace

std::string_view CompoundFault::message() const {
  switch (kind) {
    case TailTooShort: return "compound tail too short";
    case BadHeader: return "failed to parse compound sub-header";
    case BadNextCommand: return "invalid compound NextCommand";
  }
  return "";
}

Result<std::vector<CompoundRequest>, CompoundFault> split_compound(std::span<const uint8_t> frame) {
  std::vector<CompoundRequest> requests;
  size_t offset = 0;
  // An empty frame gives an empty list, not a fault.
  while (offset < frame.size()) {
    const size_t remaining = frame.size() - offset;
    if (remaining < kHeaderSize) return Err(CompoundFault{.kind = CompoundFault::TailTooShort, .remaining = remaining});
    const auto tail = frame.subspan(offset);
    bool known = true;
    auto header = parse_keeping_unknown_command(tail, known);
    if (!header.ok()) {
      return Err(CompoundFault{.kind = CompoundFault::BadHeader, .error = header.error().display()});
    }
    const uint32_t next = header->next_command;
    // NextCommand counts from this request's own header. Values 1 to 63 would land inside that
    // header; one equal to `remaining` passes, and the loop then ends at the frame's end.
    if (next != 0 && (next < kHeaderSize || next > remaining)) {
      return Err(CompoundFault{.kind = CompoundFault::BadNextCommand, .remaining = remaining, .next = next});
    }
    const size_t length = next == 0 ? remaining : next;
    requests.push_back(CompoundRequest{tail.first(length), *header, known});
    if (next == 0) break;
    offset += next;
  }
  return requests;
}

std::optional<size_t> file_id_offset(Command command) {
  const auto in_body = file_id_body_offset(command);
  if (!in_body) return std::nullopt;
  return kHeaderSize + *in_body;
}

void RelatedIds::inherit(Smb2Header& header) {
  auto* sync = std::get_if<SyncForm>(&header.form);
  if (header.flags & kFlagRelatedOperations) {
    if (header.session_id == kAnySession) header.session_id = session_id_;
    if (sync && sync->tree_id == kAnyTree) sync->tree_id = tree_id_;
  }
  // What is remembered is the id after filling in, so a run of related requests passes the first
  // one's ids down the line.
  session_id_ = header.session_id;
  tree_id_ = sync ? sync->tree_id : 0;
}

// Expects a header that inherit has already filled in. The result may point into `storage`, which
// must then stay alive and unchanged while it is read.
std::span<const uint8_t> RelatedIds::rewritten(const Smb2Header& header, std::span<const uint8_t> received,
                                               std::vector<uint8_t>& storage) const {
  if (!(header.flags & kFlagRelatedOperations)) return received;
  storage.assign(received.begin(), received.end());
  put64(storage.data() + kSessionId, header.session_id);
  if (const auto* sync = std::get_if<SyncForm>(&header.form)) put32(storage.data() + kTreeId, sync->tree_id);
  const auto at = file_id_offset(header.command);
  if (file_id_ && at && storage.size() >= *at + 16) {
    uint8_t* id = storage.data() + *at;
    if (std::all_of(id, id + 16, [](uint8_t b) { return b == 0xFF; })) std::memcpy(id, file_id_->data(), 16);
  }
  return storage;
}

void RelatedIds::saw_request(Command command, std::span<const uint8_t> request) {
  const auto at = file_id_offset(command);
  if (!at || request.size() < *at + 16) return;
  FileIdBytes id;
  std::memcpy(id.data(), request.data() + *at, 16);
  file_id_ = id;
}

void RelatedIds::saw_create_response(std::span<const uint8_t> response) {
  if (response.size() >= kCreateResponseMin && le32(response.data() + kStatus) == 0) {
    FileIdBytes id;
    std::memcpy(id.data(), response.data() + kCreateFileIdOffset, 16);
    file_id_ = id;
  } else {
    // Keeping the older FileId here would let a related CLOSE after a failed CREATE act on an
    // earlier open.
    file_id_.reset();
  }
}

}  // namespace pelk::smb
