// MWKind: the nine kinds the main window sorts listed items into by file extension, and the kind
// text the inspector and the list show. A kind is always computed, never stored.
//
// Thread-safety: pure functions; kindName asks the desktop's type registry, which any thread may.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/items/mw_item.h"

namespace pelk::app::views {

enum class MWKind { folder, video, still, audio, project, timeline, spreadsheet, document, other };

// A folder is a folder whatever its name; a file takes the kind of its lowercased extension, exact
// match only, and `other` for an extension (or none) the table lacks.
MWKind kindFromExtension(std::string_view name, bool isFolder);
inline MWKind kindOf(const MWItem& item) { return kindFromExtension(item.name, item.isFolder); }

// The design module's symbol of a kind: "folder", "film", "photo", "waveform", "movieclapper",
// "chevron.left.forwardslash.chevron.right", "tablecells", "doc.text", "doc".
std::string_view kindSymbol(MWKind kind);
// "folder", "video", "still", "audio", "project", "timeline", "spreadsheet", "document", "other".
std::string_view rawValue(MWKind kind);

// The description a type registry holds for an extension as written; none when it knows none.
using TypeDescriptions = std::function<std::optional<std::string>(std::string_view extension)>;
// The desktop's own registry.
TypeDescriptions desktopTypeDescriptions();

// "Folder"; a production type's own name ("Premiere Pro project", "RED clip", ...); else the
// registry's description with its first character upper-cased; else the extension upper-cased,
// or "Document" for a name without one.
std::string kindName(const MWItem& item, const TypeDescriptions& types = desktopTypeDescriptions());

}  // namespace pelk::app::views
