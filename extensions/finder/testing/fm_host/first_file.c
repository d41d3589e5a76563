// fm-host-first-file: one account's file manager meeting its first file, for the tests of which
// program the module starts.
//   fm-host-first-file MODULE UID [LINK TARGET]
// As root it becomes UID (groups, gid and uid), loads MODULE with fm-host and shows it one file,
// printing every line the module logs as "log: LINE". With LINK and TARGET it then mounts a drive
// the way the application's desktop route does (LINK, in the mount root, made a symbolic link to
// TARGET) and shows the file again until the module starts its program. When the module started
// one, it waits for the program's witness (the file PELK_WITNESS names, see finder_witness.c) and
// prints "witness: LINE". Every wait is bounded; exit 0 when it ran through, 1 otherwise.
#define _GNU_SOURCE
#include <errno.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "extensions/finder/testing/fm_host/fm_host.h"

static gboolean started;
static char started_pid[32];

static void
on_log (const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer data)
{
  (void) domain;
  (void) level;
  (void) data;
  printf ("log: %s\n", message);
  fflush (stdout);
  if (g_str_has_prefix (message, "started ")) {
    started = TRUE;
    // "started PROGRAM (PID)"
    const char *open = strrchr (message, '(');
    if (open != NULL)
      g_strlcpy (started_pid, open + 1, MIN (sizeof started_pid, strcspn (open + 1, ")") + 1));
  }
}

// The started program as the kernel runs it: it has been executed by the time the module says it
// started (the launcher waits for the exec), and it lives until the module closes its socket.
static int
report_program (void)
{
  g_autofree char *status_path = g_strdup_printf ("/proc/%s/status", started_pid);
  g_autofree char *exe_path = g_strdup_printf ("/proc/%s/exe", started_pid);
  g_autofree char *status = NULL;
  g_autofree char *exe = g_file_read_link (exe_path, NULL);
  if (started_pid[0] == '\0' || !g_file_get_contents (status_path, &status, NULL, NULL) || exe == NULL) {
    printf ("program: gone\n");
    return 1;
  }
  const char *uids = strstr (status, "\nUid:");
  unsigned real = 0, effective = 0;
  if (uids == NULL || sscanf (uids, "\nUid: %u %u", &real, &effective) != 2) {
    printf ("program: no uid\n");
    return 1;
  }
  printf ("program: uid=%u euid=%u exe=%s\n", real, effective, exe);
  return 0;
}

// Runs the file manager's main context until `done` or 60 s, a bound no machine reaches.
static gboolean
until_started (FmHost *host, FmFile *file, gboolean ask)
{
  const gint64 bound = g_get_monotonic_time () + 60 * G_USEC_PER_SEC;
  while (!started) {
    if (g_get_monotonic_time () > bound)
      return FALSE;
    if (ask)
      fm_host_ask (host, file);
    g_main_context_iteration (NULL, FALSE);
    g_usleep (20 * 1000);
  }
  return TRUE;
}

int
main (int argc, char **argv)
{
  if (argc != 3 && argc != 5) {
    fprintf (stderr, "usage: fm-host-first-file MODULE UID [LINK TARGET]\n");
    return 2;
  }
  const uid_t uid = (uid_t) strtoul (argv[2], NULL, 10);
  char *error = NULL;
  if (!fm_host_become (uid, &error)) {
    fprintf (stderr, "%s\n", error);
    return 1;
  }
  g_log_set_handler ("pelkDrive", G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION, on_log, NULL);
  FmHost *host = fm_host_load (argv[1], &error);
  if (host == NULL) {
    fprintf (stderr, "%s\n", error);
    return 1;
  }
  FmFile *file = fm_file_new ("file:///first/file.txt", "file:///first");
  fm_host_ask (host, file);
  int rc = 0;
  if (argc == 5) {
    if (started || symlink (argv[4], argv[3]) != 0 || !until_started (host, file, TRUE)) {
      fprintf (stderr, "the module did not start its program once the drive was mounted\n");
      rc = 1;
    }
  }
  const char *witness = getenv ("PELK_WITNESS");
  if (started && witness != NULL) {
    const gint64 bound = g_get_monotonic_time () + 60 * G_USEC_PER_SEC;
    char *line = NULL;
    while (!g_file_get_contents (witness, &line, NULL, NULL) && g_get_monotonic_time () < bound) {
      g_main_context_iteration (NULL, FALSE);
      g_usleep (20 * 1000);
    }
    if (line != NULL) {
      printf ("witness: %s", line);
      g_free (line);
    } else {
      printf ("witness: none\n");
      rc = 1;
    }
  } else if (started && report_program () != 0) {
    rc = 1;
  }
  fflush (stdout);
  g_object_unref (file);
  fm_host_shutdown (host);
  return rc;
}
