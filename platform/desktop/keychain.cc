/*
 * Stores and finds secrets through libsecret's blocking calls. Each public call takes the object's
 * lock, connects if no link is held yet, and turns the query into an attribute table for a search.
 * Copy and add handle their results themselves, while update and remove share one loop that
 * applies an action to each item found. GLib errors pass through one function that logs them and
 * picks the status. Objects from libsecret are reference-counted by hand, so every early return
 * must release what it holds.
 */
#include "platform/desktop/keychain.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include "platform/desktop/app_log.h"

namespace pelk::desktop {

namespace {

// With SECRET_SCHEMA_NONE the schema's name is matched along with the attributes, so changing the
// name would leave items already stored unfound. The null entry ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.omberlux.pelkos.keychain",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"access-group", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Frees the error on every way out. GLib wants the error pointer to be null when a call starts, so
// one holder may serve several calls only while each earlier one has succeeded.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  GError** out() { return &error; }
};

// Tells an absent service from one that answered with a refusal. Only codes meaning that nobody is
// there, or that it could not be started, count; other D-Bus errors, such as access denied, fall
// to the default.
bool means_no_service(const GError* e) {
  if (e->domain == G_IO_ERROR) return true;  // no bus to connect to, or it went away
  if (e->domain != G_DBUS_ERROR) return false;
  switch (e->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
      return true;
    default:
      return false;
  }
}

// The error must not be null, since its domain and message are read here.
int32_t status_of(const GError* e, std::string_view what) {
  if (means_no_service(e)) {
    appLogger("keychain").error("%{public}s: no Secret Service (%{public}s)", what, e->message);
    return kKeychainNotAvailable;
  }
  appLogger("keychain").error("%{public}s refused: %{public}s", what, e->message);
  return kKeychainInternalComponent;
}

// The table owns copies of its keys and values, so it may outlive the query. The caller releases
// it with g_hash_table_unref.
GHashTable* attributes_of(const KeychainQuery& q) {
  GHashTable* a = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(a, g_strdup("service"), g_strdup(q.service.c_str()));
  g_hash_table_insert(a, g_strdup("account"), g_strdup(q.account.c_str()));
  g_hash_table_insert(a, g_strdup("access-group"), g_strdup(q.access_group.c_str()));
  return a;
}

void free_items(GList* items) { g_list_free_full(items, g_object_unref); }

// Does `act` to every item the query finds: not found when there is none, the interaction status
// at the first locked item, and the error of the first item `act` fails on ("{doing}{account}").
template <typename Act>
int32_t act_on_items(SecretService* service, const KeychainQuery& query, const std::string& doing, Act act) {
  ErrorHolder err;
  GHashTable* attrs = attributes_of(query);
  GList* items = secret_service_search_sync(service, schema(), attrs, SECRET_SEARCH_ALL, nullptr, err.out());
  g_hash_table_unref(attrs);
  if (err.error) return status_of(err.error, doing + query.account);
  // This stands when the list is empty, since the loop then never runs.
  int32_t status = kKeychainItemNotFound;
  for (GList* i = items; i; i = i->next) {
    auto* item = static_cast<SecretItem*>(i->data);
    // Stopping here does not undo earlier work: with three items and the second locked, the first
    // is already changed, the third is untouched and the answer is the interaction status.
    if (secret_item_get_locked(item)) {
      status = kKeychainInteractionNotAllowed;
      break;
    }
    if (!act(item, err.out())) {
      status = status_of(err.error, doing + query.account);
      break;
    }
    status = kKeychainSuccess;
  }
  free_items(items);
  return status;
}

}  // namespace

// Owns the service object. Defined here, it keeps libsecret's types out of the header.
struct SecretServiceKeychain::Link {
  SecretService* service = nullptr;
  ~Link() {
    if (service) g_object_unref(service);
  }
};

SecretServiceKeychain::SecretServiceKeychain() = default;

// Defaulted here and not in the header, because unique_ptr needs the complete Link to destroy it.
SecretServiceKeychain::~SecretServiceKeychain() = default;

// The caller must hold lock_, as link_ is read and set without taking it.
int32_t SecretServiceKeychain::connect() {
  if (link_) return kKeychainSuccess;
  auto link = std::make_unique<Link>();
  ErrorHolder err;
  // A service object of our own (not the shared one), with its session opened here.
  link->service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, err.out());
  if (!link->service) return status_of(err.error, "opening the Secret Service");
  // Kept only after success, so a failed attempt leaves link_ empty and the next call tries again.
  link_ = std::move(link);
  return kKeychainSuccess;
}

int32_t SecretServiceKeychain::copy(const KeychainQuery& query, std::string* data) {
  std::lock_guard<std::mutex> g(lock_);
  if (int32_t s = connect()) return s;
  ErrorHolder err;
  GHashTable* attrs = attributes_of(query);
  GList* items = secret_service_search_sync(link_->service, schema(), attrs,
                                            SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
                                            err.out());
  g_hash_table_unref(attrs);
  if (err.error) return status_of(err.error, "reading " + query.account);
  int32_t status = kKeychainItemNotFound;
  for (GList* i = items; i; i = i->next) {
    auto* item = static_cast<SecretItem*>(i->data);
    if (secret_item_get_locked(item)) {
      status = kKeychainInteractionNotAllowed;
      // Unlike update and remove, reading goes on past a locked item: if a later one is readable
      // its bytes are returned with success, and the locked status stays only when none is.
      continue;
    }
    SecretValue* value = secret_item_get_secret(item);
    if (!value) {
      status = kKeychainInteractionNotAllowed;
      continue;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // The length comes from the value, so zero bytes inside it survive. The copy must be made
    // before the unref below, which may free the bytes. On any other status *data is left as it
    // was.
    if (data) data->assign(bytes, length);
    secret_value_unref(value);
    status = kKeychainSuccess;
    break;
  }
  free_items(items);
  return status;
}

int32_t SecretServiceKeychain::add(const KeychainQuery& query, std::string_view data) {
  std::lock_guard<std::mutex> g(lock_);
  if (int32_t s = connect()) return s;
  ErrorHolder err;
  SecretCollection* collection =
      secret_collection_for_alias_sync(link_->service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, err.out());
  if (err.error) return status_of(err.error, "finding the default collection");
  if (!collection) {
    appLogger("keychain").error("the Secret Service has no default collection");
    return kKeychainNotAvailable;
  }
  // Checked before anything is created, because creating an item in a locked collection could call
  // for a prompt.
  if (secret_collection_get_locked(collection)) {
    g_object_unref(collection);
    return kKeychainInteractionNotAllowed;
  }
  GHashTable* attrs = attributes_of(query);
  GList* existing = secret_service_search_sync(link_->service, schema(), attrs, SECRET_SEARCH_ALL, nullptr, err.out());
  int32_t status = kKeychainSuccess;
  if (err.error) {
    status = status_of(err.error, "adding " + query.account);
  } else if (existing) {
    // A locked item counts too, as its attributes can be matched without its secret.
    status = kKeychainDuplicateItem;
  } else {
    SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "application/octet-stream");
    std::string label = query.service + " " + query.account;
    SecretItem* item = secret_item_create_sync(collection, schema(), attrs, label.c_str(), value, SECRET_ITEM_CREATE_NONE,
                                               nullptr, err.out());
    secret_value_unref(value);
    if (item) g_object_unref(item);
    else status = status_of(err.error, "adding " + query.account);
  }
  // The list is null when nothing was found or the search failed; GLib takes that as an empty
  // list.
  free_items(existing);
  g_hash_table_unref(attrs);
  g_object_unref(collection);
  return status;
}

int32_t SecretServiceKeychain::update(const KeychainQuery& query, std::string_view data) {
  std::lock_guard<std::mutex> g(lock_);
  if (int32_t s = connect()) return s;
  // The lambda runs before update returns, so the view it captures still points at the caller's
  // bytes.
  return act_on_items(link_->service, query, "updating ", [data](SecretItem* item, GError** error) {
    SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "application/octet-stream");
    const bool set = secret_item_set_secret_sync(item, value, nullptr, error);
    secret_value_unref(value);
    return set;
  });
}

int32_t SecretServiceKeychain::remove(const KeychainQuery& query) {
  std::lock_guard<std::mutex> g(lock_);
  if (int32_t s = connect()) return s;
  return act_on_items(link_->service, query, "removing ", [](SecretItem* item, GError** error) {
    return bool(secret_item_delete_sync(item, nullptr, error));
  });
}

}  // namespace pelk::desktop
