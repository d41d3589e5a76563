// ListObjectsV2, read with three small text functions rather than an XML parser.
#include <set>

#include "daemon/remote/s3/r2.h"
#include "daemon/remote/s3/text.h"
#include "platform/text.h"

namespace pelk::s3 {

namespace {

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<uint64_t> parse_size(std::string_view s) { return platform::parse_decimal_u64(trim(s)); }

struct Page {
  std::vector<Listed> entries;
  bool truncated = false;
  std::optional<std::string> token;
};

// Answers nullopt for any page that lacks an expected part. The closing root tag is required, so a
// page cut off in transit is not taken for a shorter listing.
std::optional<Page> read_page(std::string_view text) {
  // The ">" is left out because the root tag usually carries an xmlns attribute.
  if (text.find("<ListBucketResult") == std::string_view::npos) return std::nullopt;
  if (!trim(text).ends_with("</ListBucketResult>")) return std::nullopt;
  auto truncated = element(text, "IsTruncated");
  if (!truncated) return std::nullopt;
  Page page;
  const std::string_view flag = trim(*truncated);
  if (flag == "true") {
    page.truncated = true;
  } else if (flag != "false") {
    return std::nullopt;
  }
  constexpr std::string_view kOpen = "<Contents>";
  size_t at = text.find(kOpen);
  while (at != std::string_view::npos) {
    const size_t from = at + kOpen.size();
    const size_t next = text.find(kOpen, from);
    // Each part ends where the next entry opens, so an entry without a Key or Size cannot borrow
    // one from the entry after it.
    const std::string_view part = text.substr(from, next == std::string_view::npos ? text.npos : next - from);
    if (part.find("</Contents>") == std::string_view::npos) return std::nullopt;
    auto key = element(part, "Key");
    auto size_text = element(part, "Size");
    if (!key || !size_text) return std::nullopt;
    auto size = parse_size(*size_text);
    if (!size) return std::nullopt;
    // Unescaped after the tags are found, so a "&lt;" inside a key cannot be read as markup.
    page.entries.push_back(Listed{unescape(*key), *size});
    at = next;
  }
  // A missing token is accepted here; list() refuses it when the page says it is truncated.
  if (auto token = element(text, "NextContinuationToken")) page.token = unescape(*token);
  return page;
}

}  // namespace

// Finds the first such element, matching an opening tag without attributes. The result is a view
// into text and is valid only as long as that text.
std::optional<std::string_view> element(std::string_view text, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const size_t a = text.find(open);
  if (a == std::string_view::npos) return std::nullopt;
  const size_t from = a + open.size();
  const size_t b = text.find(close, from);
  if (b == std::string_view::npos) return std::nullopt;
  return text.substr(from, b - from);
}

std::string unescape(std::string_view text) {
  // Decoding is six replacements over the whole text, "&amp;" last; one pass from the left gives
  // the same text in linear time. Every entity holds "&" only at its start and ";" only at its
  // end, so two never overlap, and the decoded characters appear in no entity, so a replacement
  // never makes a new one: "&amp;lt;" still decodes once, to "&lt;".
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&#39;", '\''}, {"&amp;", '&'},
  };
  std::string out;
  // Decoding never lengthens the text, so one reservation is enough.
  out.reserve(text.size());
  for (;;) {
    const size_t amp = text.find('&');
    out.append(text.substr(0, amp));
    if (amp == std::string_view::npos) return out;
    text.remove_prefix(amp);
    // An "&" that starts no known entity is copied as it stands: "a&b" stays "a&b". For "&amp;lt;"
    // five characters become "&", and the search goes on after them at "lt;".
    size_t used = 1;
    char decoded = '&';
    for (const auto& [entity, c] : kEntities) {
      if (text.starts_with(entity)) {
        used = entity.size();
        decoded = c;
        break;
      }
    }
    out.push_back(decoded);
    text.remove_prefix(used);
  }
}

// Follows continuation tokens page by page and returns either the full listing or an error, never
// the pages read so far.
Result<std::vector<Listed>, R2Error> R2::list(std::string_view prefix) const {
  const std::string label = std::string(prefix) + "*";
  const std::string encoded_prefix = sigv4::encode_query(prefix);
  std::vector<Listed> result;
  std::set<std::string> seen;
  std::optional<std::string> token;
  for (;;) {
    std::string query;
    // The parameters stand in name order, which is the order SigV4 signs them in.
    if (token) query = "continuation-token=" + sigv4::encode_query(*token) + "&";
    query += "list-type=2&prefix=" + encoded_prefix;
    PELK_ASSIGN(std::string text, retrying("list", label, [&]() -> Result<std::string, R2Error> {
                  Call c;
                  c.method = "GET";
                  c.path = "/" + bucket_;
                  c.query = query;
                  c.label = "list";
                  c.key = label;
                  c.expected = {200};
                  // One byte above the limit, so a page of 16777217 bytes fills the cap without
                  // setting over_cap and is caught by the size test; 16777216 bytes still pass.
                  c.body_cap = 16'777'217;
                  PELK_ASSIGN(HttpExchange answer, call(c));
                  if (answer.body_failure) return Err(R2Error::http(*answer.body_failure));
                  if (answer.over_cap || answer.body.size() > 16'777'216) {
                    return Err(R2Error::http("the listing page is longer than 16777216 bytes"));
                  }
                  if (!valid_utf8(answer.body)) return Err(R2Error::http("the listing page is not UTF-8 text"));
                  return std::string(reinterpret_cast<const char*>(answer.body.data()), answer.body.size());
                }));
    // Parsed outside retrying(), so a malformed page ends the listing at once, while the errors
    // returned inside the lambda go through it.
    auto page = read_page(text);
    if (!page) return Err(R2Error::protocol("list " + label + ": not a ListBucketResult"));
    for (auto& e : page->entries) result.push_back(std::move(e));
    if (!page->truncated) return result;
    if (!page->token) return Err(R2Error::protocol("list " + label + ": truncated with no continuation token"));
    // Remembering every token, not just the last, also stops a longer cycle such as A, B, A, which
    // would otherwise loop forever and keep growing result.
    if (page->token->empty() || !seen.insert(*page->token).second) {
      return Err(R2Error::protocol("list " + label + ": an empty or repeated continuation token"));
    }
    token = std::move(page->token);
  }
}

}  // namespace pelk::s3
