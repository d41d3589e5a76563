// The file manager's sidebar rows: the GTK bookmarks file ("~/.config/gtk-3.0/bookmarks"), one row
// a line, "URI" or "URI label". A row's path is its file:// URI's path, percent-decoded; rows of
// other schemes (smb://, sftp://, ...) are the person's network places and have no path. The name
// a row shows is its label, or the last component of its path when it has none.
// The file is rewritten whole: a temporary beside it, renamed over it, keeping the file's mode.
//
// Thread-safety: values and functions without shared state; two writers of one file at once
// leave one's rows (each replaces the file whole).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace pelk::desktop {

struct Bookmark {
  std::string uri;
  std::string label;  // empty: none
  bool operator==(const Bookmark&) const = default;

  // The file:// URI's path, or none (another scheme, or a URI that does not decode).
  std::optional<std::string> path() const;
  // The label, else the path's last component, else the URI.
  std::string name() const;
};

// "file://" + the path, percent-encoding every byte but the unreserved characters and "/".
std::string fileUri(std::string_view path);

// The rows of the file's text; empty lines are dropped.
std::vector<Bookmark> parseBookmarks(std::string_view text);
// The file's text: one line per row, each ended by a line feed.
std::string bookmarksText(const std::vector<Bookmark>& rows);

// The rows of the file; a missing file has none.
IoResult<std::vector<Bookmark>> readBookmarks(const std::string& path);
// Replaces the file with these rows, making its folder (0700) when missing.
IoResult<void> writeBookmarks(const std::string& path, const std::vector<Bookmark>& rows);

}  // namespace pelk::desktop
