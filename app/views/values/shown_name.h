// A file's name as every view draws it. Names come from other computers too, and some of their
// characters would lie on screen: a right-to-left override turns "invoice\u202Egpj.exe" into what
// reads as invoiceexe.jpg, and a line break hides everything after it in a one-line label. Those
// characters are drawn as escapes the person can see, so the name on screen is the name on disk.
//
// Thread-safety: a pure function.
#pragma once

#include <string>
#include <string_view>

namespace pelk::app::views {

// The name with every control character (C0, DEL and C1), line and paragraph separator and
// bidirectional formatting character written as an escape: \n, \r and \t for those three, \u{hex}
// (upper-case hex digits, no leading zeros) for the others. Every other character stays as it is,
// and a byte that is not UTF-8 stays as that byte (the text drawn from it repairs it).
std::string shownName(std::string_view name);

}  // namespace pelk::app::views
