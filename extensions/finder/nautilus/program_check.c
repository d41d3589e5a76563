// pelk-finder-program-check PROGRAM: the file-manager install step's question, asked before it names
// PROGRAM in the machine's file: would the module start it? The account judged is the program's
// owner, the one account whose file manager could start a copy that is not root's. Prints "root"
// (every account's file manager starts it) or "account UID" (only that account's, once it has a
// drive mounted) and exits 0; otherwise prints why not on standard error and exits 1.
#define _GNU_SOURCE  // O_PATH
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "extensions/finder/nautilus/program_trust.h"

int
main (int argc, char **argv)
{
  if (argc != 2) {
    fprintf (stderr, "usage: pelk-finder-program-check PROGRAM\n");
    return 2;
  }
  // Only whose it is comes from this first look; the judgement opens the path again, all of it.
  struct stat st;
  const int first = open (argv[1], O_PATH | O_NOFOLLOW | O_CLOEXEC);
  const uid_t owner = first >= 0 && fstat (first, &st) == 0 ? st.st_uid : 0;
  if (first >= 0)
    close (first);
  char *why = NULL;
  PelkOwnership ownership;
  const int fd = pelk_program_open (argv[1], owner, &ownership, &why);
  if (fd < 0) {
    fprintf (stderr, "%s\n", why);
    g_free (why);
    return 1;
  }
  close (fd);
  if (ownership == PELK_OWNED_BY_ROOT)
    printf ("root\n");
  else
    printf ("account %u\n", (unsigned) owner);
  return 0;
}
