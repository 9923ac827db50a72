// Text from outside the program (a record, a port, an image or a model name, a system reason)
// made safe to print: every control character a terminal would act on (ESC, CR, a line end,
// BEL, the C1 controls, the bidirectional and line-separating controls of text/utf8.h) and
// every byte that is no part of well-formed UTF-8 is shown as an escape, \x1b, \u009b or
// \u202e, so that a name can neither move the cursor, clear the screen, split a table row nor
// show the text after it in another order. Well-formed UTF-8 passes as it is.
#pragma once

#include <string>
#include <string_view>

namespace norvane::text {

std::string TerminalText(std::string_view text);

}  // namespace norvane::text
