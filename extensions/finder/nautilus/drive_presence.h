// Whether this account has a drive mounted, as the module can tell without pelk-finder: the
// application mounts each drive at "<mount root>/<drive id>", the mount root being the account's
// own folder "$XDG_RUNTIME_DIR/pelk" ("/run/user/<uid>/pelk" without a runtime folder). A drive is
// mounted there when that entry is a symbolic link to a share's folder that its folder still lists
// (the desktop's SMB client: its FUSE root lists the shares it holds, without asking any server),
// or a folder another file system is mounted on (the kernel's SMB client). Nothing inside a share
// is looked at. The mount root counts only when it is a real folder of this account.
//
// Thread-safety: plain functions over the environment and the file system; any thread.
#pragma once

#include <glib.h>

G_BEGIN_DECLS

// The account's mount root (free with g_free).
char *pelk_mount_root (void);

// Whether any drive is mounted in `mount_root`.
gboolean pelk_drive_mounted (const char *mount_root);

// Exactly 26 characters of the drive ids' alphabet (lower-case Crockford base-32).
gboolean pelk_is_drive_id (const char *name);

G_END_DECLS
