/*
 * Puts a real Safeguards into a named state by making the same calls a control would. Each change
 * of scene cancels what was open, clears the record of what ran, and then asks, opens or refuses
 * according to the name. The callbacks of the question write to `ran`, so a test can see which
 * button took effect.
 */
#include "app/spine/tokens/testing/safeguard_scene.h"

#include "app/spine/tokens/cost_texts.h"
#include "app/spine/tokens/spend_check.h"

namespace pelk::spine::testing {

// Tier-2 actions belong to no kind yet, so their question is opened past the kind check.
class SafeguardScene::Opening : public Safeguards {
 public:
  using Safeguards::open;
  using Safeguards::Safeguards;
};

// The scene is the parent, so Qt deletes the Safeguards with it and the raw pointer needs no
// delete.
SafeguardScene::SafeguardScene(QObject* parent) : QObject(parent), safeguards_(new Opening(this)) {}

Safeguards* SafeguardScene::safeguards() { return safeguards_; }

void SafeguardScene::setRan(const QString& what) {
  ran_ = what;
  emit ranChanged();
}

void SafeguardScene::setScene(const QString& scene) {
  if (scene == scene_) return;
  scene_ = scene;
  // This must come before `ran` is cleared. Cancelling an open question runs its callback, which
  // sets `ran` to "cancelled", and the new scene would otherwise start with that value.
  safeguards_->cancel();
  setRan("");
  using A = Safeguard::Action;
  using K = Safeguard::Kind;
  auto go = [this](const char* what) { return [this, what](const SafeguardAnswer&) { setRan(what); }; };
  Safeguards::Question q;
  q.cancelled = [this] { setRan("cancelled"); };
  q.go = go("go");
  if (scene == "question") {
    q.title = "Eject Design Team?";
    q.cost = ejectCostLine("Design Team", EjectProbe::some(3, "tail, gedit"));
    q.verb = "Eject Anyway";
    q.alternate = Safeguards::Alternate{"Wait", go("alternate")};
    safeguards_->ask(K::Eject, A::ejectWithFilesOpen, std::move(q));
  } else if (scene == "typed") {
    q.title = "Delete Design Team?";
    q.cost = "Its 1,204 files leave every computer of the team. Its trash goes with it.";
    q.verb = "Delete Drive";
    q.name = "Design Team";
    // Eject does not carry deleteDrive, so `ask` would refuse it as the wrong question.
    safeguards_->open(K::Eject, A::deleteDrive, std::move(q));
    // The text differs from the name only in case, which is enough for a refusal. The question
    // stays open with its typed text and the sentence beside it.
    safeguards_->setTyped("design team");
    safeguards_->confirm(false);
  } else if (scene == "refused") {
    safeguards_->refuse(forgedWords(Safeguard::spendPhrase(K::Eject)));
  } else if (scene == "long") {
    q.title = "Eject Quarterly Planning and Research Archive 2024?";
    q.cost = ejectCostLine("Quarterly Planning and Research Archive 2024",
                           EjectProbe::unknown("the check did not answer within 2 seconds"));
    q.verb = "Eject Anyway";
    safeguards_->ask(K::Eject, A::ejectWithFilesOpen, std::move(q));
  } else if (scene == "clearCache") {
    q.title = "Clear the offline cache?";
    q.cost = clearCacheCostLine(12'400'000'000, 0, true, std::nullopt, std::nullopt);
    q.verb = "Clear Cache";
    safeguards_->ask(K::ClearCache, A::clearCache, std::move(q));
  } else if (scene == "noVerb") {
    q.title = "Eject Studio?";
    q.cost = ejectCostLine("Studio", EjectProbe::some(1, "gedit"));
    safeguards_->ask(K::Eject, A::ejectWithFilesOpen, std::move(q));
  }
  // Sent last, so listeners find the panel already in its new state. An unknown name gets here
  // too, with nothing open.
  emit sceneChanged();
}

}  // namespace pelk::spine::testing
