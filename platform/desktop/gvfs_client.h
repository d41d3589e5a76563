// The client process behind a share the desktop's SMB client mounted. The desktop's daemon runs
// one client process per mounted share and names each mount in its mount tracker by the same
// stable name as the share's folder in the FUSE mount; the tracker gives the client's bus name,
// and the bus gives its pid. Both questions go through `gdbus` in the person's session.
// Thread-safety: any thread; each call runs its own tools and blocks until they end.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace pelk::desktop {

// The pid of the client serving the share whose FUSE folder this is; none when the tracker or the
// bus does not say.
std::optional<pid_t> gvfsShareClient(const std::string& folder);

// The bus name that `gdbus`'s printed answer to the tracker's ListMounts gives the mount of this
// stable name: the first text of the record that holds the name as a whole quoted text.
std::optional<std::string> busNameOfMount(std::string_view list_mounts_answer, std::string_view stable_name);
// The pid in `gdbus`'s printed answer to GetConnectionUnixProcessID ("(uint32 1234,)").
std::optional<pid_t> pidOfAnswer(std::string_view answer);

// Whether the process runs (it exists and is not a zombie).
bool processRuns(pid_t pid);

}  // namespace pelk::desktop
