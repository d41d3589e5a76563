// pelk-finder-witness: a program the trust tests name as pelk-finder. It writes, to the file that
// PELK_WITNESS names, the uid it runs as and the name the kernel executed it by (AT_EXECFN: a
// "/dev/fd/N" when it was executed from a descriptor, the path otherwise), then ends.
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <unistd.h>

int
main (void)
{
  const char *out = getenv ("PELK_WITNESS");
  if (out == NULL)
    return 2;
  char part[4096];
  snprintf (part, sizeof part, "%s.part", out);
  FILE *f = fopen (part, "w");
  if (f == NULL)
    return 1;
  const char *execfn = (const char *) getauxval (AT_EXECFN);
  fprintf (f, "uid=%u execfn=%s\n", (unsigned) getuid (), execfn ? execfn : "?");
  if (fclose (f) != 0 || rename (part, out) != 0)
    return 1;
  return 0;
}
