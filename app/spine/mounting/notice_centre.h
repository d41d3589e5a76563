// How the notifiers reach the desktop's notices: ask for permission each time a notice is about
// to be posted, then post it under its identifier (posting an identifier again replaces the
// notice) with user information for the click. On this desktop the permission is a notification
// server answering, the centre is DesktopNotices, and user information stays in this process.
//
// Thread-safety: a NoticeCentre and postWhenAllowed belong to the GUI thread.
#pragma once

#include <QVariantMap>
#include <optional>
#include <string>

#include "platform/desktop/notices.h"

namespace pelk::mounting {

struct Notice {
  std::string identifier;
  std::string title;
  std::string body;
  QVariantMap userInfo;
};

struct Permission {
  bool granted = false;
  std::string error;  // the centre's description of why not; empty when it gave none
};

class NoticeCentre {
 public:
  virtual ~NoticeCentre() = default;
  virtual Permission askPermission() = 0;
  virtual void add(const Notice& notice) = 0;
  // Removes the delivered notice with this identifier, if any.
  virtual void removeDelivered(const std::string& identifier) = 0;
};

// The desktop's notification server through DesktopNotices, which must outlive it.
class DesktopNoticeCentre final : public NoticeCentre {
 public:
  explicit DesktopNoticeCentre(desktop::DesktopNotices& notices) : notices_(notices) {}
  Permission askPermission() override;
  void add(const Notice& notice) override;
  void removeDelivered(const std::string& identifier) override;

 private:
  desktop::DesktopNotices& notices_;
};

// A new random UUID in its upper-case text form, for a notice that has no fixed identifier.
std::string newNoticeIdentifier();

// The first argument of a notice's "not allowed" line: ": " + the error, or empty without one.
std::string notAllowedSuffix(const Permission& permission);

// Asks for permission and, when granted, posts; answers the "not allowed" suffix when refused and
// nothing when posted.
std::optional<std::string> postWhenAllowed(NoticeCentre& centre, const Notice& notice);

}  // namespace pelk::mounting
