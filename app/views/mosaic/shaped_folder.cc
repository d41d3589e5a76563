/*
 * Turns a page into a gathering that asks for the shapes of its local pictures and publishes them
 * to the views. show fills the free slots through startNext, each answer comes back to take, which
 * starts the next item, and the last one leads to finish. gathering_ tells which gathering is
 * current: callbacks hold their own and show nothing once the two differ. Signals go out from
 * within these steps, so a connected slot may replace the gathering midway.
 */
#include "app/views/mosaic/shaped_folder.h"

#include "app/spine/futures/when_answered.h"
#include <QTimer>

#include <set>
#include <vector>

#include "app/models/items/mw_kind.h"

namespace pelk::app::views {
namespace {

// The folders whose guesses were reported this launch; only ever grows.
std::set<std::string>& loggedFolders() {
  static auto* folders = new std::set<std::string>();  // kept to the end of the program
  return *folders;
}

}  // namespace

// One pass over a page, kept alive by gathering_ and by its unanswered callbacks. While it is
// current, next equals running plus answered: of ten items, after three answers next is 7 with
// four running.
struct ShapedFolder::Gathering {
  std::string folderKey;
  size_t media = 0;
  std::vector<MWItem> local;  // in page order
  size_t next = 0;            // the first of local not yet asked for
  int running = 0;
  size_t answered = 0;
  bool done = false;
  MWShapes found;
  size_t publishedCount = 0;  // how many of found its last publication held
};

ShapedFolder::ShapedFolder(QObject* parent, Later later)
    : QObject(parent), later_(std::move(later)), log_(desktop::appLogger("mosaic")) {
  if (!later_) {
    later_ = [this](std::function<void()> call) { QTimer::singleShot(firstLook_, this, std::move(call)); };
  }
}

ShapedFolder::~ShapedFolder() = default;

std::string ShapedFolder::folderKey(const MWPage& page) {
  const std::string drive = page.drive ? page.drive->id : "-";
  const uint64_t folder = page.trail.empty() ? 0 : page.trail.back().id;
  return drive + "/" + std::to_string(folder);
}

std::string ShapedFolder::taskKey(const MWPage& page, const MWPreviews& previews) {
  size_t here = 0;
  for (const MWItem& item : page.items) here += isOnDevice(item) ? 1 : 0;
  return folderKey(page) + "/" + std::to_string(page.items.size()) + "/" + std::to_string(here) + "/" +
         previews.source.value_or("");
}

void ShapedFolder::show(const MWPage& page, const MWPreviews& previews) {
  previews_ = previews;
  const std::string key = taskKey(page, previews);
  if (key == taskKey_) return;
  taskKey_ = key;
  auto gathering = std::make_shared<Gathering>();
  gathering->folderKey = folderKey(page);
  if (settledFolder_ != gathering->folderKey) unsettle();
  for (const MWItem& item : page.items) {
    const MWKind kind = kindOf(item);
    if (kind != MWKind::video && kind != MWKind::still) continue;
    ++gathering->media;
    if (isOnDevice(item)) gathering->local.push_back(item);
  }
  gathering_ = gathering;
  // An answer that is ready at once comes back inside startNext; the loop only fills what is free.
  while (gathering_ == gathering && gathering->running < kAtOnce && gathering->next < gathering->local.size()) {
    startNext(gathering);
  }
  if (gathering_ != gathering) return;
  if (gathering->local.empty()) return finish(*gathering);
  if (gathering->done) return;
  // The shapes the cache held are drawn with the folder's first layout, not after the slowest
  // probe; the headers read within the first look follow when it ends.
  publishNew(*gathering);
  std::weak_ptr<Gathering> weak = gathering;
  later_([this, weak] {
    std::shared_ptr<Gathering> g = weak.lock();
    if (!g || g != gathering_ || g->done) return;
    publishNew(*g);
    settle(*g);
  });
}

void ShapedFolder::leave() {
  gathering_.reset();
  taskKey_.reset();
  unsettle();
}

// Moves next and running on before asking, because an answer that is ready runs take within this
// call: it takes running down again and may start the following item, which must not be the same
// one.
void ShapedFolder::startNext(const std::shared_ptr<Gathering>& gathering) {
  const MWItem item = gathering->local[gathering->next++];
  ++gathering->running;
  QFuture<std::optional<MWShape>> answer =
      previews_.shape ? previews_.shape(item) : QtFuture::makeReadyFuture(std::optional<MWShape>());
  // A failed or cancelled probe gives no shape.
  const auto taken = [this, gathering, id = item.id](const QFuture<std::optional<MWShape>>& done) {
    take(gathering, id, done.isCanceled() || done.resultCount() == 0 ? std::nullopt : done.result());
  };
  whenAnswered(this, answer, taken);
}

void ShapedFolder::take(const std::shared_ptr<Gathering>& gathering, uint64_t id, const std::optional<MWShape>& shape) {
  --gathering->running;
  // Compared by identity, so an earlier gathering of the same folder is stale too. Returning here
  // also ends its queue: items not yet asked for stay unasked.
  if (gathering != gathering_) return;  // left or restarted: nothing of it is shown
  if (shape) gathering->found[id] = *shape;
  ++gathering->answered;
  // Answers without a shape count as well, so unreadable files do not delay this step. Equality
  // makes it run once per gathering.
  if (gathering->answered == kEarlyCount) {
    publishNew(*gathering);
    settle(*gathering);
  }
  if (gathering->next < gathering->local.size()) {
    startNext(gathering);
  } else if (gathering->running == 0) {
    finish(*gathering);
  }
}

void ShapedFolder::finish(Gathering& gathering) {
  if (gathering.done) return;
  gathering.done = true;
  // Publishes even an empty or unchanged result, unlike publishNew: a folder without shapes must
  // still replace those of the folder shown before. With exactly 48 readable items the same map
  // goes out twice.
  gathering.publishedCount = gathering.found.size();
  publish(gathering.found);
  settle(gathering);
  // For three stills here, one of them unreadable, and two clips in the cloud: media 5, found 2,
  // so 3 guessed.
  const size_t guessed = gathering.media - gathering.found.size();
  // The zero test comes first, so a folder without guesses is not marked as reported and can still
  // be logged later in the launch.
  if (guessed == 0 || !loggedFolders().insert(gathering.folderKey).second) return;
  log_.log("mosaic: %{public}ld of %{public}ld shapes guessed in %{public}s (%{public}ld in the cloud, no "
           "dimensions on the wire; %{public}ld unreadable headers); clips 16:9, stills 3:2",
           guessed, gathering.media, gathering.folderKey, gathering.media - gathering.local.size(),
           gathering.local.size() - gathering.found.size());
}

void ShapedFolder::publishNew(Gathering& gathering) {
  // Entries are only added to found, so equal counts mean nothing new.
  if (gathering.found.size() == gathering.publishedCount) return;
  gathering.publishedCount = gathering.found.size();
  publish(gathering.found);
}

void ShapedFolder::settle(const Gathering& gathering) {
  if (settledFolder_ == gathering.folderKey) return;
  settledFolder_ = gathering.folderKey;
  emit settledChanged();
}

void ShapedFolder::unsettle() {
  if (!settledFolder_) return;
  settledFolder_.reset();
  emit settledChanged();
}

void ShapedFolder::publish(const MWShapes& shapes) {
  shapes_ = shapes;
  emit shapesChanged();
}

QVariantMap ShapedFolder::shapesValue() const {
  QVariantMap out;
  for (const auto& [id, shape] : shapes_) {
    // Decimal string keys keep 64-bit ids exact, where a JavaScript number would round above 2^53.
    out.insert(QString::number(id), QVariantMap{{"aspect", shape.aspect},
                                                {"duration", shape.duration ? QVariant(*shape.duration) : QVariant()}});
  }
  return out;
}

}  // namespace pelk::app::views
