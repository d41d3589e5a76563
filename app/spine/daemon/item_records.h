// The drive items a folder listing (operation 3) answers, as the application's browser and the
// extensions read them: the item record the daemon writes for each child, the identifiers that
// name items and the drive's containers, the folder names shown as packages, and the one rule
// for names a drive can show.
//
// A record that ends early or bytes left after the last record fail a listing whole. A name the
// window cannot show as it is (one made on another computer, with a colon say) is shown as the SMB
// server names it, in its private-use form, so the window and the mount agree on it; a name that
// cannot be shown even so costs only its own item, which the listing leaves out and names.
//
// Thread-safety: plain values and pure functions; listContainer blocks on one daemon request.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "platform/result.h"

namespace pelk::app {

// The identifiers of the drive's three containers. None reads as a decimal number, so each names
// item 0; only the root is ever given as a parent.
inline constexpr std::string_view kRootContainer = ".root";
inline constexpr std::string_view kWorkingSetContainer = ".working-set";
inline constexpr std::string_view kTrashContainer = ".trash";

// Folders of the write path that stage a package while it lands; no listing shows them.
inline constexpr std::string_view kPackageStagingPrefix = ".pelk-pkg-";

// Flag bits of the item record.
inline constexpr uint8_t kItemFolder = 0x01;
inline constexpr uint8_t kItemArchived = 0x02;
inline constexpr uint8_t kItemPinned = 0x04;
inline constexpr uint8_t kItemResident = 0x08;
inline constexpr uint8_t kItemOwed = 0x10;
inline constexpr uint8_t kItemPinFailed = 0x20;
inline constexpr uint8_t kItemUploadingElsewhere = 0x80;

struct FileProviderItem {
  std::string identifier;  // the daemon id in decimal
  std::string parent;      // the listed container's identifier
  std::string name;        // repaired UTF-8
  bool isFolder = false;
  bool archived = false;
  bool pinned = false;              // kept offline
  bool resident = false;            // all of a non-empty file is on this device
  bool owed = false;                // bytes still to upload
  bool pinFailed = false;           // kept offline, not all here, with a failure recorded
  bool uploadingElsewhere = false;  // another device's upload of it is recorded
  std::optional<uint64_t> size;
  std::optional<int64_t> modified;  // Unix milliseconds
  uint64_t contentVersion = 0;      // 0 for a folder
  // Filled only from a metadata record; a listing leaves them absent.
  std::optional<uint64_t> localBytes;
  std::optional<uint64_t> owedBytes;
  // A save still arriving through the mounted share: the daemon lists the file empty while the
  // share already shows its bytes. No decoder sets it; the file manager's extension does.
  bool landing = false;

  bool operator==(const FileProviderItem&) const = default;
};

// The item id an identifier names: 0 for the containers and for any text that is not an unsigned
// 64-bit decimal (an optional leading "+" is taken), otherwise that number.
uint64_t itemID(std::string_view identifier);

// What every item may be asked to do: read (and list), write (and add to), move, rename and
// delete; never trash, evict or leave out of sync.
inline constexpr uint64_t kAllowsReading = 1, kAllowsWriting = 2, kAllowsReparenting = 4, kAllowsRenaming = 8,
                          kAllowsTrashing = 16, kAllowsDeleting = 32;
inline constexpr uint64_t kItemCapabilities =
    kAllowsReading | kAllowsWriting | kAllowsReparenting | kAllowsRenaming | kAllowsDeleting;

// The 14 folder extensions (lower case) shown as packages, made once.
const std::vector<std::string>& packageExtensions();
// Whether the name's extension, lower-cased, is one of them.
bool hasPackageExtension(std::string_view name);

// Not empty, neither "." nor "..", at most 255 bytes of UTF-8, and no "/", ":" or NUL.
bool isShowableName(std::string_view name);

// One record at the cursor, moving it past the record: shortRead when the reply ends inside it.
// A name isShowableName refuses is given in its private-use form; unsafeName carrying the daemon's
// name (the cursor already past the record) when that form cannot be shown either.
Result<FileProviderItem, DaemonError> decodeItemRecord(BodyView reply, size_t& cursor, std::string_view parent);

// A whole listing reply: the u32 count and that many records, exactly; staging folders left out.
// The names of the records left out for a name that cannot be shown are added to `leftOut` when
// given.
Result<std::vector<FileProviderItem>, DaemonError> decodeListing(BodyView reply, std::string_view parent,
                                                                 std::vector<std::string>* leftOut = nullptr);

// A record at the cursor under the parent's daemon id (0: the root). A name that cannot be shown
// costs only its own record: the sink is told "skipped an item named N under parent P: not a name
// this drive can show; it stays hidden until it is renamed" and the answer is none. Every other
// failure is passed on. For pages that walk the whole tree, where one odd name must not stop them.
using SkipLog = std::function<void(const std::string& line)>;
Result<std::optional<FileProviderItem>, DaemonError> decodeItemRecordOrSkip(BodyView reply, size_t& cursor,
                                                                            uint64_t parent, const SkipLog& log);

// The reply of the metadata operation (2) as the item `identifier` names: the modification time
// only when the reply holds it, the held and owed byte counts only when it holds both; the parent
// is the root for id 0. shortRead when it ends before the parent id; unsafeName as for
// decodeItemRecord.
Result<FileProviderItem, DaemonError> decodeMetadataRecord(std::string_view identifier, BodyView reply);

// A content version's 8 big-endian bytes, and back: none for any other length.
std::array<uint8_t, 8> versionBytes(uint64_t version);
std::optional<uint64_t> versionNumber(BodyView bytes);

// The SHA-256 of what a rename, a move or a pin changes (content version, name, parent, the
// folder, archived and pinned bits, the size), so a new modification time alone keeps it.
std::array<uint8_t, 32> metadataVersion(const FileProviderItem& item);

// Appends the text as a u16 length and its bytes; unsafeName carrying it when it is longer than
// 65,535 bytes (it is never cut: a cut name would name another item).
Result<void, DaemonError> appendText(Bytes& request, std::string_view text);

// The child of that name under the parent (operation 32, the daemon's folded name match), or none
// when there is none or it is the item `disregard` names. shortRead for an empty reply.
Result<std::optional<FileProviderItem>, DaemonError> lookupChild(std::string_view name, std::string_view parent,
                                                                 std::optional<std::string_view> disregard,
                                                                 const DaemonRequesting& client);

// The listing's request: the folder id, 8 bytes big-endian, and nothing else (so the folder is not
// marked browsed).
Bytes listRequest(uint64_t folder);

// The container's items in the daemon's order (by name). The trash lists nothing and asks nothing;
// the root and the working set are folder 0, listed as the root. Request errors come as they are;
// `leftOut` as for decodeListing.
Result<std::vector<FileProviderItem>, DaemonError> listContainer(std::string_view container,
                                                                 const DaemonRequesting& client,
                                                                 std::vector<std::string>* leftOut = nullptr);

}  // namespace pelk::app
