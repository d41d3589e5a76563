/*
 * Loads an extension module, creates one object of each type it lists, and passes FmFile items to
 * those objects through the Nautilus provider interfaces. fm_host_load resolves the entry points
 * and fills the provider array that the ask and menu functions walk in order. During an ask,
 * providers call back into the FmFile interface functions, which record emblems and invalidations
 * on the item for the caller to read afterwards. fm_host_become changes the process's identity, so
 * it belongs before the load if the module is to start under that account.
 */
#define _GNU_SOURCE
#include "extensions/finder/testing/fm_host/fm_host.h"

#include <errno.h>
#include <gmodule.h>
#include <grp.h>
#include <string.h>
#include <unistd.h>

struct _FmFile {
  GObject parent_instance;
  char *uri;
  char *parent_uri;
  GString *emblems;
  // Counts up over the item's whole life; an ask clears the emblems but leaves this alone, so
  // compare it with an earlier reading.
  guint invalidations;
};

static void fm_file_info_init (NautilusFileInfoInterface *iface);

G_DEFINE_TYPE_WITH_CODE (FmFile, fm_file, G_TYPE_OBJECT,
                         G_IMPLEMENT_INTERFACE (NAUTILUS_TYPE_FILE_INFO, fm_file_info_init))

static char *
get_uri (NautilusFileInfo *info)
{
  return g_strdup (FM_FILE (info)->uri);
}

static char *
get_parent_uri (NautilusFileInfo *info)
{
  // A NULL parent is stored as NULL and handed out as an empty string, so a provider gets a string
  // it can free either way.
  return g_strdup (FM_FILE (info)->parent_uri ? FM_FILE (info)->parent_uri : "");
}

static void
add_emblem (NautilusFileInfo *info, const char *name)
{
  FmFile *file = FM_FILE (info);
  // The comma goes in only when something is already there: "a" then "b" gives "a,b", with none
  // leading or trailing. Duplicates are kept.
  if (file->emblems->len > 0)
    g_string_append_c (file->emblems, ',');
  g_string_append (file->emblems, name);
}

static void
invalidate_extension_info (NautilusFileInfo *info)
{
  FM_FILE (info)->invalidations++;
}

static void
fm_file_info_init (NautilusFileInfoInterface *iface)
{
  iface->get_uri = get_uri;
  iface->get_parent_uri = get_parent_uri;
  iface->add_emblem = add_emblem;
  iface->invalidate_extension_info = invalidate_extension_info;
}

static void
fm_file_finalize (GObject *object)
{
  FmFile *file = FM_FILE (object);
  g_free (file->uri);
  g_free (file->parent_uri);
  g_string_free (file->emblems, TRUE);
  G_OBJECT_CLASS (fm_file_parent_class)->finalize (object);
}

static void
fm_file_class_init (FmFileClass *klass)
{
  G_OBJECT_CLASS (klass)->finalize = fm_file_finalize;
}

static void
fm_file_init (FmFile *file)
{
  // Made here so that the string exists before any provider can append to it; finalize frees it
  // without a NULL check.
  file->emblems = g_string_new (NULL);
}

FmFile *
fm_file_new (const char *uri, const char *parent_uri)
{
  FmFile *file = g_object_new (FM_TYPE_FILE, NULL);
  file->uri = g_strdup (uri);
  file->parent_uri = g_strdup (parent_uri);
  return file;
}

const char *
fm_file_emblems (FmFile *file)
{
  // Borrowed from the item: the next ask or added emblem may change or move it, so copy it to keep
  // it.
  return file->emblems->str;
}

guint
fm_file_invalidations (FmFile *file)
{
  return file->invalidations;
}

// The type module the file manager hands its modules: the module's types live as long as it does.
typedef struct {
  GTypeModule parent_instance;
} FmTypeModule;
typedef struct {
  GTypeModuleClass parent_class;
} FmTypeModuleClass;

G_DEFINE_TYPE (FmTypeModule, fm_type_module, G_TYPE_TYPE_MODULE)

static gboolean
type_module_load (GTypeModule *module)
{
  (void) module;
  // g_type_module_use fails when load returns FALSE, so this has to report success although the
  // library is already open.
  return TRUE;
}

static void
type_module_unload (GTypeModule *module)
{
  (void) module;
}

static void
fm_type_module_class_init (FmTypeModuleClass *klass)
{
  G_TYPE_MODULE_CLASS (klass)->load = type_module_load;
  G_TYPE_MODULE_CLASS (klass)->unload = type_module_unload;
}

static void
fm_type_module_init (FmTypeModule *module)
{
  (void) module;
}

struct _FmHost {
  GModule *library;
  GTypeModule *types;
  void (*shutdown) (void);
  GPtrArray *providers;
};

FmHost *
fm_host_load (const char *path, char **error)
{
  GModule *library = g_module_open (path, G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL);
  if (library == NULL) {
    *error = g_strdup (g_module_error ());
    return NULL;
  }
  void (*initialize) (GTypeModule *) = NULL;
  void (*shutdown) (void) = NULL;
  void (*list_types) (const GType **, int *) = NULL;
  if (!g_module_symbol (library, "nautilus_module_initialize", (gpointer *) &initialize)
      || !g_module_symbol (library, "nautilus_module_shutdown", (gpointer *) &shutdown)
      || !g_module_symbol (library, "nautilus_module_list_types", (gpointer *) &list_types)) {
    *error = g_strdup_printf ("%s lacks the file manager's entry points", path);
    // Closing is possible here because initialize has not run yet, so no type registered by the
    // module points into its code.
    g_module_close (library);
    return NULL;
  }
  FmHost *host = g_new0 (FmHost, 1);
  host->library = library;
  host->shutdown = shutdown;
  host->types = g_object_new (fm_type_module_get_type (), NULL);
  // The type module must be in use before initialize registers types with it and before objects of
  // those types are made.
  g_type_module_use (host->types);
  initialize (host->types);
  const GType *types = NULL;
  int count = 0;
  list_types (&types, &count);
  host->providers = g_ptr_array_new_with_free_func (g_object_unref);
  for (int i = 0; i < count; i++)
    g_ptr_array_add (host->providers, g_object_new (types[i], NULL));
  return host;
}

void
fm_host_shutdown (FmHost *host)
{
  // Drops the host's references to the providers first, so those that end here are finalized
  // before the module's shutdown runs.
  g_ptr_array_unref (host->providers);
  host->shutdown ();
  // The module stays mapped, as in the file manager: its types cannot be unregistered.
  g_free (host);
}

static void
update_complete (void)
{
}

guint
fm_host_ask (FmHost *host, FmFile *file)
{
  g_string_truncate (file->emblems, 0);
  // Every provider gets a closure to call when it answers later, as in the file manager.
  GClosure *done = g_cclosure_new (G_CALLBACK (update_complete), NULL, NULL);
  // A new closure has a floating reference. Taking one and sinking the floating one leaves exactly
  // one, ours, which keeps the closure valid through the loop; a provider answering later must
  // hold its own.
  g_closure_ref (done);
  g_closure_sink (done);
  guint complete = 0;
  for (guint i = 0; i < host->providers->len; i++) {
    GObject *provider = g_ptr_array_index (host->providers, i);
    if (!NAUTILUS_IS_INFO_PROVIDER (provider))
      continue;
    NautilusOperationHandle *handle = NULL;
    // Only COMPLETE is counted: with one provider complete and another in progress the result is
    // 1, and the later answer arrives through the closure.
    if (nautilus_info_provider_update_file_info (NAUTILUS_INFO_PROVIDER (provider), NAUTILUS_FILE_INFO (file), done,
                                                 &handle)
        == NAUTILUS_OPERATION_COMPLETE)
      complete++;
  }
  g_closure_unref (done);
  return complete;
}

GList *
fm_host_file_items (FmHost *host, GList *files)
{
  GList *items = NULL;
  for (guint i = 0; i < host->providers->len; i++) {
    GObject *provider = g_ptr_array_index (host->providers, i);
    if (NAUTILUS_IS_MENU_PROVIDER (provider))
      items = g_list_concat (items, nautilus_menu_provider_get_file_items (NAUTILUS_MENU_PROVIDER (provider), files));
  }
  return items;
}

GList *
fm_host_background_items (FmHost *host, FmFile *folder)
{
  GList *items = NULL;
  for (guint i = 0; i < host->providers->len; i++) {
    GObject *provider = g_ptr_array_index (host->providers, i);
    if (NAUTILUS_IS_MENU_PROVIDER (provider))
      items = g_list_concat (items, nautilus_menu_provider_get_background_items (NAUTILUS_MENU_PROVIDER (provider),
                                                                                 NAUTILUS_FILE_INFO (folder)));
  }
  return items;
}

gboolean fm_host_become (uid_t uid, char **error) {
  if (uid == geteuid ()) return TRUE;
  // The order matters: groups and gid change while the process still has the privilege, which
  // setresuid gives up. A failure partway can leave the groups already changed, so a caller should
  // not carry on after FALSE.
  if (setgroups (0, NULL) != 0 || setresgid ((gid_t) uid, (gid_t) uid, (gid_t) uid) != 0
      || setresuid (uid, uid, uid) != 0 || getuid () != uid) {
    *error = g_strdup_printf ("could not become uid %u: %s", (unsigned) uid, strerror (errno));
    return FALSE;
  }
  return TRUE;
}
