// A preload library for the root helper's tests: the moment the helper has looked at the staged
// build (an lstat of its path, or an fstat of a descriptor of it), the person turns a folder on
// its path into a symbolic link to a folder of root's, as a person racing the helper would. Once.
//   PELK_SWAP_WATCH   the staged build's path, as the helper is given it
//   PELK_SWAP_FOLDER  the folder on that path turned into a link (it is moved to FOLDER.before)
//   PELK_SWAP_TARGET  where the link then leads
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int swapped;
static int known;
static dev_t watched_dev;
static ino_t watched_ino;

typedef int (*PathStat) (const char *, struct stat *);
typedef int (*FdStat) (int, struct stat *);

__attribute__ ((constructor)) static void
learn (void)
{
  const char *watch = getenv ("PELK_SWAP_WATCH");
  PathStat real = (PathStat) dlsym (RTLD_NEXT, "lstat");
  struct stat st;
  if (watch != NULL && real != NULL && real (watch, &st) == 0) {
    watched_dev = st.st_dev;
    watched_ino = st.st_ino;
    known = 1;
  }
}

static void
swap (void)
{
  const char *folder = getenv ("PELK_SWAP_FOLDER");
  const char *target = getenv ("PELK_SWAP_TARGET");
  if (swapped || folder == NULL || target == NULL)
    return;
  swapped = 1;
  char before[4096];
  snprintf (before, sizeof before, "%s.before", folder);
  if (rename (folder, before) != 0 || symlink (target, folder) != 0)
    fprintf (stderr, "swap-after-look: the swap failed\n");
}

static int
looked_by_path (const char *name, const char *path, struct stat *st)
{
  PathStat real = (PathStat) dlsym (RTLD_NEXT, name);
  const int rc = real (path, st);
  const char *watch = getenv ("PELK_SWAP_WATCH");
  if (rc == 0 && watch != NULL && strcmp (path, watch) == 0)
    swap ();
  return rc;
}

static int
looked_by_fd (const char *name, int fd, struct stat *st)
{
  FdStat real = (FdStat) dlsym (RTLD_NEXT, name);
  const int rc = real (fd, st);
  if (rc == 0 && known && st->st_dev == watched_dev && st->st_ino == watched_ino)
    swap ();
  return rc;
}

int lstat (const char *path, struct stat *st) { return looked_by_path ("lstat", path, st); }
int lstat64 (const char *path, struct stat64 *st) { return looked_by_path ("lstat64", path, (struct stat *) st); }
int stat (const char *path, struct stat *st) { return looked_by_path ("stat", path, st); }
int stat64 (const char *path, struct stat64 *st) { return looked_by_path ("stat64", path, (struct stat *) st); }
int fstat (int fd, struct stat *st) { return looked_by_fd ("fstat", fd, st); }
int fstat64 (int fd, struct stat64 *st) { return looked_by_fd ("fstat64", fd, (struct stat *) st); }
