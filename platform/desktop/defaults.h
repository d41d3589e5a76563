// The application's defaults: one JSON object in defaults.json whose values are bools, int64s,
// doubles, texts, and lists and dictionaries of those. Reading a key as a type it does not hold
// answers none: the text "true" is no bool, and a number written with a fraction or an exponent
// (1.0 and 1.5e3 too) is a double, never an int64; an int64 reads as a double as well.
// Every change replaces the whole file (a 0600 temporary, flushed, renamed over it) while holding
// defaults.json.lock, after re-reading the file under that lock, so two processes writing at once
// keep each other's keys. A file that does not parse reads as empty defaults, said once in the log.
// Thread-safety: any thread may read and write; the change handler runs on the writing thread
// (DefaultsNotifier moves it to the GUI thread).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/io_error.h"

namespace pelk::desktop {

using DefaultScalar = std::variant<bool, int64_t, double, std::string>;
using DefaultList = std::vector<DefaultScalar>;
using DefaultDictionary = std::map<std::string, DefaultScalar>;
using DefaultValue = std::variant<bool, int64_t, double, std::string, DefaultList, DefaultDictionary>;

class Defaults {
 public:
  explicit Defaults(std::string path);

  std::optional<bool> boolValue(const std::string& key) const;
  std::optional<int64_t> int64Value(const std::string& key) const;
  std::optional<double> doubleValue(const std::string& key) const;
  std::optional<std::string> textValue(const std::string& key) const;
  std::optional<DefaultList> listValue(const std::string& key) const;
  std::optional<DefaultDictionary> dictionaryValue(const std::string& key) const;

  // Stores value under key. A double that is not finite cannot be written as JSON and is refused.
  IoResult<void> set(const std::string& key, const DefaultValue& value);
  // Removes key; a missing key is success.
  IoResult<void> remove(const std::string& key);

  // Called with the key after each change this object made.
  using ChangeHandler = std::function<void(const std::string& key)>;
  void setChangeHandler(ChangeHandler handler);

  const std::string& path() const { return path_; }

 private:
  struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    int64_t mtime_ns = 0;
    bool operator==(const Identity&) const = default;
  };
  using Table = std::map<std::string, DefaultValue>;

  std::optional<DefaultValue> lookup(const std::string& key) const;
  // The file's table, re-parsed only when the file changed since the last look.
  Table current() const;
  IoResult<void> change(const std::string& key, const std::optional<DefaultValue>& value);

  std::string path_;
  mutable std::mutex lock_;
  mutable std::optional<Identity> seen_;
  mutable Table table_;
  std::mutex handler_lock_;
  ChangeHandler handler_;
};

}  // namespace pelk::desktop
