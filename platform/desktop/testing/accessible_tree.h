// A program's windows as a person's assistive tools read them: the desktop's accessibility bus
// (its address asked of org.a11y.Bus on the session bus), the program found among the registry's
// applications by its name, its shown items walked by their accessible names, and a button pressed
// through its own "Press" action, as a screen reader's user would press it. Nothing in the program
// is there for the test: Qt publishes its Quick items on that bus when accessibility is on.
// Thread-safety: one thread; every call blocks on the bus for at most the wait it is given.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pelk::desktop::testing {

class AccessibleTree {
 public:
  // One item: where it is on the accessibility bus, and what it says.
  struct Node {
    QString service;
    QString path;
    QString name;
    bool enabled = false;
    // It has the keyboard.
    bool focused = false;
  };

  // Over the accessibility bus of the session bus at `sessionAddress`; connected() says whether it
  // was reached.
  explicit AccessibleTree(const QString& sessionAddress);
  ~AccessibleTree();
  AccessibleTree(const AccessibleTree&) = delete;
  AccessibleTree& operator=(const AccessibleTree&) = delete;

  bool connected() const;
  QString why() const { return why_; }

  // Every shown item of the application named `application` (its windows and what they hold),
  // depth first; empty while it is not registered.
  std::vector<Node> shown(const QString& application) const;
  // The shown items under `node` (itself first).
  std::vector<Node> shownUnder(const Node& node) const;

  // The first shown item whose name `matches`, if any.
  std::optional<Node> find(const QString& application, const std::function<bool(const QString&)>& matches) const;
  std::optional<Node> named(const QString& application, const QString& name) const {
    return find(application, [&](const QString& n) { return n == name; });
  }

  // The shown windows of the application, front to back as the registry lists them.
  std::vector<Node> windows(const QString& application) const;

  // Where the item is on the screen, in screen pixels.
  struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  // When it says where it is and has an area.
  std::optional<Box> extents(const Node& node) const;
  // The middle of the item on the screen, when it says where it is.
  std::optional<std::pair<int, int>> middle(const Node& node) const;

  // What the item says after its name (a row's kind, size, date and state); asked only when
  // wanted, so walking the tree stays one question per item.
  QString description(const Node& node) const;

  // The text the item holds (what was typed into a field), as a screen reader reads it out;
  // empty for an item without text.
  QString text(const Node& node) const;

  // Runs the item's action named `action`, compared without case: Qt names a button's "Press" and a
  // slider's "Increase" and "Decrease". False when it has none or the program refused it.
  bool act(const Node& node, const QString& action) const;
  bool press(const Node& node) const { return act(node, QStringLiteral("press")); }

 private:
  void walk(const QString& service, const QString& path, std::vector<Node>& out, int depth) const;
  // Where the application's windows are on the bus, shown or not.
  std::vector<std::pair<QString, QString>> windowsOf(const QString& application) const;

  QString name_;
  QString why_;
};

}  // namespace pelk::desktop::testing
