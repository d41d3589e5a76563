// What the framework reads of a drive item beyond its record: the content type (a MIME name found
// by the name's extension; a folder is inode/directory, and one with a package extension is marked a
// package), the size of a document, the decorations, the user info, the item version, the
// capabilities. The three containers' items carry the content version 0x00, which reads as no
// version number.
// Thread-safety: pure functions; the MIME database is Qt's, safe from any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "extensions/provider/framework/framework.h"

namespace pelk::provider {

inline constexpr const char* kArchivedDecoration = "com.omberlux.pelkos.archived";
inline constexpr const char* kPinnedDecoration = "com.omberlux.pelkos.pinned";

// A file's type by its extension (application/octet-stream when none is known); a folder's
// inode/directory, a package when its extension, lower-cased, is one of the package extensions.
ContentType contentTypeFor(const std::string& name, bool isFolder);
inline ContentType contentTypeOf(const FileProviderItem& item) { return contentTypeFor(item.name, item.isFolder); }

std::optional<uint64_t> documentSize(const FileProviderItem& item);
// Archived first, then pinned; none (not an empty list) when neither.
std::optional<std::vector<std::string>> decorations(const FileProviderItem& item);
std::map<std::string, int> userInfo(const FileProviderItem& item);
// The content version's 8 bytes (the single byte 0 for a container), and the SHA-256 of what a
// rename, a move or a pin changes.
Bytes contentVersionBytes(const FileProviderItem& item);
ItemVersion itemVersion(const FileProviderItem& item);
inline uint64_t capabilities(const FileProviderItem&) { return app::kItemCapabilities; }

// The three containers' items: the root and the working set named for the domain, the trash
// ".Trash", all folders without a size.
FileProviderItem containerItem(const std::string& identifier, const std::string& displayName);
bool isContainer(const std::string& identifier);

}  // namespace pelk::provider
