// Control characters of quoted text as escapes.
#include "base/ZEB_Printable.h"

#include <cstdio>

namespace {

// The code point of a character at text[i] that shows nothing or turns the text
// around it (a byte-order mark, a zero-width space, a direction override), else 0.
// All of them are three bytes of UTF-8, E2 80 8B to E2 81 AF or EF BB BF.
int InvisibleAt(std::string_view text, size_t i)
{
    if (i + 2 >= text.size()) return 0;
    const unsigned a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]),
                   c = static_cast<unsigned char>(text[i + 2]);
    if ((b & 0xC0) != 0x80 || (c & 0xC0) != 0x80) return 0;
    const int code = static_cast<int>((a & 0x0F) << 12 | (b & 0x3F) << 6 | (c & 0x3F));
    if (a == 0xEF && code == 0xFEFF) return code;
    if (a != 0xE2) return 0;
    const bool invisible = (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
                           (code >= 0x2060 && code <= 0x206F);
    return invisible ? code : 0;
}

} // namespace

std::string PrintableText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (const int invisible = InvisibleAt(text, i); invisible != 0) {
            char escape[12];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(invisible));
            shown += escape;
            i += 2;
            continue;
        }
        if (u >= 0x20 && u != 0x7F) {
            shown += c;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", u);
        shown += c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : escape;
    }
    return shown;
}
