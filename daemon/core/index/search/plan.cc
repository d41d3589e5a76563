/*
 * Turns a typed search into the two kinds of conditions a file name lookup can use: one full-text
 * match expression and groups of LIKE patterns. The query is cut at white space, and each word is
 * spelled as typed, composed and decomposed, so that a name stored in either Unicode form can be
 * found. Words long enough in every spelling go to the match expression, short ones to LIKE, and a
 * word shaped like a file extension also gets a pattern tied to the end of the name. Composing and
 * decomposing work on code points and share one table of letter and mark pairs, with Hangul
 * handled by arithmetic.
 */
#include "daemon/core/index/search/plan.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/unicode.h"

namespace pelk::search {
namespace {

// The lead byte gives the sequence length. An invalid lead or a sequence cut off by the end yields
// U+FFFD and moves on one byte, so the loop always advances: a trailing E3 81 becomes two U+FFFD.
std::u32string decode(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte, then appends six bits per following byte: E3 81 8B
    // gives 3, then 0xC1, then 0x304B.
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string encode(const std::u32string& cps) {
  std::string out;
  for (char32_t cp : cps) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

using Pair = std::pair<char32_t, char32_t>;  // base, combining mark

// Both directions are filled by the same call, so composing and decomposing cannot drift apart
// when a letter is added.
struct Pairs {
  std::map<char32_t, Pair> split;     // composed -> (base, mark)
  std::map<Pair, char32_t> join;      // (base, mark) -> composed
  void add(char32_t composed, char32_t base, char32_t mark) {
    split[composed] = {base, mark};
    join[{base, mark}] = composed;
  }
};

// Built on the first call and constant afterwards. C++ guarantees that a static local is
// initialised once even when threads race, so the reference can be shared.
const Pairs& pairs() {
  static const Pairs table = [] {
    Pairs p;
    constexpr char32_t kVoiced = 0x3099, kSemi = 0x309A;
    // Kana: hiragana, then the same letters in katakana 0x60 above.
    for (char32_t shift : {char32_t{0}, char32_t{0x60}}) {
      // k-, s- and t-rows: the voiced letter follows its base (t-row small tsu shifts the pattern).
      for (char32_t base : {0x304B, 0x304D, 0x304F, 0x3051, 0x3053, 0x3055, 0x3057, 0x3059, 0x305B, 0x305D, 0x305F,
                            0x3061, 0x3064, 0x3066, 0x3068}) {
        // For example 0x304B with the voiced mark is 0x304C, and with the shift 0x30AB gives
        // 0x30AC.
        p.add(base + shift + 1, base + shift, kVoiced);
      }
      // h-row: voiced and semi-voiced letters follow each base.
      for (char32_t base : {0x306F, 0x3072, 0x3075, 0x3078, 0x307B}) {
        // Three letters in a row: 0x306F is the base, 0x3070 voiced, 0x3071 semi-voiced.
        p.add(base + shift + 1, base + shift, kVoiced);
        p.add(base + shift + 2, base + shift, kSemi);
      }
      p.add(0x3094 + shift, 0x3046 + shift, kVoiced);  // vu
      p.add(0x309E + shift, 0x309D + shift, kVoiced);  // voiced iteration mark
    }
    // These have no hiragana twin 0x60 below, so they stay outside the shifted loop.
    for (char32_t k = 0; k < 4; ++k) p.add(0x30F7 + k, 0x30EF + k, kVoiced);  // katakana va, vi, ve, vo
    // Cyrillic.
    p.add(0x0419, 0x0418, 0x0306);
    p.add(0x0439, 0x0438, 0x0306);
    p.add(0x0401, 0x0415, 0x0308);
    p.add(0x0451, 0x0435, 0x0308);
    p.add(0x0407, 0x0406, 0x0308);
    p.add(0x0457, 0x0456, 0x0308);
    p.add(0x040E, 0x0423, 0x0306);
    p.add(0x045E, 0x0443, 0x0306);
    // Greek with tonos, then with dialytika.
    const std::pair<char32_t, char32_t> tonos[] = {
        {0x0386, 0x0391}, {0x0388, 0x0395}, {0x0389, 0x0397}, {0x038A, 0x0399}, {0x038C, 0x039F},
        {0x038E, 0x03A5}, {0x038F, 0x03A9}, {0x03AC, 0x03B1}, {0x03AD, 0x03B5}, {0x03AE, 0x03B7},
        {0x03AF, 0x03B9}, {0x03CC, 0x03BF}, {0x03CD, 0x03C5}, {0x03CE, 0x03C9}};
    for (auto [c, b] : tonos) p.add(c, b, 0x0301);
    const std::pair<char32_t, char32_t> dialytika[] = {
        {0x03CA, 0x03B9}, {0x03CB, 0x03C5}, {0x03AA, 0x0399}, {0x03AB, 0x03A5}};
    for (auto [c, b] : dialytika) p.add(c, b, 0x0308);
    return p;
  }();
  return table;
}

// Hangul syllables are laid out by lead, vowel and tail. kTBase lies one below the first tail
// consonant, so tail index 0 means no tail.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount,
                   kSCount = kLCount * kNCount;

// Counts code points, not bytes: a Hangul syllable takes three bytes but counts as one.
size_t scalar_count(std::string_view s) { return decode(s).size(); }

// Quoting makes FTS read the word as text, not as operators such as OR or *. An inner quote is
// doubled, so a"b becomes "a""b".
std::string fts_string(std::string_view word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Folds each code point into the last one written, so results can build up: 0x1112 and 0x1161 give
// 0xD558, and a following 0x11AB makes it 0xD55C. A mark without a pair in the table is kept as it
// is.
std::string compose(std::string_view utf8) {
  const Pairs& p = pairs();
  std::u32string out;
  for (char32_t c : decode(utf8)) {
    if (!out.empty()) {
      char32_t& last = out.back();
      if (last >= kLBase && last < kLBase + kLCount && c >= kVBase && c < kVBase + kVCount) {
        last = kSBase + ((last - kLBase) * kVCount + (c - kVBase)) * kTCount;
        continue;
      }
      // A remainder of 0 means the syllable has no tail yet; without this test a second tail would
      // shift it to an unrelated syllable.
      if (last >= kSBase && last < kSBase + kSCount && (last - kSBase) % kTCount == 0 && c > kTBase &&
          c < kTBase + kTCount) {
        last += c - kTBase;
        continue;
      }
      if (auto it = p.join.find({last, c}); it != p.join.end()) {
        last = it->second;
        continue;
      }
    }
    out.push_back(c);
  }
  return encode(out);
}

std::string decompose(std::string_view utf8) {
  const Pairs& p = pairs();
  std::u32string out;
  for (char32_t c : decode(utf8)) {
    // Undoes the syllable arithmetic: 0xD55C is offset 10588, which gives lead 18, vowel 0 and
    // tail 4.
    if (c >= kSBase && c < kSBase + kSCount) {
      char32_t s = c - kSBase;
      out.push_back(kLBase + s / kNCount);
      out.push_back(kVBase + (s % kNCount) / kTCount);
      if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    } else if (auto it = p.split.find(c); it != p.split.end()) {
      out.push_back(it->second.first);
      out.push_back(it->second.second);
    } else {
      out.push_back(c);
    }
  }
  return encode(out);
}

// The backslash is escaped too, or one typed by the user would change the character after it.
// SQLite's LIKE has no default escape character, so the statement must say ESCAPE '\'.
std::string escape_like(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

// Placeholders for a list of bound values: 3 gives ?,?,? and 0 gives an empty string.
std::string marks(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ",?";
  return out;
}

Plan plan(std::string_view query) {
  std::vector<std::string> words;
  {
    std::u32string word;
    for (char32_t c : decode(query)) {
      if (platform::is_white_space(c)) {
        // The empty check keeps leading or repeated white space from making empty words.
        if (!word.empty()) words.push_back(encode(word));
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    if (!word.empty()) words.push_back(encode(word));
  }
  Plan out;
  std::vector<std::string> matches;
  for (const std::string& word : words) {
    // One leading dot with something after it: .mov qualifies, while a lone dot and .tar.gz do
    // not. The pattern %.mov matches at the end of a name.
    bool extension = word.size() > 1 && word[0] == '.' && word.find('.', 1) == std::string::npos;
    if (extension) out.likes.push_back({"%" + escape_like(word)});
    std::vector<std::string> spellings{word};
    // Adds a form only when it differs, so a plain ASCII word keeps a single spelling.
    for (std::string form : {compose(word), decompose(word)}) {
      if (std::find(spellings.begin(), spellings.end(), form) == spellings.end()) spellings.push_back(std::move(form));
    }
    // The shortest spelling decides for the whole word. Two Hangul syllables decompose to four or
    // more code points, but the composed form has two, so the word goes to LIKE.
    bool long_enough = std::all_of(spellings.begin(), spellings.end(),
                                   [](const std::string& s) { return scalar_count(s) >= 3; });
    if (long_enough) {
      std::string group = "(";
      for (size_t i = 0; i < spellings.size(); ++i) group += (i ? " OR " : "") + fts_string(spellings[i]);
      matches.push_back(group + ")");
    } else if (!extension) {
      std::vector<std::string> likes;
      for (const std::string& s : spellings) likes.push_back("%" + escape_like(s) + "%");
      out.likes.push_back(std::move(likes));
    }
  }
  // Every long word must match, in any of its spellings: budget .mov gives ("budget") AND
  // (".mov"). With no long word, fts is left untouched.
  if (!matches.empty()) {
    std::string fts;
    for (size_t i = 0; i < matches.size(); ++i) fts += (i ? " AND " : "") + matches[i];
    out.fts = std::move(fts);
  }
  return out;
}

}  // namespace pelk::search
