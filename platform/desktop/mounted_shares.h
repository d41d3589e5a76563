// The SMB shares this machine has mounted, with what it would take to mount each again (its
// "remounting URL": host, port, user and share), read from mountinfo:
// - a kernel SMB mount (cifs, smb3): the source "//host/share" and the "port=" and "username="
//   options (445 and no user when they are absent);
// - the desktop's SMB client over FUSE: one FUSE mount (fuse.gvfsd-fuse) holds a folder per
//   share, named after the share's mount spec ("smb-share:domain=D,port=P,server=H,share=S,user=U",
//   values percent-encoded); each folder is one share at that folder's path.
// Other mounts are no shares and are left out, and so is a FUSE folder whose name is no SMB share.
//
// Thread-safety: pure functions over their inputs; `mountedShares` reads the live system and may
// be called from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volumes.h"

namespace pelk::desktop {

struct MountedShare {
  std::string path;  // where the share's files are
  std::string host;
  int port = 445;
  std::string user;
  std::string share;
  bool operator==(const MountedShare&) const = default;
};

// The FUSE mount's folder name for one share, or none when it names no SMB share.
std::optional<MountedShare> shareOfFuseFolder(std::string_view name);

// The folder names inside a mount point (the FUSE mount's root); an unreadable one has none.
using FolderLister = std::function<std::vector<std::string>(const std::string& folder)>;
std::vector<std::string> folderNames(const std::string& folder);
// Whether the folder opens and its first entry reads.
bool folderOpens(const std::string& folder);

// The shares among these mount lines, in their order (a FUSE mount's shares in name order).
std::vector<MountedShare> sharesOfMountLines(const std::vector<platform::MountLine>& lines,
                                             const FolderLister& list = folderNames);

// The shares mounted now, in the namespace of this process; none when mountinfo cannot be read.
std::vector<MountedShare> mountedShares();

// The one of `share_paths` that `path` is, or leads to through symbolic links followed one link at
// a time (a relative target from the link's own folder). Nothing inside a share is ever looked at:
// a share whose server has gone answers any look inside with an error, or not at all, and is still
// mounted. None when the links lead elsewhere, break, or go round.
std::optional<std::string> shareBehindLinks(const std::string& path, const std::vector<std::string>& share_paths);

}  // namespace pelk::desktop
