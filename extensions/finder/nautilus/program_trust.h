// Which program the file manager may start, and whose it is. The module is loaded into every
// account's file manager, so the program it starts runs as each of them: it must be one that no
// other account can change. That holds when the program and every folder above it belong to root
// or to the account whose file manager starts it, and nobody but the owner may write any of them.
// A folder others may write counts only when root owns it and it is sticky (as /tmp), where nobody
// else can rename or remove what is in it.
//
// The path is opened one component at a time from "/", each through the descriptor of the folder
// above and never following a symbolic link, and each is judged by the descriptor it opened
// (fstat), so what was judged is what is used: the caller executes the program's descriptor, not
// its path.
//
// Thread-safety: plain functions over the file system; any thread.
#pragma once

#include <glib.h>
#include <sys/types.h>

G_BEGIN_DECLS

typedef enum {
  PELK_OWNED_BY_ROOT,     // root's all the way: the administrator's copy, for every account
  PELK_OWNED_BY_ACCOUNT,  // the account's own copy (some part of it is the account's)
} PelkOwnership;

// Opens the program at the absolute `path` for the file manager of `account` (O_PATH, close-on-exec):
// a regular file its owner may execute, on a path as above. Answers the descriptor and its
// ownership, or -1 with *why set to the sentence of the refusal (free with g_free).
int pelk_program_open (const char *path, uid_t account, PelkOwnership *ownership, char **why);

// Opens the regular file at the absolute `path` for reading (close-on-exec) when it and every folder
// above it are root's on the same terms; -1 with *why set otherwise.
int pelk_root_file_open (const char *path, char **why);

G_END_DECLS
