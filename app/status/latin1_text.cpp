/*
 * Converts UTF-8 to ISO 8859-1 one character at a time: the lead byte gives the length, the
 * continuation bytes fill in the code point, and malformed bytes pass through unchanged.
 */
#include "app/status/latin1_text.h"

#include <cstdint>

namespace quorel {

std::string latin1Of(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    // The length the lead byte announces; 0 for a byte that cannot lead.
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0                 ? 4
                                                                       : 0;
    bool wellFormed = length > 0 && i + length <= utf8.size();
    // Keeps the lead's payload bits, e.g. 0xC3 & (0x7F >> 2) = 3; a continuation 0xA9 then gives
    // (3 << 6) | 0x29 = 0xE9.
    uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      wellFormed = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Only the lead byte is copied, so each following byte is read again as a possible lead.
    if (!wellFormed) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    out += code <= 0xFF ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

}  // namespace quorel
