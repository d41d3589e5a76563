// The walks' window manager close (platform/desktop/testing/window_close_request.h) on a private X
// server: every request in a row reaches the window's client by the time it answers, although its
// connection hangs up at once; a window that lists no WM_DELETE_WINDOW, or is not mapped, is sent
// nothing and the answer says why.
#include "platform/desktop/testing/window_close_request.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/design/render/xvfb.h"

namespace pelk::desktop::testing {
namespace {

class WindowCloseRequest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::string why;
    static std::optional<design::Xvfb> server = design::Xvfb::start(640, 480, &why);
    ASSERT_TRUE(server) << why;
    ::setenv("DISPLAY", server->display().c_str(), 1);
  }
};

// Another client of the server with one top-level window of its own, as the program's question is.
class WindowOwner {
 public:
  WindowOwner(const std::string& title, bool takesDelete, bool mapped) : c_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        static_cast<uint32_t>(title.size()), title.data());
    protocols_ = atom("WM_PROTOCOLS");
    delete_ = atom("WM_DELETE_WINDOW");
    const xcb_atom_t focus = atom("WM_TAKE_FOCUS");
    const xcb_atom_t listed[] = {focus, delete_};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, protocols_, XCB_ATOM_ATOM, 32, takesDelete ? 2 : 1,
                        listed);
    if (mapped) xcb_map_window(c_, window_);
    // With no window manager the map is done once the server answers.
    roundTrip();
  }
  ~WindowOwner() { xcb_disconnect(c_); }
  WindowOwner(const WindowOwner&) = delete;
  WindowOwner& operator=(const WindowOwner&) = delete;

  // The WM_DELETE_WINDOW messages for the window that the server had sent by now: what it sent
  // before it answers this client's request comes before the answer.
  int deletesArrived() {
    roundTrip();
    int count = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->window == window_ && message->type == protocols_ && message->format == 32 &&
            message->data.data32[0] == delete_)
          ++count;
      }
      std::free(event);
    }
    return count;
  }

 private:
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
  }
  void roundTrip() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t delete_ = XCB_ATOM_NONE;
};

TEST_F(WindowCloseRequest, EachRequestReachesTheWindowsClientOrSaysWhyNoneWasSent) {
  struct Case {
    const char* what;
    std::string title;
    bool takesDelete;
    bool mapped;
    std::string asked;
    std::string answer;
  };
  const Case cases[] = {
      {"its title as asked", "Make Draft-1.txt online only?", true, true, "Make Draft-1.txt online only?", ""},
      {"the program's name after its title", "Make Draft-2.txt online only? — PELK DRIVE", true, true,
       "Make Draft-2.txt online only?", ""},
      {"no WM_DELETE_WINDOW among its protocols", "Make Draft-3.txt online only?", false, true,
       "Make Draft-3.txt online only?", "the window titled Make Draft-3.txt online only?… does not take WM_DELETE_WINDOW"},
      {"not mapped yet", "Make Draft-4.txt online only?", true, false, "Make Draft-4.txt online only?",
       "no shown window's title begins Make Draft-4.txt online only?"},
      {"another window's title", "Make Draft-5.txt online only?", true, true, "Make Draft-50.txt online only?",
       "no shown window's title begins Make Draft-50.txt online only?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowOwner owner(c.title, c.takesDelete, c.mapped);
    // Several in a row, as a walk closes one question after another: a request the server
    // dropped when the asking connection hung up shows as one that never arrived.
    for (int n = 1; n <= 20; ++n) {
      SCOPED_TRACE("request " + std::to_string(n));
      ASSERT_EQ(requestWindowClose(c.asked), c.answer);
      ASSERT_EQ(owner.deletesArrived(), c.answer.empty() ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace pelk::desktop::testing
