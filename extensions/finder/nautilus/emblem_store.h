// PelkEmblemStore: the module's memory of the emblem last set for each item, so that the file
// manager's request for an item is answered at once while the question goes on to pelk-finder.
//
// When pelk-finder sets a new emblem the module invalidates the item's info, which makes the file
// manager ask for the item again. That one request must be answered from the store and not
// forwarded: forwarding it would make pelk-finder answer again, invalidate again, and every badge
// would loop. So the store keeps, per item, whether such a refresh is owed, and only the module
// (which knows whether it really invalidated a live info) marks it.
//
// Thread-safety: none; the module calls it on the file manager's main thread only.
#pragma once

#include <glib.h>

G_BEGIN_DECLS

typedef struct _PelkEmblemStore PelkEmblemStore;

PelkEmblemStore *pelk_emblem_store_new (void);
void pelk_emblem_store_free (PelkEmblemStore *store);

// Answers the file manager's request for `uri`: sets *emblem to the icon name to add (owned by the
// store, valid until the next change for `uri`), or NULL when the item carries none of ours.
// Returns TRUE when the request is to be forwarded, FALSE when it is the refresh an invalidation
// caused (which it consumes).
gboolean pelk_emblem_store_request (PelkEmblemStore *store, const char *uri, const char **emblem);

// Stores pelk-finder's identifier for `uri` ("" removes ours). Returns TRUE when the emblem
// changed, i.e. when the caller should invalidate the item's info; an identifier that is not a
// plain name (ASCII letters, digits and "-", not starting with "-") is refused (FALSE), since it
// becomes an icon name.
gboolean pelk_emblem_store_set (PelkEmblemStore *store, const char *uri, const char *identifier);

// The caller invalidated `uri`'s live info: the request this causes is not forwarded.
void pelk_emblem_store_mark_invalidated (PelkEmblemStore *store, const char *uri);

// The item's last info was finalised: no refresh can come for it any more, so a mark left for it
// must not swallow the next real request. The emblem is kept for when the folder shows it again.
void pelk_emblem_store_forget_info (PelkEmblemStore *store, const char *uri);

G_END_DECLS
