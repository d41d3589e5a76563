// Whether the X server has given a window the input focus since a moment the caller marks: a native
// event filter on the toolkit's X connection that sees each FocusIn as the toolkit reads it.
//
// Why the toolkit's own activation does not tell it: on X11 the toolkit reports a window's loss of
// the focus only after a short wait for a focus that may come back, and a FocusIn inside that wait
// changes nothing it reports. A window hidden and shown again inside the wait therefore still
// counts as active, and the loss of its earlier showing may be reported after this showing was
// given the focus, or before (when the machine is busy and the wait runs out first). Only the
// FocusIn itself tells the two apart. Elsewhere than X11 the watch watches nothing.
//
// Thread-safety: GUI thread only: made, asked and destroyed there, where the toolkit reads its
// X events.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>

class QWindow;

namespace pelk::desktop {

class FocusInWatch final : public QAbstractNativeEventFilter {
 public:
  // Watches `window`, which must outlive the watch; installs itself on the application.
  explicit FocusInWatch(QWindow& window);
  ~FocusInWatch() override;
  FocusInWatch(const FocusInWatch&) = delete;
  FocusInWatch& operator=(const FocusInWatch&) = delete;

  // True on X11, where FocusIn events are seen.
  bool watching() const { return watching_; }
  // From now on: FocusIns seen before are forgotten.
  void mark() { focused_ = false; }
  // Whether the window was given the focus since the last mark (never elsewhere than X11).
  bool focusedSinceMark() const { return focused_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  QWindow& window_;
  bool watching_ = false;
  bool focused_ = false;
};

}  // namespace pelk::desktop
