// Putting a copy at its place in an Applications folder ("/opt/pelkDrive" or
// "~/.local/opt/pelkDrive", whatever the source folder is called): nothing is made when anything
// stands there already; on one volume with a source folder it may write, the checked copy is
// renamed into place; otherwise a temporary copy ".pelkDrive.<UUID>" beside the destination is made,
// checked and renamed into place without replacing anything, and removed on any failure, and the
// copy it came from goes to the Trash when it lies in this account's home.
// Thread-safety: any thread; one install per destination at a time.
#pragma once

#include <functional>
#include <string>

#include "app/spine/relocation/app_move.h"
#include "platform/result.h"

namespace pelk::spine::AppMove {

struct Installed {
  std::string path;
  Placed placed = Placed::moved;
  bool operator==(const Installed&) const = default;
};

// Whether the copy a copy was made from may go to the Trash: inside this account's home and in a
// folder it can write.
bool canTrashSource(const std::string& source, const std::string& home);
// Moves a copy to the Trash; the failure's text otherwise (forgetAndTrash in the program).
using Trash = std::function<Result<void, std::string>(const std::string& path)>;
// Trashes the copy an installed copy was made from when canTrashSource allows, logging either way;
// answers whether it went.
bool trashSourceCopy(const std::string& source, const std::string& installed, const std::string& home,
                     const Trash& trash);

struct InstallCalls {
  SignatureCheck check = builtInCheck();
  std::string home;
  Trash trash;
  const platform::RenameCalls* rename = &platform::RenameCalls::live();
};

// Installs the source at `destination` and writes "%{public}s -> %{public}s: %{public}s" with the
// source, the destination and the case's name.
Result<Installed, MoveError> installCopy(const std::string& source, const std::string& destination,
                                         const InstallCalls& calls);

}  // namespace pelk::spine::AppMove
