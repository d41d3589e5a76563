/*
 * Turns the daemon's binary replies into FileProviderItem values and builds the requests that
 * fetch them. decodeItemRecord is the core: decodeListing, decodeItemRecordOrSkip and lookupChild
 * go through it and differ in what they do with an unsafeName, which they respectively leave out,
 * log or pass on. It moves the caller's cursor, so records are read back to back.
 * decodeMetadataRecord reads another layout but shares the name and flag helpers. Container
 * identifiers become folder id 0 on the way out through itemID, and the parent of what comes back
 * is given as an identifier again.
 */
#include "app/spine/daemon/item_records.h"

#include <algorithm>
#include <charconv>

#include "daemon/service/serve/wire/put.h"
#include "platform/crypto.h"
#include "platform/private_use.h"

namespace pelk::app {
namespace {

// Counted in bytes, not characters, so three-byte private-use substitutes can push a name that
// fitted past it.
constexpr size_t kMostNameBytes = 255;

DaemonError shortRead() { return DaemonError{DaemonError::shortRead}; }

// A name as the window shows it: as it is, else in the share's private-use form; none when even
// that cannot be shown.
std::optional<std::string> shownName(std::string name) {
  // A name is converted whole or not at all: a*b passes and keeps its star, while a:b*c fails on
  // the colon and has both characters replaced.
  if (isShowableName(name)) return name;
  std::string shown = platform::to_private_use(name);
  if (isShowableName(shown)) return shown;
  return std::nullopt;
}

void setFlags(FileProviderItem& item, uint8_t flags) {
  item.isFolder = (flags & kItemFolder) != 0;
  item.archived = (flags & kItemArchived) != 0;
  item.pinned = (flags & kItemPinned) != 0;
  item.resident = (flags & kItemResident) != 0;
  item.owed = (flags & kItemOwed) != 0;
  item.pinFailed = (flags & kItemPinFailed) != 0;
  item.uploadingElsewhere = (flags & kItemUploadingElsewhere) != 0;
}

// The last component's extension, as the path rules have it: none for a name that only starts
// with a dot or ends with one.
std::string_view extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  // No dot ("app"), a dot at the front (".app") and a dot at the end ("x.") all give an empty
  // extension.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

}  // namespace

uint64_t itemID(std::string_view identifier) {
  // std::from_chars takes no leading plus, so one is removed here; a second one would make the
  // text read as 0.
  if (!identifier.empty() && identifier.front() == '+') identifier.remove_prefix(1);
  if (identifier.empty()) return 0;
  uint64_t value = 0;
  const char* end = identifier.data() + identifier.size();
  auto [at, ec] = std::from_chars(identifier.data(), end, value);
  // Both tests are needed: 18446744073709551616 sets ec, while "4 2" parses 4 without an error and
  // is caught because the parse stopped at the space.
  if (ec != std::errc() || at != end) return 0;
  return value;
}

const std::vector<std::string>& packageExtensions() {
  static const std::vector<std::string> extensions = {
      "fcpbundle", "fcpxmld", "rtfd",  "app",   "logicx",  "band",         "imovielibrary",
      "theater",   "photoslibrary", "key", "pages", "numbers", "sparsebundle", "fcpcache"};
  return extensions;
}

bool hasPackageExtension(std::string_view name) {
  const std::string_view extension = extensionOf(name);
  if (extension.empty()) return false;
  const std::string lower = asciiLower(extension);
  const auto& all = packageExtensions();
  return std::find(all.begin(), all.end(), lower) != all.end();
}

bool isShowableName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMostNameBytes) return false;
  // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
  // end before it.
  return name.find_first_of(std::string_view("/:\0", 3)) == std::string_view::npos;
}

Result<FileProviderItem, DaemonError> decodeItemRecord(BodyView reply, size_t& cursor, std::string_view parent) {
  WireReader in(reply);
  in.seek(cursor);
  // The fixed part is four u64, one u8 and one u16, 4 * 8 + 1 + 2 = 35 bytes, which is the divisor
  // decodeListing reserves by.
  const auto id = in.u64();
  const auto size = in.u64();
  const auto version = in.u64();
  const auto modified = in.u64();
  const auto flags = in.u8();
  const auto length = in.u16();
  // The length is the last fixed field, so this one check stands for the five before it, and the
  // dereferences below depend on it.
  if (!length) return Err(shortRead());
  size_t at = in.cursor();
  auto name = readWireTextBody(reply, at, *length);
  if (!name) return Err(shortRead());
  // Moved before the name is judged, so a refused name leaves the cursor at the next record and
  // the caller can go on. A short read returns earlier and leaves it where it was.
  cursor = at;
  auto shown = shownName(std::move(*name));
  if (!shown) {
    // The decoded name was moved into shownName, so the text for the error is made again from the
    // reply's own bytes.
    std::string raw = repairedText(reply.subspan(at - *length, *length));
    return Err(DaemonError{DaemonError::unsafeName, std::move(raw)});
  }
  FileProviderItem item;
  item.identifier = std::to_string(*id);
  item.parent = std::string(parent);
  item.name = std::move(*shown);
  setFlags(item, *flags);
  item.size = *size;
  item.modified = static_cast<int64_t>(*modified);
  item.contentVersion = *version;
  return item;
}

Result<std::vector<FileProviderItem>, DaemonError> decodeListing(BodyView reply, std::string_view parent,
                                                                 std::vector<std::string>* leftOut) {
  WireReader in(reply);
  const auto count = in.u32();
  if (!count) return Err(shortRead());
  size_t cursor = in.cursor();
  std::vector<FileProviderItem> items;
  // Each record holds at least its 35 fixed bytes, so the count cannot ask for more than that.
  items.reserve(std::min<size_t>(*count, reply.size() / 35));
  for (uint32_t i = 0; i < *count; ++i) {
    auto item = decodeItemRecord(reply, cursor, parent);
    // Must come before the general failure check below, which would end the whole listing over one
    // name.
    if (!item.ok() && item.error().kind == DaemonError::unsafeName) {
      if (leftOut) leftOut->push_back(item.error().text);
      continue;
    }
    if (!item.ok()) return std::move(item).failure();
    // Tested after decoding, since the record has to be consumed to reach the next one.
    if (item->name.starts_with(kPackageStagingPrefix)) continue;
    items.push_back(std::move(item).value());
  }
  // Too low a count leaves bytes over and ends here; a count of 0 passes only when the reply is
  // its four count bytes.
  if (cursor != reply.size()) return Err(shortRead());
  return items;
}

Result<std::optional<FileProviderItem>, DaemonError> decodeItemRecordOrSkip(BodyView reply, size_t& cursor,
                                                                            uint64_t parent, const SkipLog& log) {
  const std::string parentID = parent == 0 ? std::string(kRootContainer) : std::to_string(parent);
  auto item = decodeItemRecord(reply, cursor, parentID);
  if (item.ok()) return std::optional<FileProviderItem>(std::move(item).value());
  if (item.error().kind != DaemonError::unsafeName) return std::move(item).failure();
  // Calling an empty std::function throws, so a caller without a sink still gets the skip, just
  // unreported.
  if (log)
    log("skipped an item named " + item.error().text + " under parent " + std::to_string(parent) +
        ": not a name this drive can show; it stays hidden until it is renamed");
  return std::optional<FileProviderItem>();
}

Result<FileProviderItem, DaemonError> decodeMetadataRecord(std::string_view identifier, BodyView reply) {
  WireReader in(reply);
  const auto size = in.u64();
  const auto version = in.u64();
  const auto flags = in.u8();
  const auto length = in.u16();
  if (!length) return Err(shortRead());
  size_t at = in.cursor();
  auto name = readWireTextBody(reply, at, *length);
  if (!name) return Err(shortRead());
  // readWireTextBody moved `at`, not the reader, which still stands at the start of the name.
  in.seek(at);
  const auto parent = in.u64();
  if (!parent) return Err(shortRead());
  const std::string raw = *name;
  auto shown = shownName(std::move(*name));
  if (!shown) return Err(DaemonError{DaemonError::unsafeName, raw});
  FileProviderItem item;
  item.identifier = std::string(identifier);
  item.parent = *parent == 0 ? std::string(kRootContainer) : std::to_string(*parent);
  item.name = std::move(*shown);
  setFlags(item, *flags);
  item.size = *size;
  item.contentVersion = *version;
  // Measured once, from the end of the parent id, so both tests below count from the same place: 8
  // bytes for the time, 8 + 16 = 24 for the two counts as well. With 23 left the counts stay
  // absent, and bytes past 24 are ignored.
  const size_t rest = reply.size() - in.cursor();
  if (rest >= 8) item.modified = static_cast<int64_t>(*in.u64());
  if (rest >= 24) {
    item.localBytes = *in.u64();
    item.owedBytes = *in.u64();
  }
  return item;
}

std::array<uint8_t, 8> versionBytes(uint64_t version) {
  std::array<uint8_t, 8> out{};
  // Filled from the last byte back, the lowest eight bits first: 0x0102 puts 2 in out[7] and 1 in
  // out[6].
  for (int i = 7; i >= 0; --i, version >>= 8) out[static_cast<size_t>(i)] = static_cast<uint8_t>(version & 0xFF);
  return out;
}

std::optional<uint64_t> versionNumber(BodyView bytes) {
  if (bytes.size() != 8) return std::nullopt;
  return readWireU64(bytes, 0);
}

std::array<uint8_t, 32> metadataVersion(const FileProviderItem& item) {
  // Made from the version's bytes rather than appended to an empty buffer, which GCC 12's optimiser
  // takes for a write past a zero-sized region and refuses in the release build.
  const auto version = versionBytes(item.contentVersion);
  Bytes input(version.begin(), version.end());
  // The order and width of these inputs are part of the result, so changing either gives unchanged
  // items a new version.
  input.insert(input.end(), item.name.begin(), item.name.end());
  input.insert(input.end(), item.parent.begin(), item.parent.end());
  input.push_back(item.isFolder ? 1 : 0);
  input.push_back(item.archived ? 1 : 0);
  input.push_back(item.pinned ? 1 : 0);
  wire::put_u64(input, item.size.value_or(0));
  return platform::sha256(input);
}

Result<void, DaemonError> appendText(Bytes& request, std::string_view text) {
  // Checked before anything is written, so a refused text leaves the request as it was.
  if (text.size() > 0xFFFF) return Err(DaemonError{DaemonError::unsafeName, std::string(text)});
  wire::put_u16(request, static_cast<uint16_t>(text.size()));
  request.insert(request.end(), text.begin(), text.end());
  return {};
}

Result<std::optional<FileProviderItem>, DaemonError> lookupChild(std::string_view name, std::string_view parent,
                                                                 std::optional<std::string_view> disregard,
                                                                 const DaemonRequesting& client) {
  Bytes request;
  wire::put_u64(request, itemID(parent));
  if (auto put = appendText(request, name); !put.ok()) return std::move(put).failure();
  auto reply = client.request(DaemonOp::child, request);
  if (!reply.ok()) return std::move(reply).failure();
  if (reply->empty()) return Err(shortRead());
  // The first byte says whether a child follows; only for 1 is there a record to read, starting at
  // offset 1.
  if ((*reply)[0] != 1) return std::optional<FileProviderItem>();
  size_t cursor = 1;
  auto item = decodeItemRecord(*reply, cursor, parent == kWorkingSetContainer ? kRootContainer : parent);
  if (!item.ok()) return std::move(item).failure();
  // Lets a caller ask whether a name is taken by anything other than the item it already holds.
  if (disregard && *disregard == item->identifier) return std::optional<FileProviderItem>();
  return std::optional<FileProviderItem>(std::move(item).value());
}

Bytes listRequest(uint64_t folder) {
  Bytes out;
  wire::put_u64(out, folder);
  return out;
}

Result<std::vector<FileProviderItem>, DaemonError> listContainer(std::string_view container,
                                                                 const DaemonRequesting& client,
                                                                 std::vector<std::string>* leftOut) {
  // itemID gives 0 for the trash as it does for the root, so without this return the trash would
  // list the root's children.
  if (container == kTrashContainer) return std::vector<FileProviderItem>{};
  auto reply = client.request(DaemonOp::list, listRequest(itemID(container)));
  if (!reply.ok()) return std::move(reply).failure();
  return decodeListing(*reply, container == kWorkingSetContainer ? kRootContainer : container, leftOut);
}

}  // namespace pelk::app
