#pragma once
// SettingsOutcome: what one settings action answers, a kind and the sentence the page shows as it
// comes. done and started are success; the other four leave the setting as it was before the call.
// Two outcomes are equal when kind and sentence are. In QML a `settingsOutcome` value with `kind`
// (SettingsOutcome.Done and so on), `sentence`, `succeeded` and `tone` (the notice tone a page
// that draws a failure uses).
//
// Thread-safety: a plain value.
#include <QObject>
#include <QString>

#include <string>

namespace pelk::app::views {

class SettingsOutcome {
  Q_GADGET
  Q_PROPERTY(Kind kind READ kind CONSTANT)
  Q_PROPERTY(QString sentence READ sentence CONSTANT)
  Q_PROPERTY(bool succeeded READ succeeded CONSTANT)

 public:
  enum Kind {
    Done,             // the change was made; the sentence says what now holds
    Started,          // accepted and under way, or waiting for someone; the sentence may be empty
    NotAvailableYet,  // this version cannot do it; nothing was sent or changed
    Offline,          // no connection; nothing changed, what the person picked stays on the page
    Failed,           // it did not happen; the sentence says what stayed as it was
    Conflict,         // someone changed the same thing meanwhile; the page reloads first
  };
  Q_ENUM(Kind)

  SettingsOutcome() = default;
  SettingsOutcome(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}
  static SettingsOutcome done(std::string s) { return {Done, std::move(s)}; }
  static SettingsOutcome started(std::string s) { return {Started, std::move(s)}; }
  static SettingsOutcome notAvailableYet(std::string s) { return {NotAvailableYet, std::move(s)}; }
  static SettingsOutcome offline(std::string s) { return {Offline, std::move(s)}; }
  static SettingsOutcome failed(std::string s) { return {Failed, std::move(s)}; }
  static SettingsOutcome conflict(std::string s) { return {Conflict, std::move(s)}; }

  Kind kind() const { return kind_; }
  const std::string& text() const { return sentence_; }
  QString sentence() const { return QString::fromStdString(sentence_); }
  bool succeeded() const { return kind_ == Done || kind_ == Started; }

  bool operator==(const SettingsOutcome&) const = default;

 private:
  Kind kind_ = Done;
  std::string sentence_;
};

}  // namespace pelk::app::views
