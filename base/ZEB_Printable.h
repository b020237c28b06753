// Text from a file or a directory quoted in a message: a control character in it
// would otherwise start a new line, move the cursor or recolour the terminal, and a
// NUL would cut the message short.
#pragma once

#include <string>
#include <string_view>

// text with every control character (below 0x20, and DEL) written as an escape:
// \n, \r and \t by name, the others as \xNN; the characters that show nothing
// or turn the text around (a byte-order mark, zero-width ones, direction marks
// and overrides) as \uNNNN. Other bytes stay as they are, so UTF-8 names read as
// written.
std::string PrintableText(std::string_view text);
