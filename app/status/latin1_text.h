#pragma once
// GLUT's bitmap fonts draw one byte a glyph in ISO 8859-1; the program's
// texts are UTF-8 ("76 × 76 × 77 mm", file names).

#include <string>
#include <string_view>

namespace quorel {

// `utf8` in ISO 8859-1: characters up to U+00FF become their byte, others
// '?'; a byte that does not begin a well-formed UTF-8 character stays as
// it is (a name in an 8-bit encoding still shows).
std::string latin1Of(std::string_view utf8);

}  // namespace quorel
