// The pages a person clicks through in a browser when the stand-in plays the gateway for a program
// on a desktop: the sign-in page the program opens (its authorize URL) and the approvals page.
//   GET  /sign-in?code_challenge=..&state=..  a button for each person the pages offer
//   POST /sign-in  (identity, code_challenge, state)  mints a code for that attempt and answers
//                  303 to the "pelkdrive://auth/callback?code=..&state=.." link the browser hands
//                  to the program; with "hand=copy" (given to the page's address and kept by its
//                  form) a page showing the link instead, for a program the desktop's links do not
//                  reach (a second home on one desktop)
//   GET  /approvals  the computers waiting for approval in the pages' organisations, each with the
//                    code it shows, and a field to type a code in
//   POST /approvals  (code)  approves the waiting computer showing that code in every one of the
//                    pages' organisations where it waits
// A challenge or state that is not URL-safe Base64, a person the pages do not offer, a code no
// waiting computer shows: 400 with a page saying so, and nothing minted or approved.
// Test tooling, like the rest of the stand-in.
// Thread-safety: the handlers run on the server's threads and reach the stand-in only through its
// public methods, which take its lock.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/gateway-standin/standin.h"

namespace httplib {
class Server;
}

namespace pelk::standin {

inline constexpr const char* kSignInPage = "/sign-in";
inline constexpr const char* kApprovalsPage = "/approvals";

// The six characters a waiting computer shows: the SHA-256 of its recipient name and its approval
// nonce, the first four bytes big-endian read five bits at a time from the top, two bits left over,
// in the alphabet of digits and capitals without I, L, O and U.
std::string approval_code(std::string_view recipient, std::span<const uint8_t> nonce);
// A typed code as approval codes compare: capitals, no spaces or hyphens, O read as 0, I and L as 1.
std::string normalized_code(std::string_view typed);

void serve_browser_pages(httplib::Server& server, Standin& standin, const BrowserPages& pages);

}  // namespace pelk::standin
