/*
 * Lists the viewable children of the root window over XCB and sends a close message to those whose
 * title matches. requestWindowClose opens one connection for its atoms and messages and takes its
 * candidates from shownWindows, which opens another. For each match it reads the window's protocol
 * list through takesDelete before it sends. A window that does not list the protocol is skipped,
 * while a refusal by the server ends the walk at once. Replies and errors from XCB pass through
 * own, so early returns free them.
 */
#include "platform/desktop/testing/window_close_request.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace pelk::desktop::testing {
namespace {

// XCB hands out replies and errors as malloc'd memory, so the deleter is free, not delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> own(T* reply) {
  return Reply<T>(reply, &std::free);
}

// The 0 lets the server create an atom that does not exist yet, so XCB_ATOM_NONE here means that
// the request itself failed.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto reply = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The length counts four-byte units, so at most 16384 bytes are read. A property the window lacks
// comes back with type None and gives nullopt; one that is there but empty gives an empty string.
std::optional<std::string> text(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
  auto reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr));
  if (!reply || reply->type == xcb_atom_t{XCB_ATOM_NONE}) return std::nullopt;
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

bool takesDelete(xcb_connection_t* c, xcb_window_t w, xcb_atom_t protocols, xcb_atom_t del) {
  auto reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, w, protocols, XCB_ATOM_ATOM, 0, 64), nullptr));
  // A missing property has format 0 and ends here. Atoms are 32-bit items, so a value of 8 bytes
  // makes a count of 2.
  if (!reply || reply->format != 32) return false;
  const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (listed[i] == del) return true;
  return false;
}

}  // namespace

std::vector<ShownWindow> shownWindows() {
  std::vector<ShownWindow> out;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  // Held before the error check: xcb_connect returns an object even when it fails, and that too
  // must be disconnected.
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> held(c, &xcb_disconnect);
  if (xcb_connection_has_error(c)) return out;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
  auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!tree) return out;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < count; ++i) {
    auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
    // A window may be destroyed after the tree was read; its reply is then null and it is passed
    // over.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    auto name = text(c, children[i], netName, utf8);
    if (!name) name = text(c, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    out.push_back({children[i], name.value_or(std::string())});
  }
  return out;
}

std::string requestWindowClose(const std::string& title) {
  int titled = 0;
  int sent = 0;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> held(c, &xcb_disconnect);
  if (xcb_connection_has_error(c)) return "the X server at $DISPLAY could not be reached";
  const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
  const xcb_atom_t del = atom(c, "WM_DELETE_WINDOW");
  // Window ids belong to the server, not to a connection, so those found over the other connection
  // hold here too.
  for (const ShownWindow& shown : shownWindows()) {
    // The toolkit may set the title with the program's name after it.
    if (!shown.title.starts_with(title)) continue;
    ++titled;
    const xcb_window_t w = shown.id;
    if (!takesDelete(c, w, protocols, del)) continue;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = protocols;
    event.data.data32[0] = del;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // No event mask: the message goes to the client that made the window, as a manager's does.
    // Checked, so the server has carried it out before this connection hangs up: a server that
    // sees the hang-up first closes the connection without reading what is still in it, and the
    // message never reaches the window.
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    if (const auto error = own(xcb_request_check(c, cookie)))
      return "the X server refused the close request for window " + std::to_string(w) + " (error " +
             std::to_string(error->error_code) + ")";
    // xcb_request_check also answers null when the connection broke, so a null alone does not show
    // that the message was accepted.
    if (xcb_connection_has_error(c)) return "the close request could not be sent";
    ++sent;
  }
  // One accepted request is enough: with two matches of which one lists the protocol, the answer
  // is empty.
  if (sent > 0) return std::string();
  if (titled > 0) return "the window titled " + title + "… does not take WM_DELETE_WINDOW";
  return "no shown window's title begins " + title;
}

}  // namespace pelk::desktop::testing
