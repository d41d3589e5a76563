#include "tools/gateway-standin/browser_pages.h"

#include <httplib.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/crypto.h"
#include "tools/gateway-standin/base64_text.h"

namespace pelk::standin {
namespace {

// Exactly 32 characters, so any five-bit value is a valid index. normalized_code folds look-alike
// letters onto this set; a change here has to be matched there.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// Text put into a page: every character markup gives a meaning to is written as its reference.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Quotes are replaced too because results also land inside double-quoted attributes. Each
    // input character is looked at once, so the "&" of a reference written here is not escaped
    // again.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// What the program sends as a PKCE challenge and a state, and so what may go into the callback
// link unencoded: URL-safe Base64 without padding, of a sane length.
bool url_token(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// The title is escaped here, but the body goes in as markup: callers must pass every variable part
// of it through escaped() themselves.
std::string page(std::string_view title, std::string_view body) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + escaped(title) +
         "</title><style>body{font-family:sans-serif;max-width:36em;margin:3em auto;line-height:1.5}"
         "button{font-size:1.1em;padding:.4em 1.2em;margin:.2em 0}input{font-size:1.1em;padding:.3em;"
         "letter-spacing:.15em;text-transform:uppercase}code{font-size:1.2em;letter-spacing:.15em}"
         ".note{color:#666}</style></head><body><h1>" +
         escaped(title) + "</h1>\n" + std::string(body) + "</body></html>\n";
}

void send(httplib::Response& res, int status, std::string_view title, std::string_view body) {
  res.status = status;
  res.set_content(page(title, body), "text/html; charset=utf-8");
}

// The fields of a form as a browser posts it (application/x-www-form-urlencoded).
httplib::Params form_of(const httplib::Request& req) {
  httplib::Params fields;
  httplib::detail::parse_query_text(req.body, fields);
  return fields;
}

// A missing field and an empty one look the same to callers. Params is a multimap, so a repeated
// name yields just one of its values.
std::string field(const httplib::Params& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

// The name is "mac-" and the first 8 bytes of the SHA-256 of the decoded key as 16 hex digits. It
// is empty when the key is not Base64, which waiting() takes as a reason to skip the computer.
std::string recipient_of(const std::string& public_key) {
  auto raw = base64_decode(public_key);
  if (!raw) return "";
  return "mac-" + platform::to_hex(platform::sha256(*raw)).substr(0, 16);
}

struct Waiting {
  AppDevice device;
  std::string code;
  std::vector<std::string> orgs;  // of the pages', where it is neither approved nor declined
};

bool listed(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The computers of the pages' people waiting in one of the pages' organisations, oldest first.
std::vector<Waiting> waiting(const Standin& standin, const BrowserPages& pages) {
  std::vector<Waiting> out;
  for (AppDevice& d : standin.app_devices()) {
    if (!listed(pages.people, d.identity_id)) continue;
    Waiting w;
    // Only organisations still undecided are kept, and these are the ones approve() acts on. With
    // pages for org-1 and org-2, a computer already approved in org-2 gets just org-1, and a
    // declined organisation is never approved from here.
    for (const std::string& org : pages.orgs)
      if (!listed(d.approved_in, org) && !listed(d.declined_in, org)) w.orgs.push_back(org);
    auto nonce = base64_decode(d.approval_nonce);
    const std::string recipient = recipient_of(d.public_key);
    // Without a readable key and nonce no code can be computed, so such a computer is left out
    // instead of ending the listing.
    if (w.orgs.empty() || !nonce || recipient.empty()) continue;
    w.code = approval_code(recipient, *nonce);
    // The move comes last because the key, nonce and organisation lists are read from d above.
    w.device = std::move(d);
    out.push_back(std::move(w));
  }
  return out;
}

void sign_in_page(const Standin& standin, const BrowserPages& pages, const httplib::Request& req,
                  httplib::Response& res) {
  const std::string challenge = req.get_param_value("code_challenge");
  const std::string state = req.get_param_value("state");
  if (!url_token(challenge) || !url_token(state) || req.get_param_value("code_challenge_method") != "S256") {
    send(res, 400, "Not a sign-in from the program",
         "<p>This page is opened by the program's Sign in button: it needs the program's "
         "<code>code_challenge</code> (S256) and <code>state</code>.</p>");
    return;
  }
  // A program whose links the desktop hands to another program (a second home on one desktop)
  // asks for the link to be shown, to be handed over by hand.
  const bool shown = req.get_param_value("hand") == "copy";
  std::string body = "<p>The gateway stand-in signs you in. Choose who you are:</p>\n";
  for (const std::string& id : pages.people) {
    auto p = standin.person(id);
    if (!p) continue;
    const std::string who = p->name ? *p->name + " (" + p->email + ")" : p->email;
    // The challenge and state go back through the browser as hidden fields, as does "hand",
    // because nothing about this attempt is stored between the GET and the POST.
    body += "<form method=\"post\" action=\"" + std::string(kSignInPage) + "\">"
            "<input type=\"hidden\" name=\"identity\" value=\"" + escaped(id) + "\">"
            "<input type=\"hidden\" name=\"code_challenge\" value=\"" + escaped(challenge) + "\">"
            "<input type=\"hidden\" name=\"state\" value=\"" + escaped(state) + "\">" +
            (shown ? "<input type=\"hidden\" name=\"hand\" value=\"copy\">" : "") +
            "<button type=\"submit\">Continue as " + escaped(who) + "</button></form>\n";
  }
  body += shown ? "<p class=\"note\">The page then shows the link to hand to the program that asked.</p>\n"
                : "<p class=\"note\">The browser then asks to open the link in PELK DRIVE: allow it.</p>\n";
  send(res, 200, "Sign in to PELK DRIVE", body);
}

void sign_in(Standin& standin, const BrowserPages& pages, const httplib::Request& req, httplib::Response& res) {
  const httplib::Params fields = form_of(req);
  const std::string identity = field(fields, "identity");
  const std::string challenge = field(fields, "code_challenge");
  const std::string state = field(fields, "state");
  if (!listed(pages.people, identity) || !standin.person(identity) || !url_token(challenge) || !url_token(state)) {
    send(res, 400, "Not signed in", "<p>That is no sign-in this page offered. Press Sign in in the program again.</p>");
    return;
  }
  // Minting follows all the checks, so a refused post leaves no code behind.
  const MintedCode minted = standin.mint_code(identity, challenge, state);
  if (field(fields, "hand") == "copy") {
    send(res, 200, "Back to PELK DRIVE",
         "<p>Hand this link to the program that asked for it:</p><p><code>" + escaped(minted.callback_url) +
             "</code></p>\n");
    return;
  }
  // The 303 has the browser follow the link with a GET. The header carries the link raw, while the
  // fallback page below needs it escaped, since its "&" stands inside markup.
  res.status = 303;
  res.set_header("Location", minted.callback_url);
  res.set_content(page("Back to PELK DRIVE", "<p>If the program did not open, <a href=\"" +
                                                 escaped(minted.callback_url) + "\">open it with this link</a>.</p>"),
                  "text/html; charset=utf-8");
}

void approvals_page(const Standin& standin, const BrowserPages& pages, httplib::Response& res,
                    const std::string& said = "") {
  // said is inserted as markup, so the caller escapes any names or typed text in it.
  std::string body = said;
  const std::vector<Waiting> list = waiting(standin, pages);
  if (list.empty()) {
    body += "<p>No computer waits for approval. Sign in on a computer first; it then shows its code.</p>\n";
  } else {
    body += "<p>Computers waiting for approval, each with the code it shows:</p>\n<ul>\n";
    // Each button posts its computer's code just as the text field below does, so both reach
    // approve() by the same path.
    for (const Waiting& w : list)
      body += "<li>" + escaped(w.device.name) + " <code>" + escaped(w.code) + "</code><form method=\"post\" action=\"" +
              std::string(kApprovalsPage) + "\" style=\"display:inline\"><input type=\"hidden\" name=\"code\" value=\"" +
              escaped(w.code) + "\"> <button type=\"submit\">Approve</button></form></li>\n";
    body += "</ul>\n";
  }
  body += "<form method=\"post\" action=\"" + std::string(kApprovalsPage) +
          "\"><p><label>Code on the waiting computer: <input name=\"code\" size=\"8\" autocomplete=\"off\" "
          "autofocus></label> <button type=\"submit\">Approve</button></p></form>\n";
  send(res, 200, "Approve a computer", body);
}

void approve(Standin& standin, const BrowserPages& pages, const httplib::Request& req, httplib::Response& res) {
  // "3q9-vne " from the text field becomes "3Q9VNE" here and can then be compared character by
  // character.
  const std::string typed = normalized_code(field(form_of(req), "code"));
  // The list is built anew for each post, so a computer approved since the page was loaded no
  // longer matches. The loop returns at the first match: one post approves at most one computer.
  for (const Waiting& w : waiting(standin, pages)) {
    if (typed.empty() || w.code != typed) continue;
    for (const std::string& org : w.orgs) standin.approve_device(w.device.id, org);
    // Rendering after the approvals makes the new list leave this computer out.
    approvals_page(standin, pages, res, "<p><strong>" + escaped(w.device.name) + " is approved.</strong></p>\n");
    return;
  }
  approvals_page(standin, pages, res, "<p><strong>No computer waits with the code " + escaped(typed) + ".</strong></p>\n");
  // Must come after approvals_page, whose send() sets the status to 200.
  res.status = 400;
}

}  // namespace

std::string approval_code(std::string_view recipient, std::span<const uint8_t> nonce) {
  std::vector<uint8_t> input(recipient.begin(), recipient.end());
  input.insert(input.end(), nonce.begin(), nonce.end());
  const auto digest = platform::sha256(input);
  // The first three bytes are widened before shifting: as a plain int, a byte of 0x80 or more
  // shifted by 24 would run into the sign bit.
  const uint32_t v = (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) | (uint32_t{digest[2]} << 8) | digest[3];
  std::string code;
  // The shifts cover bits 31 down to 2, and the lowest two never matter. For v = 0xF8000001 the
  // first group is 31, "Z", and the others are 0, giving "Z00000".
  for (int shift : {27, 22, 17, 12, 7, 2}) code += kAlphabet[(v >> shift) & 31];
  return code;
}

std::string normalized_code(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    // Capitals come first so that the look-alike step also catches small letters: "oil" becomes
    // "OIL" and then "011". Characters outside the alphabet pass through unchanged and simply
    // match no code.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ' ' || c == '-' || c == '\t') continue;
    out += c == 'O' ? '0' : (c == 'I' || c == 'L') ? '1' : c;
  }
  return out;
}

void serve_browser_pages(httplib::Server& server, Standin& standin, const BrowserPages& pages) {
  server.Get(kSignInPage, [&standin, pages](const httplib::Request& q, httplib::Response& r) {
    sign_in_page(standin, pages, q, r);
  });
  server.Post(kSignInPage, [&standin, pages](const httplib::Request& q, httplib::Response& r) {
    sign_in(standin, pages, q, r);
  });
  server.Get(kApprovalsPage, [&standin, pages](const httplib::Request&, httplib::Response& r) {
    approvals_page(standin, pages, r);
  });
  server.Post(kApprovalsPage, [&standin, pages](const httplib::Request& q, httplib::Response& r) {
    approve(standin, pages, q, r);
  });
}

}  // namespace pelk::standin
