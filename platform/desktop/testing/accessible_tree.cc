/*
 * Reads an application's accessibility tree over D-Bus and triggers actions in it. The constructor
 * asks the session bus for the accessibility bus's address and opens a connection there under
 * name_; the other methods fetch that connection again by its name. Lookups by application start
 * at the registry's root, pick applications by name and go down from their windows. Nothing is
 * cached: a Node is a snapshot whose service and path let later calls ask the live object again.
 */
#include "platform/desktop/testing/accessible_tree.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <atomic>

namespace pelk::desktop::testing {

namespace {

// The limit in milliseconds for one blocking call. A walk makes several calls per node, so its
// total can be far longer.
constexpr int kCallMs = 10000;
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
// The AT-SPI states read here: bits of the two words GetState answers.
constexpr int kEnabled = 8;
constexpr int kFocused = 12;
constexpr int kVisible = 30;
// A bound on the walk's depth: Qt Quick trees are deep, but not this deep.
constexpr int kDepth = 64;

// Numbers the trees of this process: Qt keeps connections by name, and two trees under one name
// would share a connection that the first destructor closes.
std::atomic<int> g_trees{0};

// An error or a timeout comes back as a message of a type other than ReplyMessage, which is why
// callers test the type before reading arguments.
QDBusMessage callOn(const QDBusConnection& bus, const QString& service, const QString& path, const QString& iface,
                    const QString& method, const QVariantList& args = {}) {
  QDBusMessage m = QDBusMessage::createMethodCall(service, path, iface, method);
  m.setArguments(args);
  return bus.call(m, QDBus::Block, kCallMs);
}

// The (service, path) pairs of an a(so) answer.
std::vector<std::pair<QString, QString>> references(const QDBusMessage& reply) {
  std::vector<std::pair<QString, QString>> out;
  // A failed call gives an empty list, just like an object without children, so a walk carries on
  // past an object that has gone.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
  const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    QString service;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> service >> path;
    arg.endStructure();
    out.emplace_back(service, path.path());
  }
  arg.endArray();
  return out;
}

QVariant property(const QDBusConnection& bus, const QString& service, const QString& path, const QString& iface,
                  const QString& name) {
  const QDBusMessage reply = callOn(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {iface, name});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  // Get wraps its answer in a variant, hence the second unwrapping.
  return reply.arguments().at(0).value<QDBusVariant>().variant();
}

QList<uint> states(const QDBusConnection& bus, const QString& service, const QString& path) {
  const QDBusMessage reply = callOn(bus, service, path, kAccessible, QStringLiteral("GetState"));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  const QVariant v = reply.arguments().at(0);
  // The array may still be marshalled in a QDBusArgument, which needs qdbus_cast to become a list.
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QList<uint>>(v.value<QDBusArgument>());
  return v.value<QList<uint>>();
}

// Bit 30 is in word 30 / 32 = 0 under mask 1 << 30; bit 33 would be in word 1 under mask 2. A list
// too short for the bit, such as the empty one after a failed GetState, counts as not having it.
bool has(const QList<uint>& words, int bit) {
  return words.size() > bit / 32 && (words.at(bit / 32) & (1u << (bit % 32))) != 0;
}

}  // namespace

AccessibleTree::AccessibleTree(const QString& sessionAddress)
    : name_(QStringLiteral("accessible-tree-%1").arg(g_trees++)) {
  const QString session = name_ + QStringLiteral("-session");
  {
    QDBusConnection bus = QDBusConnection::connectToBus(sessionAddress, session);
    const QDBusMessage reply = callOn(bus, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      why_ = QStringLiteral("no accessibility bus: ") + reply.errorMessage();
    } else {
      const QDBusConnection a11y = QDBusConnection::connectToBus(reply.arguments().at(0).toString(), name_);
      if (!a11y.isConnected()) why_ = QStringLiteral("the accessibility bus did not answer: ") + a11y.lastError().message();
    }
  }
  // The session bus was needed only for the address. The inner block has dropped its handle by
  // now, which would otherwise keep the connection open.
  QDBusConnection::disconnectFromBus(session);
}

AccessibleTree::~AccessibleTree() { QDBusConnection::disconnectFromBus(name_); }

// why_ stays empty only if the constructor got through; the second test notices a bus lost since
// then.
bool AccessibleTree::connected() const { return why_.isEmpty() && QDBusConnection(name_).isConnected(); }

std::vector<std::pair<QString, QString>> AccessibleTree::windowsOf(const QString& application) const {
  std::vector<std::pair<QString, QString>> out;
  const QDBusConnection bus(name_);
  const auto apps = references(callOn(bus, QStringLiteral("org.a11y.atspi.Registry"),
                                      QStringLiteral("/org/a11y/atspi/accessible/root"), kAccessible,
                                      QStringLiteral("GetChildren")));
  for (const auto& [service, path] : apps) {
    // The match is exact, and the windows of several applications with the same name are all
    // gathered.
    if (property(bus, service, path, kAccessible, QStringLiteral("Name")).toString() != application) continue;
    for (auto& window : references(callOn(bus, service, path, kAccessible, QStringLiteral("GetChildren"))))
      out.push_back(std::move(window));
  }
  return out;
}

std::vector<AccessibleTree::Node> AccessibleTree::shown(const QString& application) const {
  std::vector<Node> out;
  for (const auto& [s, p] : windowsOf(application)) walk(s, p, out, 0);
  return out;
}

std::vector<AccessibleTree::Node> AccessibleTree::shownUnder(const Node& node) const {
  std::vector<Node> out;
  walk(node.service, node.path, out, 0);
  return out;
}

// Appends a node before its children, so the list is depth-first with parents first. A node that
// isn't visible ends its branch, and so does a failed GetState. The depth bound also stops a tree
// that refers back to itself; depths 0 to 64 can be listed.
void AccessibleTree::walk(const QString& service, const QString& path, std::vector<Node>& out, int depth) const {
  const QDBusConnection bus(name_);
  const QList<uint> s = states(bus, service, path);
  // What is not on screen (a closed window, a hidden tab's page) is not there for a person.
  if (!has(s, kVisible) || depth > kDepth) return;
  out.push_back({service, path, property(bus, service, path, kAccessible, QStringLiteral("Name")).toString(),
                 has(s, kEnabled), has(s, kFocused)});
  for (const auto& [cs, cp] : references(callOn(bus, service, path, kAccessible, QStringLiteral("GetChildren"))))
    walk(cs, cp, out, depth + 1);
}

// The whole visible tree is read before the first name is tested, so an early match saves no
// calls. Among several matches the first in walk order wins.
std::optional<AccessibleTree::Node> AccessibleTree::find(const QString& application,
                                                         const std::function<bool(const QString&)>& matches) const {
  for (Node& n : shown(application))
    if (matches(n.name)) return std::move(n);
  return std::nullopt;
}

QString AccessibleTree::description(const Node& node) const {
  return property(QDBusConnection(name_), node.service, node.path, kAccessible, QStringLiteral("Description")).toString();
}

QString AccessibleTree::text(const Node& node) const {
  const QString iface = QStringLiteral("org.a11y.atspi.Text");
  const QDBusConnection bus(name_);
  // This count becomes the end of the range asked of GetText, so text appended between the two
  // calls is left out.
  const int count = property(bus, node.service, node.path, iface, QStringLiteral("CharacterCount")).toInt();
  if (count <= 0) return {};
  const QDBusMessage reply = callOn(bus, node.service, node.path, iface, QStringLiteral("GetText"), {0, count});
  return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}

// Asks only about the top level, which spares the full walk that shown() makes.
std::vector<AccessibleTree::Node> AccessibleTree::windows(const QString& application) const {
  std::vector<Node> out;
  const QDBusConnection bus(name_);
  for (const auto& [s, p] : windowsOf(application)) {
    const QList<uint> st = states(bus, s, p);
    if (has(st, kVisible))
      out.push_back({s, p, property(bus, s, p, kAccessible, QStringLiteral("Name")).toString(), has(st, kEnabled),
                     has(st, kFocused)});
  }
  return out;
}

std::optional<AccessibleTree::Box> AccessibleTree::extents(const Node& node) const {
  const QDBusConnection bus(name_);
  // Screen coordinates (0).
  const QDBusMessage reply = callOn(bus, node.service, node.path, QStringLiteral("org.a11y.atspi.Component"),
                                    QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
  Box box;
  arg.beginStructure();
  arg >> box.x >> box.y >> box.width >> box.height;
  arg.endStructure();
  // An empty box has no point to aim at, so middle() answers nothing for it either.
  if (box.width <= 0 || box.height <= 0) return std::nullopt;
  return box;
}

std::optional<std::pair<int, int>> AccessibleTree::middle(const Node& node) const {
  const auto box = extents(node);
  if (!box) return std::nullopt;
  // Integer division rounds down: x 10 with width 5 gives 12.
  return std::make_pair(box->x + box->width / 2, box->y + box->height / 2);
}

bool AccessibleTree::act(const Node& node, const QString& action) const {
  const QDBusConnection bus(name_);
  const int actions = property(bus, node.service, node.path, kAction, QStringLiteral("NActions")).toInt();
  // The first action whose name matches, whatever its case, is run and its answer is final; later
  // ones with the same name aren't tried.
  for (int i = 0; i < actions; ++i) {
    const QDBusMessage name = callOn(bus, node.service, node.path, kAction, QStringLiteral("GetName"), {i});
    if (name.type() != QDBusMessage::ReplyMessage || name.arguments().value(0).toString().compare(
                                                         action, Qt::CaseInsensitive) != 0)
      continue;
    const QDBusMessage done = callOn(bus, node.service, node.path, kAction, QStringLiteral("DoAction"), {i});
    return done.type() == QDBusMessage::ReplyMessage && done.arguments().value(0).toBool();
  }
  return false;
}

}  // namespace pelk::desktop::testing
