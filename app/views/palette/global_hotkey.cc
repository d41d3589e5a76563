/*
 * Holds one key combination on the X root window and turns its presses into calls of `pressed`. A
 * successful grab records the keycode and modifiers, and the event filter, installed in the
 * constructor once a connection is found, matches key presses against that record; with nothing
 * recorded it passes events on. xGlobalHotkey makes this X implementation directly, while
 * desktopGlobalHotkey asks the portal first and falls back to it. The QGuiApplication has to exist
 * before construction, since the connection comes from it.
 */
#include "global_hotkey.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <optional>

#include "app/views/palette/portal_hotkey.h"

namespace pelk::app::views {

namespace {

// The locks a person may have on, each way round.
constexpr std::array<uint16_t, 4> kLocks = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

uint16_t xModifiers(uint64_t modifiers) {
  uint16_t out = 0;
  if (modifiers & PaletteHotkey::kShift) out |= XCB_MOD_MASK_SHIFT;
  if (modifiers & PaletteHotkey::kControl) out |= XCB_MOD_MASK_CONTROL;
  if (modifiers & PaletteHotkey::kAlt) out |= XCB_MOD_MASK_1;
  if (modifiers & PaletteHotkey::kSuper) out |= XCB_MOD_MASK_4;
  return out;
}

class XHotkey final : public PaletteKeys, public QAbstractNativeEventFilter {
 public:
  XHotkey() {
    if (auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
      connection_ = x->connection();
      if (connection_) root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    if (connection_) QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~XHotkey() override {
    release();
    if (connection_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool available() const override { return connection_ != nullptr; }

  // Lets go of the held combination first, even when the new one is then refused, so a caller that
  // wants the old one back must grab it again.
  bool grab(const PaletteHotkey& hotkey) override {
    release();
    const uint32_t keyCode = hotkey.keyCode;
    // X keycodes fit in eight bits; a larger one would be cut by the cast below and grab some
    // other key.
    if (!connection_ || keyCode > 255) return false;
    const uint16_t mods = xModifiers(hotkey.modifiers);
    size_t held = 0;
    for (uint16_t lock : kLocks) {
      auto cookie = xcb_grab_key_checked(connection_, 1, root_, mods | lock, static_cast<xcb_keycode_t>(keyCode),
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        std::free(error);
        break;
      }
      ++held;
    }
    // All four lock variants are held or none: if the third fails, held is 2 and the first two are
    // ungrabbed.
    if (held < kLocks.size()) {
      for (size_t i = 0; i < held; ++i)
        xcb_ungrab_key(connection_, static_cast<xcb_keycode_t>(keyCode), root_, mods | kLocks[i]);
      xcb_flush(connection_);
      return false;
    }
    grabbed_ = Grab{static_cast<xcb_keycode_t>(keyCode), mods};
    return true;
  }

  void release() override {
    if (!grabbed_ || !connection_) return;
    for (uint16_t lock : kLocks) xcb_ungrab_key(connection_, grabbed_->code, root_, grabbed_->mods | lock);
    xcb_flush(connection_);
    grabbed_.reset();
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !grabbed_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Drops the lock bits and the pointer-button bits above 0xff: Ctrl+Shift with Caps and Num
    // Lock arrives as 0x17 and compares as 0x05.
    const uint16_t held = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) & 0xff;
    if (press->detail != grabbed_->code || held != grabbed_->mods) return false;
    // Queued, so the palette's work runs from the event loop after this filter has returned.
    if (pressed) QMetaObject::invokeMethod(QCoreApplication::instance(), pressed, Qt::QueuedConnection);
    return true;
  }

 private:
  struct Grab {
    xcb_keycode_t code;
    uint16_t mods;
  };
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  std::optional<Grab> grabbed_;
};

}  // namespace

std::shared_ptr<PaletteKeys> xGlobalHotkey() { return std::make_shared<XHotkey>(); }

std::shared_ptr<PaletteKeys> desktopGlobalHotkey() {
  if (auto portal = portalGlobalHotkey(QDBusConnection::sessionBus())) return portal;
  return xGlobalHotkey();
}

}  // namespace pelk::app::views
