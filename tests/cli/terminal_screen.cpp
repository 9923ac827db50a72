#include "tests/cli/terminal_screen.h"

#include <algorithm>
#include <cctype>

namespace norvane::testing {

std::vector<std::string> ScreenOf(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t row = 0;
  std::size_t col = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      if (++row == lines.size()) lines.emplace_back();
      col = 0;  // the terminal's line discipline sends CR LF
    } else if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t j = i + 2;
      std::size_t n = 0;
      bool given = false;
      for (; j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])); ++j) {
        n = n * 10 + static_cast<std::size_t>(text[j] - '0');
        given = true;
      }
      if (j == text.size()) break;
      if (!given) n = 1;
      std::string& line = lines[row];
      switch (text[j]) {
        case 'K':
          if (line.size() > col) line.resize(col);
          break;
        case 'A': row -= std::min(row, n); break;
        case 'J':
          if (line.size() > col) line.resize(col);
          for (std::size_t below = row + 1; below < lines.size(); ++below) lines[below].clear();
          break;
        default: break;  // a control this model does not know leaves the screen as it is
      }
      i = j;
    } else {
      std::string& line = lines[row];
      if (line.size() <= col) line.resize(col + 1, ' ');
      line[col++] = c;
    }
  }
  // The rows below the cursor that nothing shows are not part of the screen.
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  if (lines.size() == 1 && lines[0].empty()) lines.clear();
  return lines;
}

}  // namespace norvane::testing
