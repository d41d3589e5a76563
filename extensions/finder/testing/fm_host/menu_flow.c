// fm-host-menu-flow: one account's file manager showing a drive's file and using the PELK DRIVE
// menu on it, for the flow tests of two accounts.
//   fm-host-menu-flow MODULE UID FILE_URI RELEASE
// As root it becomes UID, loads MODULE with fm-host and shows the file (in its folder) until the
// module has started its program and the file carries an emblem; then asks the file's menu until it
// offers "Versions…" and chooses it, and asks again for "Make Online Only" and chooses that; then it
// keeps the file manager running (so its pelk-finder goes on) until the file RELEASE exists. It
// prints, on standard error, every line the module logs as "log: LINE" and each step it takes as
// "step: ..."; a step that does not come about prints "failed: STEP" and ends it with exit 1.
// Every wait is bounded (60 s, which no machine reaches).
#define _GNU_SOURCE
#include <errno.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "extensions/finder/testing/fm_host/fm_host.h"

static gboolean started;

static void
on_log (const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer data)
{
  (void) domain;
  (void) level;
  (void) data;
  fprintf (stderr, "log: %s\n", message);
  if (g_str_has_prefix (message, "started "))
    started = TRUE;
}

static int
fail (const char *step)
{
  fprintf (stderr, "failed: %s\n", step);
  return 1;
}

static gint64
bound (void)
{
  return g_get_monotonic_time () + 60 * G_USEC_PER_SEC;
}

static void
turn (void)
{
  g_main_context_iteration (NULL, FALSE);
  g_usleep (20 * 1000);
}

// The entry of the PELK DRIVE submenu whose title begins with `title`, enabled (a new reference),
// or NULL.
static NautilusMenuItem *
entry (FmHost *host, FmFile *file, const char *title, GString *seen)
{
  GList *files = g_list_append (NULL, file);
  GList *items = fm_host_file_items (host, files);
  g_list_free (files);
  NautilusMenuItem *found = NULL;
  g_string_truncate (seen, 0);
  for (GList *i = items; i != NULL; i = i->next) {
    NautilusMenu *submenu = NULL;
    g_object_get (i->data, "menu", &submenu, NULL);
    if (submenu == NULL)
      continue;
    GList *entries = nautilus_menu_get_items (submenu);
    for (GList *e = entries; e != NULL; e = e->next) {
      g_autofree char *label = NULL;
      gboolean sensitive = FALSE;
      g_object_get (e->data, "label", &label, "sensitive", &sensitive, NULL);
      g_string_append_printf (seen, "%s%s%s", seen->len ? " | " : "", label, sensitive ? "" : " (off)");
      if (found == NULL && sensitive && g_str_has_prefix (label, title))
        found = g_object_ref (e->data);
    }
    nautilus_menu_item_list_free (entries);
    g_object_unref (submenu);
  }
  nautilus_menu_item_list_free (items);
  return found;
}

static gboolean
choose (FmHost *host, FmFile *file, const char *title)
{
  g_autoptr (GString) seen = g_string_new (NULL);
  const gint64 until = bound ();
  NautilusMenuItem *item = NULL;
  while ((item = entry (host, file, title, seen)) == NULL && g_get_monotonic_time () < until) {
    fm_host_ask (host, file);
    turn ();
  }
  fprintf (stderr, "step: menu %s\n", seen->str);
  if (item == NULL)
    return FALSE;
  nautilus_menu_item_activate (item);
  g_object_unref (item);
  fprintf (stderr, "step: chose %s\n", title);
  return TRUE;
}

int
main (int argc, char **argv)
{
  if (argc != 5) {
    fprintf (stderr, "usage: fm-host-menu-flow MODULE UID FILE_URI RELEASE\n");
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
    return fail ("load the module");
  }
  const char *uri = argv[3];
  g_autofree char *folder = g_path_get_dirname (uri);
  FmFile *file = fm_file_new (uri, folder);
  int rc = 0;
  gint64 until = bound ();
  while ((!started || fm_file_emblems (file)[0] == '\0') && g_get_monotonic_time () < until) {
    fm_host_ask (host, file);
    turn ();
  }
  if (!started) {
    rc = fail ("the module starts pelk-finder");
  } else if (fm_file_emblems (file)[0] == '\0') {
    rc = fail ("the file gets its emblem");
  } else {
    fprintf (stderr, "step: emblem %s\n", fm_file_emblems (file));
    if (!choose (host, file, "Versions\u2026"))
      rc = fail ("choose Versions\u2026");
    else if (!choose (host, file, "Make Online Only"))
      rc = fail ("choose Make Online Only");
  }
  if (rc == 0) {
    until = bound ();
    while (access (argv[4], F_OK) != 0 && g_get_monotonic_time () < until)
      turn ();
    if (access (argv[4], F_OK) != 0)
      rc = fail ("released by the test");
    else
      fprintf (stderr, "step: released\n");
  }
  g_object_unref (file);
  fm_host_shutdown (host);
  return rc;
}
