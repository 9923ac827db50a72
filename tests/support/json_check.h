// A strict reader of JSON text (RFC 8259) for the tests of what the programs print: it accepts a
// text only when it is one complete value, and tells objects apart from other values. Nothing
// is kept: the tests compare the text itself where they need its contents.
#pragma once

#include <cstddef>
#include <string_view>

namespace norvane::testing {

class JsonCheck {
 public:
  explicit JsonCheck(std::string_view text) : text_(text) {}

  // True when the whole text is one JSON object, with nothing but white space around it.
  bool IsObject() {
    Space();
    if (Peek() != '{' || !Value()) return false;
    Space();
    return pos_ == text_.size();
  }

 private:
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  void Space() {
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') ++pos_;
  }
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  static bool Hex(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  bool Value() {
    if (++depth_ > 64) return false;
    Space();
    bool ok = false;
    switch (Peek()) {
      case '{': ok = Members('{', '}', true); break;
      case '[': ok = Members('[', ']', false); break;
      case '"': ok = String(); break;
      case 't': ok = Word("true"); break;
      case 'f': ok = Word("false"); break;
      case 'n': ok = Word("null"); break;
      default: ok = Number(); break;
    }
    --depth_;
    return ok;
  }

  // An object's members or an array's elements between their brackets.
  bool Members(char open, char close, bool named) {
    Eat(open);
    Space();
    if (Eat(close)) return true;
    do {
      Space();
      if (named && (!String() || (Space(), !Eat(':')))) return false;
      if (!Value()) return false;
      Space();
    } while (Eat(','));
    return Eat(close);
  }

  bool String() {
    if (!Eat('"')) return false;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;  // control characters must be escaped
      if (c != '\\') continue;
      const char e = Peek();
      ++pos_;
      if (e == 'u') {
        for (int i = 0; i < 4; ++i) {
          if (!Hex(Peek())) return false;
          ++pos_;
        }
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos || e == '\0') {
        return false;
      }
    }
    return false;
  }

  bool Number() {
    Eat('-');
    if (Eat('0')) {
    } else if (Digit(Peek())) {
      while (Digit(Peek())) ++pos_;
    } else {
      return false;
    }
    if (Eat('.')) {
      if (!Digit(Peek())) return false;
      while (Digit(Peek())) ++pos_;
    }
    if (Eat('e') || Eat('E')) {
      if (!Eat('+')) Eat('-');
      if (!Digit(Peek())) return false;
      while (Digit(Peek())) ++pos_;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

inline bool IsJsonObject(std::string_view text) { return JsonCheck(text).IsObject(); }

}  // namespace norvane::testing
