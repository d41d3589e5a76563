// GCC 12 at -O2 takes the moves of these variants out of std::optional for reads of uninitialised
// members (a false positive of its variant analysis), so that one warning is off in this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "platform/desktop/defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/desktop/app_log.h"
#include "platform/files.h"
#include "platform/locks.h"

namespace pelk::desktop {

namespace {

using Json = nlohmann::json;

std::optional<DefaultScalar> scalar_from(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean:
      return DefaultScalar(*v.get_ptr<const Json::boolean_t*>());
    case Json::value_t::string:
      return DefaultScalar(*v.get_ptr<const Json::string_t*>());
    case Json::value_t::number_integer:
      return DefaultScalar(static_cast<int64_t>(*v.get_ptr<const Json::number_integer_t*>()));
    case Json::value_t::number_unsigned: {
      // The parser keeps every number without a sign as unsigned; one past int64's range can only
      // be held as a double.
      uint64_t u = *v.get_ptr<const Json::number_unsigned_t*>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return DefaultScalar(static_cast<int64_t>(u));
      return DefaultScalar(static_cast<double>(u));
    }
    case Json::value_t::number_float:
      // Written with a fraction or an exponent (1.0 and 1.5e3 included), a number stays a double.
      return DefaultScalar(*v.get_ptr<const Json::number_float_t*>());
    default:
      return std::nullopt;
  }
}

std::optional<DefaultValue> value_from(const Json& v) {
  if (v.is_array()) {
    DefaultList list;
    for (const Json& e : v) {
      auto one = scalar_from(e);
      if (!one) return std::nullopt;
      list.push_back(std::move(*one));
    }
    return DefaultValue(std::move(list));
  }
  if (v.is_object()) {
    DefaultDictionary dict;
    for (auto it = v.begin(); it != v.end(); ++it) {
      auto one = scalar_from(it.value());
      if (!one) return std::nullopt;
      dict.emplace(it.key(), std::move(*one));
    }
    return DefaultValue(std::move(dict));
  }
  auto one = scalar_from(v);
  if (!one) return std::nullopt;
  return std::visit([](auto&& x) { return DefaultValue(std::move(x)); }, std::move(*one));
}

// int64_t and double pick nlohmann's integer and float kinds, so a double is written with a
// fraction or an exponent and reads back as a double.
Json json_of(const DefaultScalar& v) {
  return std::visit([](const auto& x) { return Json(x); }, v);
}

Json json_of(const DefaultValue& v) {
  return std::visit(
      [](const auto& x) -> Json {
        using V = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<V, DefaultList>) {
          Json a = Json::array();
          for (auto& e : x) a.push_back(json_of(e));
          return a;
        } else if constexpr (std::is_same_v<V, DefaultDictionary>) {
          Json o = Json::object();
          for (auto& [k, e] : x) o[k] = json_of(e);
          return o;
        } else {
          return Json(x);
        }
      },
      v);
}

bool finite_everywhere(const DefaultValue& v) {
  auto scalar_ok = [](const DefaultScalar& x) {
    auto* d = std::get_if<double>(&x);
    return !d || std::isfinite(*d);
  };
  if (auto* d = std::get_if<double>(&v)) return std::isfinite(*d);
  if (auto* list = std::get_if<DefaultList>(&v)) {
    for (auto& e : *list)
      if (!scalar_ok(e)) return false;
  }
  if (auto* dict = std::get_if<DefaultDictionary>(&v)) {
    for (auto& [k, e] : *dict)
      if (!scalar_ok(e)) return false;
  }
  return true;
}

// Walks bytes that did not parse only to learn the byte at which they stop being JSON, for the log
// line; it keeps nothing and, like the parse itself, throws nothing.
class TearFinder final : public Json::json_sax_t {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const Json::exception&) override {
    position_ = position;
    return false;
  }
  std::size_t position() const { return position_; }

 private:
  std::size_t position_ = 0;
};

// The table in bytes; an empty or missing file is an empty table, a torn one answers why.
std::variant<std::map<std::string, DefaultValue>, std::string> parse(const std::string& bytes) {
  std::map<std::string, DefaultValue> table;
  if (bytes.empty()) return table;
  Json doc = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    TearFinder tear;
    Json::sax_parse(bytes, &tear);
    // The parser counts the end of the input as one more byte read; a file cut short stops at its last.
    size_t at = std::min(tear.position(), bytes.size());
    return "it stops being JSON at byte " + std::to_string(at) + " of " + std::to_string(bytes.size());
  }
  if (!doc.is_object()) return std::string("it holds no JSON object");
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    // A value of a kind defaults never hold (null, nested lists) is left out, not fatal.
    if (auto v = value_from(it.value())) table.emplace(it.key(), std::move(*v));
  }
  return table;
}

std::string serialise(const std::map<std::string, DefaultValue>& table) {
  Json o = Json::object();
  for (auto& [k, v] : table) o[k] = json_of(v);
  // Texts that are not UTF-8 are written with U+FFFD in place of the bad bytes rather than refused
  // (and the writer never throws); doubles are finite, checked before they reach the table.
  return o.dump(4, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace) + "\n";
}

template <class T>
std::optional<T> scalar_as(const std::optional<DefaultValue>& v) {
  if (!v) return std::nullopt;
  if (auto* x = std::get_if<T>(&*v)) return *x;
  return std::nullopt;
}

}  // namespace

Defaults::Defaults(std::string path) : path_(std::move(path)) {}

Defaults::Table Defaults::current() const {
  std::lock_guard<std::mutex> g(lock_);
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    seen_ = Identity{};
    table_.clear();
    return table_;
  }
  Identity now{st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  if (seen_ && *seen_ == now) return table_;
  auto bytes = platform::read_file(path_);
  seen_ = now;
  if (!bytes) {
    table_.clear();
    appLogger("host").error("%{public}s could not be read (%{public}s); reading it as empty", path_, bytes.error().text);
    return table_;
  }
  auto parsed = parse(*bytes);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    table_.clear();
    appLogger("host").error("%{public}s is not whole (%{public}s); reading it as empty", path_, *why);
    return table_;
  }
  table_ = std::move(std::get<Table>(parsed));
  return table_;
}

std::optional<DefaultValue> Defaults::lookup(const std::string& key) const {
  Table t = current();
  auto it = t.find(key);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::optional<bool> Defaults::boolValue(const std::string& key) const { return scalar_as<bool>(lookup(key)); }
std::optional<int64_t> Defaults::int64Value(const std::string& key) const { return scalar_as<int64_t>(lookup(key)); }
std::optional<double> Defaults::doubleValue(const std::string& key) const {
  auto v = lookup(key);
  if (auto i = scalar_as<int64_t>(v)) return static_cast<double>(*i);
  return scalar_as<double>(v);
}
std::optional<std::string> Defaults::textValue(const std::string& key) const {
  return scalar_as<std::string>(lookup(key));
}
std::optional<DefaultList> Defaults::listValue(const std::string& key) const {
  return scalar_as<DefaultList>(lookup(key));
}
std::optional<DefaultDictionary> Defaults::dictionaryValue(const std::string& key) const {
  return scalar_as<DefaultDictionary>(lookup(key));
}

IoResult<void> Defaults::set(const std::string& key, const DefaultValue& value) {
  if (!finite_everywhere(value)) return Err(IoError::other("the default " + key + " is not a finite number"));
  return change(key, value);
}

IoResult<void> Defaults::remove(const std::string& key) { return change(key, std::nullopt); }

IoResult<void> Defaults::change(const std::string& key, const std::optional<DefaultValue>& value) {
  {
    PELK_ASSIGN(platform::FileLock held,
                platform::FileLock::acquire(path_ + ".lock", platform::LockMode::exclusive, platform::Wait::block));
    // Under the lock the file is what the last writer left: start from it, not from what this
    // process saw earlier, so another process's keys survive.
    Table table = current();
    if (value) table[key] = *value;
    else table.erase(key);
    PELK_TRY(platform::replace_file(path_, serialise(table), 0600));
    (void)current();
  }
  std::lock_guard<std::mutex> g(handler_lock_);
  if (handler_) handler_(key);
  return {};
}

void Defaults::setChangeHandler(ChangeHandler handler) {
  std::lock_guard<std::mutex> g(handler_lock_);
  handler_ = std::move(handler);
}

}  // namespace pelk::desktop
