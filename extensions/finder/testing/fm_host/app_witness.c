// pelk-app-witness: a program a copy of the tests holds as its pelkDrive, the application that
// pelk-finder hands links to. Started with a link, it appends to the file PELK_APP_SEEN names one
// line "pid=P uid=U exe=PATH link=LINK" (PATH: the executable the kernel runs). For a
// make-online-only question it then says yes as the application does, the signal
// OnlineOnlyConfirmed(token) on the session bus, and stays on the bus (pelk-finder asks the bus
// which process sent it and looks at that process) until it is killed or 120 s have passed.
#define _GNU_SOURCE
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void
note (const char *path, const char *line)
{
  FILE *f = fopen (path, "a");
  if (f == NULL)
    return;
  fprintf (f, "%s\n", line);
  fclose (f);
}

int
main (int argc, char **argv)
{
  const char *seen = getenv ("PELK_APP_SEEN");
  if (argc != 2 || seen == NULL)
    return 2;
  g_autofree char *exe = g_file_read_link ("/proc/self/exe", NULL);
  g_autofree char *line = g_strdup_printf ("pid=%d uid=%u exe=%s link=%s", (int) getpid (), (unsigned) getuid (),
                                           exe ? exe : "?", argv[1]);
  note (seen, line);
  const char *question = "pelkdrive://confirm-online-only?";
  if (!g_str_has_prefix (argv[1], question))
    return 0;
  const char *token = strstr (argv[1], "token=");
  if (token == NULL)
    return 1;
  token += strlen ("token=");
  g_autofree char *value = g_strndup (token, strcspn (token, "&"));
  g_autoptr (GError) error = NULL;
  g_autoptr (GDBusConnection) bus = g_bus_get_sync (G_BUS_TYPE_SESSION, NULL, &error);
  if (bus == NULL) {
    g_autofree char *failed = g_strdup_printf ("no bus: %s", error->message);
    note (seen, failed);
    return 1;
  }
  if (!g_dbus_connection_emit_signal (bus, NULL, "/com/omberlux/pelkos/finder", "com.omberlux.pelkos.finder",
                                      "OnlineOnlyConfirmed", g_variant_new ("(s)", value), &error)
      || !g_dbus_connection_flush_sync (bus, NULL, &error)) {
    g_autofree char *failed = g_strdup_printf ("no yes said: %s", error->message);
    note (seen, failed);
    return 1;
  }
  g_autofree char *said = g_strdup_printf ("pid=%d said yes to %s", (int) getpid (), value);
  note (seen, said);
  alarm (120);
  for (;;)
    pause ();
}
