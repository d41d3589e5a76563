// libpelkdrive-nautilus: the module the file manager loads. It gives the drives' items their
// emblems and relays; the badging itself is pelk-finder's, which the module starts over a socketpair
// (descriptor 3 in the child), since the daemon admits that program and not the file manager.
//
// For every item the file manager shows, the module answers at once with the emblem last set for
// it and forwards the question ("request"); pelk-finder answers with "badge" lines whenever the
// item's emblem changes, and the module invalidates the item's info so the file manager asks again,
// which the emblem store answers without forwarding. A folder is observed ("begin") from the first
// info of a child of it the module sees until the last such info is finalised ("end").
//
// Only items under the roots pelk-finder names are forwarded. Before the first roots arrive every
// item is merely remembered (weakly); the roots then invalidate those under them, so each is asked
// about again and forwarded. A pelk-finder that dies is started again at a later request (the
// launch policy's spacing); meanwhile the last roots and emblems still answer.
//
// The module is loaded into every account's file manager, and pelk-finder runs as that account: it
// is started only when neither it nor any folder above it can be changed by another account
// (program_trust.h), and it is started from the descriptor that was judged. An account's own copy
// is started once that account has a drive mounted (drive_presence.h); the administrator's copy
// at the first item shown.
//
// The PELK DRIVE menu: when the file manager asks for the items of a selection, the module sends
// the selection ("menu") and waits at most 0.45 s for pelk-finder's entries ("items"), reading the
// badge lines that arrive meanwhile as usual; no answer in time, no items. The entries become a
// "PELK DRIVE" item with a submenu; a chosen entry sends its action back with the selection the
// menu was built for ("activate").
//
// Thread-safety: the file manager calls the provider on its main thread, and the relay's sources
// run in its main context; nothing here is touched from another thread.
#define _GNU_SOURCE  // O_PATH, fexecve
#define G_LOG_DOMAIN "pelkDrive"

#include <errno.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <limits.h>
#include <string.h>
#include <glib-unix.h>
#include <nautilus-extension.h>
#include <sys/socket.h>
#include <unistd.h>

#include "extensions/finder/nautilus/drive_presence.h"
#include "extensions/finder/nautilus/emblem_store.h"
#include "extensions/finder/nautilus/launch_policy.h"
#include "extensions/finder/nautilus/program_trust.h"
#include "extensions/finder/nautilus/relay_lines.h"

#include <poll.h>
#include <sys/stat.h>

#if !defined(PELK_FINDER_PROGRAM) && !defined(PELK_FINDER_PROGRAM_FILE)
#error "PELK_FINDER_PROGRAM, or the file PELK_FINDER_PROGRAM_FILE naming it, is the pelk-finder this module starts"
#endif

// A module that stops being read is dropped past this much unsent, rather than growing inside the
// file manager.
#define PELK_MOST_UNSENT (4 * 1024 * 1024)

// How long the file manager's menu waits for pelk-finder: its own 0.4 s budget and the building.
#define PELK_MENU_WAIT_US (450 * 1000)

typedef struct {
  GObject parent_instance;
} PelkBadgeProvider;

typedef struct {
  GObjectClass parent_class;
} PelkBadgeProviderClass;

// What the module remembers of one live info, for when it is finalised.
typedef struct {
  char *uri;
  char *parent;
} Seen;

static struct {
  PelkEmblemStore *store;
  PelkLaunchPolicy policy;
  PelkRelayReader *reader;
  GSubprocess *child;
  int fd;
  guint read_source;
  guint write_source;
  GString *unsent;
  GPtrArray *roots;    // GFile*; NULL until pelk-finder names them
  GHashTable *infos;   // uri -> NautilusFileInfo* (weakly held)
  GHashTable *folders; // parent uri -> count of its children's live infos
  guint menu_serial;   // the last menu asked for
  char **menu_answer;  // its entries, once they came
  gboolean said_put_off; // the log told once that the account's own copy waits for a drive
} relay = { .fd = -1 };

static void drop_peer (const char *why);

// Whether the item is a drive's top or lies below one.
static gboolean
at_or_under_roots (const char *uri, gboolean top_too)
{
  if (relay.roots == NULL || uri == NULL)
    return FALSE;
  g_autoptr (GFile) file = g_file_new_for_uri (uri);
  for (guint i = 0; i < relay.roots->len; i++) {
    GFile *root = g_ptr_array_index (relay.roots, i);
    if ((top_too && g_file_equal (file, root)) || g_file_has_prefix (file, root))
      return TRUE;
  }
  return FALSE;
}

// A folder on screen that pelk-finder is to poll: a drive's top or a folder inside one.
static gboolean
under_roots (const char *uri)
{
  return at_or_under_roots (uri, TRUE);
}

// An item that can carry a badge. A drive's top has no record in any listing: the file manager asks
// about the folder it shows, but forwarding that would only have pelk-finder look for it for 5 s
// in the folder above the drive, which lies on no drive, and log so every quarter second.
static gboolean
badged (const char *uri)
{
  return at_or_under_roots (uri, FALSE);
}

static gboolean
flush_unsent (void)
{
  while (relay.unsent->len > 0) {
    ssize_t put = send (relay.fd, relay.unsent->str, relay.unsent->len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0 && errno == EINTR)
      continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return TRUE;
    if (put < 0) {
      drop_peer ("the line to pelk-finder broke");
      return FALSE;
    }
    g_string_erase (relay.unsent, 0, put);
  }
  return TRUE;
}

static gboolean
on_writable (int fd, GIOCondition condition, gpointer data)
{
  (void) fd;
  (void) condition;
  (void) data;
  if (!flush_unsent ())
    return G_SOURCE_REMOVE;
  if (relay.unsent->len > 0)
    return G_SOURCE_CONTINUE;
  relay.write_source = 0;
  return G_SOURCE_REMOVE;
}

static void
send_fields (const char *const *fields)
{
  if (relay.fd < 0)
    return;
  g_autofree char *line = pelk_relay_format (fields);
  if (line == NULL)
    return;  // a URI holding a line end would be another message: not sent
  g_string_append (relay.unsent, line);
  if (relay.unsent->len > PELK_MOST_UNSENT) {
    drop_peer ("pelk-finder stopped reading");
    return;
  }
  if (!flush_unsent ())
    return;
  if (relay.unsent->len > 0 && relay.write_source == 0)
    relay.write_source = g_unix_fd_add (relay.fd, G_IO_OUT, on_writable, NULL);
}

static void
send2 (const char *verb, const char *uri)
{
  const char *fields[] = { verb, uri, NULL };
  send_fields (fields);
}

static void
invalidate_under_roots (void)
{
  GHashTableIter it;
  gpointer uri, info;
  g_hash_table_iter_init (&it, relay.infos);
  while (g_hash_table_iter_next (&it, &uri, &info))
    if (badged (uri))
      nautilus_file_info_invalidate_extension_info (info);
}

static void
take_roots (char **fields)
{
  g_clear_pointer (&relay.roots, g_ptr_array_unref);
  relay.roots = g_ptr_array_new_with_free_func (g_object_unref);
  for (char **f = fields + 1; *f != NULL; f++)
    g_ptr_array_add (relay.roots, g_file_new_for_uri (*f));
  g_debug ("watching %u top(s) of drives", relay.roots->len);
  // The new pelk-finder knows nothing of the folders on screen.
  GHashTableIter it;
  gpointer folder;
  g_hash_table_iter_init (&it, relay.folders);
  while (g_hash_table_iter_next (&it, &folder, NULL))
    if (under_roots (folder))
      send2 ("begin", folder);
  invalidate_under_roots ();
}

static void
take_badge (const char *uri, const char *identifier)
{
  if (!pelk_emblem_store_set (relay.store, uri, identifier))
    return;
  g_debug ("emblem %s%s on %s", identifier[0] ? "pelk-" : "(none)", identifier, uri);
  NautilusFileInfo *info = g_hash_table_lookup (relay.infos, uri);
  if (info == NULL)
    return;
  pelk_emblem_store_mark_invalidated (relay.store, uri);
  nautilus_file_info_invalidate_extension_info (info);
}

static void
take_items (char **fields)
{
  if (fields[1] == NULL || g_ascii_strtoull (fields[1], NULL, 10) != relay.menu_serial)
    return;  // the answer to a menu the file manager has stopped waiting for
  g_strfreev (relay.menu_answer);
  relay.menu_answer = g_strdupv (fields + 2);
}

// Handles every whole line read so far; FALSE once the peer was dropped.
static gboolean
take_lines (void)
{
  char **fields;
  while ((fields = pelk_relay_reader_next (relay.reader)) != NULL) {
    guint n = g_strv_length (fields);
    if (g_strcmp0 (fields[0], "roots") == 0)
      take_roots (fields);
    else if (g_strcmp0 (fields[0], "badge") == 0 && n == 3)
      take_badge (fields[1], fields[2]);
    else if (g_strcmp0 (fields[0], "items") == 0)
      take_items (fields);
    g_strfreev (fields);
    if (relay.fd < 0)
      return FALSE;
  }
  return TRUE;
}

static gboolean
on_readable (int fd, GIOCondition condition, gpointer data)
{
  (void) condition;
  (void) data;
  char bytes[16384];
  for (;;) {
    ssize_t got = read (fd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return G_SOURCE_CONTINUE;
    if (got <= 0 || !pelk_relay_reader_feed (relay.reader, bytes, (gsize) got)) {
      relay.read_source = 0;  // this source ends by returning REMOVE
      drop_peer (got <= 0 ? "pelk-finder ended" : "pelk-finder sent a line past the limit");
      return G_SOURCE_REMOVE;
    }
    if (!take_lines ())
      return G_SOURCE_REMOVE;  // an answer could not be sent and the peer was dropped
    // A line holding a NUL spends the reader without a failed feed: a spent reader refuses even nothing.
    if (!pelk_relay_reader_feed (relay.reader, "", 0)) {
      relay.read_source = 0;
      drop_peer ("pelk-finder sent a NUL");
      return G_SOURCE_REMOVE;
    }
  }
}

static void
drop_peer (const char *why)
{
  if (relay.fd < 0)
    return;
  g_debug ("%s; starting it again at the next request", why);
  if (relay.read_source != 0)
    g_source_remove (relay.read_source);
  if (relay.write_source != 0)
    g_source_remove (relay.write_source);
  relay.read_source = relay.write_source = 0;
  close (relay.fd);
  relay.fd = -1;
  g_string_truncate (relay.unsent, 0);
  g_clear_pointer (&relay.reader, pelk_relay_reader_free);
  // The roots are kept: until the next pelk-finder names them again, the items under them are
  // still answered from the emblem store.
  if (relay.child != NULL) {
    // It ends on its own once its end of the pair closes; this only hurries one that hangs.
    g_subprocess_force_exit (relay.child);
    g_clear_object (&relay.child);
  }
  pelk_launch_policy_died (&relay.policy);
}

// The program to start. The installed module is shared by every copy on the machine, so the
// administrator's install step names the copy's pelk-finder in a file; that file counts only when
// it and every folder above it are root's and nobody else may write them, or any user could make
// the file manager start their program. It is read through the descriptor that was judged.
static char *
finder_program (void)
{
#ifdef PELK_FINDER_PROGRAM
  return g_strdup (PELK_FINDER_PROGRAM);
#else
  g_autofree char *why = NULL;
  const int fd = pelk_root_file_open (PELK_FINDER_PROGRAM_FILE, &why);
  if (fd < 0) {
    g_warning ("pelk-finder not started: %s is not root's alone: %s", PELK_FINDER_PROGRAM_FILE, why);
    return NULL;
  }
  g_autoptr (GString) text = g_string_new (NULL);
  char bytes[4096];
  ssize_t got;
  while (text->len <= PATH_MAX && ((got = read (fd, bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR)))
    if (got > 0)
      g_string_append_len (text, bytes, got);
  close (fd);
  g_strstrip (text->str);
  if (!g_path_is_absolute (text->str) || strlen (text->str) > PATH_MAX) {
    g_warning ("pelk-finder not started: %s names no absolute path", PELK_FINDER_PROGRAM_FILE);
    return NULL;
  }
  return g_strdup (text->str);
#endif
}

// The program's descriptor, judged before the fork: the child executes that file and no other,
// whatever its path names by then. Close-on-exec, so the program does not inherit it.
#define PELK_PROGRAM_FD 4
static char *exec_argv[2];
extern char **environ;

static void
exec_judged (gpointer data)
{
  (void) data;
  fcntl (PELK_PROGRAM_FD, F_SETFD, FD_CLOEXEC);
  fexecve (PELK_PROGRAM_FD, exec_argv, environ);
  _exit (127);
}

static void
start_finder (gint64 now)
{
  g_autofree char *program = finder_program ();
  if (program == NULL) {
    pelk_launch_policy_started (&relay.policy, now);
    pelk_launch_policy_died (&relay.policy);
    return;
  }
  // It runs as this account: only a program no other account can change, and one of the
  // account's own only once the account has a drive (so a copy the account never uses is not run
  // at every file it looks at).
  g_autofree char *why = NULL;
  PelkOwnership ownership;
  const int program_fd = pelk_program_open (program, geteuid (), &ownership, &why);
  if (program_fd < 0) {
    g_warning ("pelk-finder not started: %s", why);
    pelk_launch_policy_started (&relay.policy, now);
    pelk_launch_policy_died (&relay.policy);
    return;
  }
  if (ownership == PELK_OWNED_BY_ACCOUNT) {
    g_autofree char *mount_root = pelk_mount_root ();
    if (!pelk_drive_mounted (mount_root)) {
      if (!relay.said_put_off)
        g_debug ("pelk-finder not started yet: %s is this account's own, and no drive is mounted in %s", program,
                 mount_root);
      relay.said_put_off = TRUE;
      close (program_fd);
      pelk_launch_policy_put_off (&relay.policy, now);
      return;
    }
  }
  pelk_launch_policy_started (&relay.policy, now);
  int pair[2];
  if (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    g_warning ("pelk-finder not started: no socketpair (%s)", g_strerror (errno));
    close (program_fd);
    pelk_launch_policy_died (&relay.policy);
    return;
  }
  g_autoptr (GSubprocessLauncher) launcher = g_subprocess_launcher_new (G_SUBPROCESS_FLAGS_STDIN_INHERIT);
  g_subprocess_launcher_take_fd (launcher, pair[1], 3);
  g_subprocess_launcher_take_fd (launcher, program_fd, PELK_PROGRAM_FD);
  g_free (exec_argv[0]);
  exec_argv[0] = g_strdup (program);
  g_subprocess_launcher_set_child_setup (launcher, exec_judged, NULL, NULL);
  g_autoptr (GError) error = NULL;
  relay.child = g_subprocess_launcher_spawn (launcher, &error, program, NULL);
  if (relay.child == NULL) {
    g_warning ("pelk-finder not started: %s", error->message);
    close (pair[0]);
    pelk_launch_policy_died (&relay.policy);
    return;
  }
  relay.fd = pair[0];
  g_unix_set_fd_nonblocking (relay.fd, TRUE, NULL);
  relay.reader = pelk_relay_reader_new ();
  relay.read_source = g_unix_fd_add (relay.fd, G_IO_IN | G_IO_HUP | G_IO_ERR, on_readable, NULL);
  g_debug ("started %s (%s)", program, g_subprocess_get_identifier (relay.child));
}

static void
info_gone (gpointer data, GObject *where)
{
  Seen *seen = data;
  if (g_hash_table_lookup (relay.infos, seen->uri) == (gpointer) where)
    g_hash_table_remove (relay.infos, seen->uri);
  pelk_emblem_store_forget_info (relay.store, seen->uri);
  if (seen->parent != NULL) {
    guint left = GPOINTER_TO_UINT (g_hash_table_lookup (relay.folders, seen->parent));
    if (left <= 1) {
      g_hash_table_remove (relay.folders, seen->parent);
      if (under_roots (seen->parent))
        send2 ("end", seen->parent);
    } else {
      g_hash_table_insert (relay.folders, g_strdup (seen->parent), GUINT_TO_POINTER (left - 1));
    }
  }
  g_free (seen->uri);
  g_free (seen->parent);
  g_free (seen);
}

// Remembers a live info weakly, and counts it for its folder's observing.
static void
track (NautilusFileInfo *file, const char *uri)
{
  if (g_hash_table_lookup (relay.infos, uri) == (gpointer) file)
    return;
  Seen *seen = g_new0 (Seen, 1);
  seen->uri = g_strdup (uri);
  seen->parent = nautilus_file_info_get_parent_uri (file);
  if (seen->parent != NULL && seen->parent[0] == '\0')
    g_clear_pointer (&seen->parent, g_free);
  g_object_weak_ref (G_OBJECT (file), info_gone, seen);
  g_hash_table_insert (relay.infos, g_strdup (uri), file);
  g_debug ("the file manager shows %s", uri);
  if (seen->parent != NULL) {
    guint had = GPOINTER_TO_UINT (g_hash_table_lookup (relay.folders, seen->parent));
    g_hash_table_insert (relay.folders, g_strdup (seen->parent), GUINT_TO_POINTER (had + 1));
    if (had == 0 && under_roots (seen->parent))
      send2 ("begin", seen->parent);
  }
}

static NautilusOperationResult
update_file_info (NautilusInfoProvider *provider, NautilusFileInfo *file, GClosure *update_complete,
                  NautilusOperationHandle **handle)
{
  (void) provider;
  (void) update_complete;
  (void) handle;
  g_autofree char *uri = nautilus_file_info_get_uri (file);
  if (uri == NULL)
    return NAUTILUS_OPERATION_COMPLETE;
  const gint64 now = g_get_monotonic_time ();
  if (relay.fd < 0 && pelk_launch_policy_due (&relay.policy, now))
    start_finder (now);
  track (file, uri);
  if (!badged (uri))
    return NAUTILUS_OPERATION_COMPLETE;
  const char *emblem = NULL;
  if (pelk_emblem_store_request (relay.store, uri, &emblem))
    send2 ("request", uri);
  if (emblem != NULL)
    nautilus_file_info_add_emblem (file, emblem);
  return NAUTILUS_OPERATION_COMPLETE;
}

static void
cancel_update (NautilusInfoProvider *provider, NautilusOperationHandle *handle)
{
  (void) provider;
  (void) handle;  // every answer is complete at once: nothing is ever in progress
}

// Waits for the answer to the menu just asked, reading what pelk-finder sends meanwhile, until the
// deadline (monotonic microseconds).
static void
wait_for_items (gint64 deadline)
{
  while (relay.fd >= 0 && relay.menu_answer == NULL) {
    gint64 left = deadline - g_get_monotonic_time ();
    if (left <= 0)
      return;
    struct pollfd p = { .fd = relay.fd, .events = POLLIN | (relay.unsent->len > 0 ? POLLOUT : 0) };
    int ready = poll (&p, 1, (int) ((left + 999) / 1000));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return;
    if ((p.revents & POLLOUT) && !flush_unsent ())
      return;
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
      continue;
    char bytes[16384];
    ssize_t got = read (relay.fd, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      continue;
    if (got <= 0 || !pelk_relay_reader_feed (relay.reader, bytes, (gsize) got)) {
      drop_peer (got <= 0 ? "pelk-finder ended" : "pelk-finder sent a line past the limit");
      return;
    }
    if (!take_lines ())
      return;
    if (!pelk_relay_reader_feed (relay.reader, "", 0)) {
      drop_peer ("pelk-finder sent a NUL");
      return;
    }
  }
}

static void
on_entry_activated (NautilusMenuItem *item, gpointer data)
{
  (void) data;
  const char *action = g_object_get_data (G_OBJECT (item), "pelk-action");
  char **uris = g_object_get_data (G_OBJECT (item), "pelk-selection");
  if (action == NULL || uris == NULL)
    return;
  g_autoptr (GPtrArray) fields = g_ptr_array_new ();
  g_ptr_array_add (fields, (gpointer) "activate");
  g_ptr_array_add (fields, (gpointer) action);
  for (char **u = uris; *u != NULL; u++)
    g_ptr_array_add (fields, *u);
  g_ptr_array_add (fields, NULL);
  send_fields ((const char *const *) fields->pdata);
}

static GList *
get_file_items (NautilusMenuProvider *provider, GList *files)
{
  (void) provider;
  g_autoptr (GPtrArray) uris = g_ptr_array_new_with_free_func (g_free);
  gboolean any = FALSE;
  for (GList *f = files; f != NULL; f = f->next) {
    char *uri = nautilus_file_info_get_uri (f->data);
    if (uri == NULL)
      continue;
    any = any || badged (uri);
    g_ptr_array_add (uris, uri);
  }
  if (!any || relay.fd < 0)
    return NULL;
  g_ptr_array_add (uris, NULL);
  g_clear_pointer (&relay.menu_answer, g_strfreev);
  relay.menu_serial++;
  g_autofree char *serial = g_strdup_printf ("%u", relay.menu_serial);
  g_autoptr (GPtrArray) fields = g_ptr_array_new ();
  g_ptr_array_add (fields, (gpointer) "menu");
  g_ptr_array_add (fields, serial);
  for (guint i = 0; i + 1 < uris->len; i++)
    g_ptr_array_add (fields, g_ptr_array_index (uris, i));
  g_ptr_array_add (fields, NULL);
  send_fields ((const char *const *) fields->pdata);
  wait_for_items (g_get_monotonic_time () + PELK_MENU_WAIT_US);
  char **answer = g_steal_pointer (&relay.menu_answer);
  if (answer == NULL) {
    g_debug ("no menu: pelk-finder did not answer in time");
    return NULL;
  }
  guint n = g_strv_length (answer);
  if (n < 3 || n % 3 != 0) {
    g_strfreev (answer);
    return NULL;
  }
  NautilusMenu *submenu = nautilus_menu_new ();
  for (guint i = 0; i < n; i += 3) {
    g_autofree char *name = g_strdup_printf ("PelkDrive::entry-%u", i / 3);
    NautilusMenuItem *entry = nautilus_menu_item_new (name, answer[i], NULL, NULL);
    g_object_set (entry, "sensitive", g_strcmp0 (answer[i + 1], "1") == 0, NULL);
    if (answer[i + 2][0] != '\0') {
      g_object_set_data_full (G_OBJECT (entry), "pelk-action", g_strdup (answer[i + 2]), g_free);
      g_object_set_data_full (G_OBJECT (entry), "pelk-selection", g_strdupv ((char **) uris->pdata),
                              (GDestroyNotify) g_strfreev);
      g_signal_connect (entry, "activate", G_CALLBACK (on_entry_activated), NULL);
    }
    nautilus_menu_append_item (submenu, entry);
    g_object_unref (entry);
  }
  g_strfreev (answer);
  NautilusMenuItem *top = nautilus_menu_item_new ("PelkDrive::menu", "PELK DRIVE", NULL, NULL);
  nautilus_menu_item_set_submenu (top, submenu);
  g_object_unref (submenu);
  return g_list_append (NULL, top);
}

static GList *
get_background_items (NautilusMenuProvider *provider, NautilusFileInfo *folder)
{
  (void) provider;
  (void) folder;
  return NULL;  // the menu is for selected items only
}

static void
pelk_badge_provider_menu_init (NautilusMenuProviderInterface *iface)
{
  iface->get_file_items = get_file_items;
  iface->get_background_items = get_background_items;
}

static void
pelk_badge_provider_info_init (NautilusInfoProviderInterface *iface)
{
  iface->update_file_info = update_file_info;
  iface->cancel_update = cancel_update;
}

G_DEFINE_DYNAMIC_TYPE_EXTENDED (PelkBadgeProvider, pelk_badge_provider, G_TYPE_OBJECT, 0,
                                G_IMPLEMENT_INTERFACE_DYNAMIC (NAUTILUS_TYPE_INFO_PROVIDER,
                                                               pelk_badge_provider_info_init)
                                G_IMPLEMENT_INTERFACE_DYNAMIC (NAUTILUS_TYPE_MENU_PROVIDER,
                                                               pelk_badge_provider_menu_init))

static void
pelk_badge_provider_init (PelkBadgeProvider *self)
{
  (void) self;
}

static void
pelk_badge_provider_class_init (PelkBadgeProviderClass *klass)
{
  (void) klass;
}

static void
pelk_badge_provider_class_finalize (PelkBadgeProviderClass *klass)
{
  (void) klass;
}

static GType provider_types[1];

G_MODULE_EXPORT void
nautilus_module_initialize (GTypeModule *module)
{
  pelk_badge_provider_register_type (module);
  provider_types[0] = pelk_badge_provider_get_type ();
  relay.store = pelk_emblem_store_new ();
  relay.policy = (PelkLaunchPolicy) PELK_LAUNCH_POLICY_INIT;
  relay.unsent = g_string_new (NULL);
  relay.infos = g_hash_table_new_full (g_str_hash, g_str_equal, g_free, NULL);
  relay.folders = g_hash_table_new_full (g_str_hash, g_str_equal, g_free, NULL);
}

G_MODULE_EXPORT void
nautilus_module_shutdown (void)
{
  drop_peer ("the file manager is closing");
  // Infos still alive keep their weak references: leave the tables for the callbacks they may make.
}

G_MODULE_EXPORT void
nautilus_module_list_types (const GType **types, int *num_types)
{
  *types = provider_types;
  *num_types = G_N_ELEMENTS (provider_types);
}
