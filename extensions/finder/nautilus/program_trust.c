#define _GNU_SOURCE  // O_PATH
#include "extensions/finder/nautilus/program_trust.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Whether the object opened as `shown` may stand on the way to what runs as `account`.
static gboolean
acceptable (const struct stat *st, const char *shown, uid_t account, gboolean folder, gboolean *accounts, char **why)
{
  if (st->st_uid != 0 && st->st_uid != account) {
    *why = g_strdup_printf ("%s belongs to uid %u, not to root or uid %u", shown, (unsigned) st->st_uid,
                            (unsigned) account);
    return FALSE;
  }
  // Nobody else can rename or remove a thing in a root-owned sticky folder: it stands as /tmp does.
  const gboolean sticky_roots = folder && st->st_uid == 0 && (st->st_mode & S_ISVTX) != 0;
  if ((st->st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky_roots) {
    *why = g_strdup_printf ("%s may be written by others than its owner", shown);
    return FALSE;
  }
  if (st->st_uid != 0)
    *accounts = TRUE;
  return TRUE;
}

// Why `name` in the folder open at `at` could not be opened as `shown`.
static char *
unopened (int at, const char *name, const char *shown, int error)
{
  struct stat st;
  if (fstatat (at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK (st.st_mode))
    return g_strdup_printf ("%s is a symbolic link", shown);
  if (error == ENOENT)
    return g_strdup_printf ("%s does not exist", shown);
  if (error == ENOTDIR)
    return g_strdup_printf ("%s is not a folder", shown);
  return g_strdup_printf ("%s cannot be opened (%s)", shown, g_strerror (error));
}

// Opens `path` from "/" one component at a time (the last with `last_flags`), judging each by its
// descriptor. Answers the last descriptor with its stat, or -1 and *why.
static int
walk (const char *path, uid_t account, int last_flags, gboolean *accounts, struct stat *last, char **why)
{
  *accounts = FALSE;
  if (path == NULL || path[0] != '/') {
    *why = g_strdup_printf ("%s is not an absolute path", path ? path : "(none)");
    return -1;
  }
  int at = open ("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (at < 0 || fstat (at, last) != 0) {
    *why = g_strdup_printf ("/ cannot be opened (%s)", g_strerror (errno));
    if (at >= 0)
      close (at);
    return -1;
  }
  if (!acceptable (last, "/", account, TRUE, accounts, why)) {
    close (at);
    return -1;
  }
  g_auto (GStrv) parts = g_strsplit (path + 1, "/", -1);
  int final = -1;
  for (int i = 0; parts[i] != NULL; i++)
    if (parts[i][0] != '\0')
      final = i;
  if (final < 0) {
    close (at);
    *why = g_strdup_printf ("%s is not a regular file", path);
    return -1;
  }
  g_autoptr (GString) shown = g_string_new (NULL);
  for (int i = 0; i <= final; i++) {
    const char *name = parts[i];
    if (name[0] == '\0')
      continue;
    g_string_append_c (shown, '/');
    g_string_append (shown, name);
    if (strcmp (name, ".") == 0 || strcmp (name, "..") == 0) {
      close (at);
      *why = g_strdup_printf ("%s names a folder by \".\" or \"..\"", shown->str);
      return -1;
    }
    const gboolean is_last = i == final;
    const int flags = (is_last ? last_flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC;
    const int next = openat (at, name, flags);
    if (next < 0) {
      *why = unopened (at, name, shown->str, errno);
      close (at);
      return -1;
    }
    close (at);
    at = next;
    if (fstat (at, last) != 0) {
      *why = g_strdup_printf ("%s cannot be opened (%s)", shown->str, g_strerror (errno));
      close (at);
      return -1;
    }
    // O_PATH with O_NOFOLLOW opens a link itself rather than failing.
    if (S_ISLNK (last->st_mode)) {
      *why = g_strdup_printf ("%s is a symbolic link", shown->str);
      close (at);
      return -1;
    }
    if (is_last && !S_ISREG (last->st_mode)) {
      *why = g_strdup_printf ("%s is not a regular file", shown->str);
      close (at);
      return -1;
    }
    if (!acceptable (last, shown->str, account, !is_last, accounts, why)) {
      close (at);
      return -1;
    }
  }
  return at;
}

int
pelk_program_open (const char *path, uid_t account, PelkOwnership *ownership, char **why)
{
  gboolean accounts = FALSE;
  struct stat st;
  const int fd = walk (path, account, O_PATH, &accounts, &st, why);
  if (fd < 0)
    return -1;
  if ((st.st_mode & S_IXUSR) == 0) {
    *why = g_strdup_printf ("%s is not executable", path);
    close (fd);
    return -1;
  }
  *ownership = accounts ? PELK_OWNED_BY_ACCOUNT : PELK_OWNED_BY_ROOT;
  return fd;
}

int
pelk_root_file_open (const char *path, char **why)
{
  gboolean accounts = FALSE;
  struct stat st;
  return walk (path, 0, O_RDONLY, &accounts, &st, why);
}
