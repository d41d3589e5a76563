// fm-host: the file manager as its modules meet it, for tests. It loads a module with g_module_open
// and calls it as the file manager does: initialise it with a type module, make its info providers,
// and ask them about items and for their menu items. An item is an FmFile, a GObject implementing NautilusFileInfo that
// records the emblems added to it and how often its extension info was invalidated.
//
// Thread-safety: the file manager's, one thread (the default main context).
#pragma once

#include <glib-object.h>
#include <nautilus-extension.h>
#include <sys/types.h>

G_BEGIN_DECLS

#define FM_TYPE_FILE (fm_file_get_type ())
G_DECLARE_FINAL_TYPE (FmFile, fm_file, FM, FILE, GObject)

FmFile *fm_file_new (const char *uri, const char *parent_uri);
// The emblems added since the last ask, joined by ",", "" for none.
const char *fm_file_emblems (FmFile *file);
guint fm_file_invalidations (FmFile *file);

typedef struct _FmHost FmHost;

// Loads the module at `path`; NULL (with *error set to a sentence) when it does not load or lacks
// the three entry points.
FmHost *fm_host_load (const char *path, char **error);
// Shuts the module down (its entry point), as the file manager does on quitting.
void fm_host_shutdown (FmHost *host);
// Asks every info provider about the item, the file manager's way: the emblems of the last ask are
// dropped first. Returns how many providers answered complete at once.
guint fm_host_ask (FmHost *host, FmFile *file);

// Asks every menu provider for its items, the file manager's way, for the selected files or for a
// folder's background. The items of all providers in order (free with nautilus_menu_item_list_free).
GList *fm_host_file_items (FmHost *host, GList *files);
GList *fm_host_background_items (FmHost *host, FmFile *folder);

// Becomes the account `uid` (its group of the same number, no supplementary groups), as that
// account's file manager runs, unless the process runs as it already; FALSE with *error set to a
// sentence when it cannot.
gboolean fm_host_become (uid_t uid, char **error);

G_END_DECLS
