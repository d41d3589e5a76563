// How far the making of a new drive has got, as the sheet draws it: whether the person may make
// drives at all, whether the account is known yet, editing, being made (online or waiting for the
// network), failed with its sentence, or made (and whether the drive list shows it yet).
//
// Thread-safety: plain values.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace pelk::app::views::createdrive {

struct CDPhase {
  struct NotAllowed {
    std::string whomToAsk;
    bool operator==(const NotAllowed&) const = default;
  };
  struct Loading {
    bool operator==(const Loading&) const = default;
  };
  struct Ready {
    bool operator==(const Ready&) const = default;
  };
  struct Creating {
    bool operator==(const Creating&) const = default;
  };
  struct Waiting {
    std::string offlineLine;
    bool operator==(const Waiting&) const = default;
  };
  struct Failed {
    std::string why;
    bool operator==(const Failed&) const = default;
  };
  struct Created {
    bool listed = false;
    bool operator==(const Created&) const = default;
  };
  std::variant<NotAllowed, Loading, Ready, Creating, Waiting, Failed, Created> value = Ready{};
  bool operator==(const CDPhase&) const = default;

  template <typename Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  // "notAllowed", "loading", "ready", "creating", "waiting", "failed", "created".
  std::string_view kind() const;
  // The case's sentence: whom to ask, the offline line, why it failed; empty for the others.
  std::string text() const;
  // Created and listed.
  bool listed() const;
  // Waiting or creating: the drive is on its way.
  bool busy() const { return is<Waiting>() || is<Creating>(); }
};

}  // namespace pelk::app::views::createdrive
