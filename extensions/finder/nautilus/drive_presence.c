/*
 * Scans the mount root once and stops at the first entry that proves a mounted drive. Entries are
 * filtered by name, then judged by type: a symbolic link goes through link_mounted() and lists(),
 * a directory is compared by device number. An entry that cannot be examined counts as not
 * mounted.
 */
#include "extensions/finder/nautilus/drive_presence.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

char *
pelk_mount_root (void)
{
  const char *runtime = g_getenv ("XDG_RUNTIME_DIR");
  if (runtime != NULL && runtime[0] == '/')
    return g_build_filename (runtime, "pelk", NULL);
  return g_strdup_printf ("/run/user/%u/pelk", (unsigned) geteuid ());
}

gboolean
pelk_is_drive_id (const char *name)
{
  static const char alphabet[] = "0123456789abcdefghjkmnpqrstvwxyz";
  if (name == NULL || strlen (name) != 26)
    return FALSE;
  for (const char *c = name; *c != '\0'; c++)
    if (strchr (alphabet, *c) == NULL)
      return FALSE;
  return TRUE;
}

// Whether the folder `folder` (relative to `at` when not absolute) lists `name`.
static gboolean
lists (int at, const char *folder, const char *name)
{
  const int fd = openat (at, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return FALSE;
  // On success the stream owns fd and closedir() closes it; only the failure path closes it by
  // hand.
  DIR *dir = fdopendir (fd);
  if (dir == NULL) {
    close (fd);
    return FALSE;
  }
  gboolean found = FALSE;
  struct dirent *e;
  while (!found && (e = readdir (dir)) != NULL)
    found = strcmp (e->d_name, name) == 0;
  closedir (dir);
  return found;
}

// Whether the link `name` in the root open at `at` leads to a share's folder that is still there.
static gboolean
link_mounted (int at, const char *name)
{
  char target[4096];
  const ssize_t n = readlinkat (at, name, target, sizeof target - 1);
  if (n <= 0)
    return FALSE;
  size_t length = (size_t) n;
  target[length] = '\0';
  // With "../gvfs/x/" the dirname would be "../gvfs/x", and the share would be looked for inside
  // itself.
  while (length > 1 && target[length - 1] == '/')
    target[--length] = '\0';
  g_autofree char *folder = g_path_get_dirname (target);
  g_autofree char *share = g_path_get_basename (target);
  // "." and ".." appear in ordinary directory listings, so either would count as a share that is
  // there.
  if (strcmp (share, "/") == 0 || strcmp (share, ".") == 0 || strcmp (share, "..") == 0)
    return FALSE;
  return lists (at, folder, share);
}

gboolean
pelk_drive_mounted (const char *mount_root)
{
  const int at = open (mount_root, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0)
    return FALSE;
  struct stat root;
  if (fstat (at, &root) != 0 || root.st_uid != geteuid ()) {
    close (at);
    return FALSE;
  }
  // closedir() closes the descriptor it reads from, so the listing gets a duplicate and `at` stays
  // open for the lookups in the loop.
  const int listing = dup (at);
  DIR *dir = listing >= 0 ? fdopendir (listing) : NULL;
  if (dir == NULL) {
    if (listing >= 0)
      close (listing);
    close (at);
    return FALSE;
  }
  gboolean mounted = FALSE;
  struct dirent *e;
  while (!mounted && (e = readdir (dir)) != NULL) {
    if (!pelk_is_drive_id (e->d_name))
      continue;
    struct stat st;
    if (fstatat (at, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    // A plain directory has the root's device number; only a file system mounted on it changes
    // that.
    if (S_ISLNK (st.st_mode))
      mounted = link_mounted (at, e->d_name);
    else if (S_ISDIR (st.st_mode))
      mounted = st.st_dev != root.st_dev;
  }
  closedir (dir);
  close (at);
  return mounted;
}
