#include "text/flat_json_reader.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace norvane::text {

namespace {

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}

  std::optional<FlatObject> Read() {
    FlatObject members;
    Space();
    if (!Take('{')) return std::nullopt;
    Space();
    if (Take('}')) return End(members);
    for (;;) {
      Space();
      std::string key;
      if (!String(key)) return std::nullopt;
      Space();
      if (!Take(':')) return std::nullopt;
      Space();
      FlatValue value;
      if (!ValueAt(value)) return std::nullopt;
      members[key] = value;
      Space();
      if (Take(',')) continue;
      if (Take('}')) return End(members);
      return std::nullopt;
    }
  }

 private:
  std::optional<FlatObject> End(FlatObject& members) {
    Space();
    if (at_ != t_.size()) return std::nullopt;
    return members;
  }
  void Space() {
    while (at_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[at_]))) ++at_;
  }
  bool Take(char c) {
    if (at_ < t_.size() && t_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (t_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool Hex4(std::uint32_t& code) {
    if (at_ + 4 > t_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const auto h = static_cast<unsigned char>(t_[at_++]);
      if (!std::isxdigit(h)) return false;
      code = code * 16 + static_cast<std::uint32_t>(std::isdigit(h) ? h - '0'
                                                                   : std::tolower(h) - 'a' + 10);
    }
    return true;
  }
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < t_.size()) {
      const char c = t_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= t_.size()) return false;
      const char e = t_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(code)) return false;
          // A pair of surrogates is one character; a lone one stands for none.
          if (code >= 0xD800 && code <= 0xDBFF && t_.substr(at_, 2) == "\\u") {
            const std::size_t back = at_;
            at_ += 2;
            std::uint32_t low = 0;
            if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              at_ = back;
            }
          }
          if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
          AppendUtf8(out, code);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool ValueAt(FlatValue& value) {
    if (at_ >= t_.size()) return false;
    if (t_[at_] == '"') {
      std::string s;
      if (!String(s)) return false;
      value = s;
      return true;
    }
    if (Word("true")) {
      value = true;
      return true;
    }
    if (Word("false")) {
      value = false;
      return true;
    }
    const std::size_t begin = at_;
    while (at_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[at_])) ||
                               t_[at_] == '-' || t_[at_] == '+' || t_[at_] == '.' ||
                               t_[at_] == 'e' || t_[at_] == 'E')) {
      ++at_;
    }
    if (at_ == begin) return false;
    const std::string number(t_.substr(begin, at_ - begin));
    char* stop = nullptr;
    const double d = std::strtod(number.c_str(), &stop);
    if (stop != number.c_str() + number.size() || !std::isfinite(d)) return false;
    value = d;
    return true;
  }

  std::string_view t_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<FlatObject> ReadFlatObject(std::string_view text) { return Reader(text).Read(); }

}  // namespace norvane::text
