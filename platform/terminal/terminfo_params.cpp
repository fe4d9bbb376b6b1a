// SPDX-License-Identifier: MIT
#include "platform/terminal/terminfo_params.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One pass over a capability string with its stack of numbers (the capabilities this program
// sends take numbers only).
class Evaluation {
 public:
  // Parameters beyond the ninth are dropped, and those not given stay 0, so a capability that asks
  // for more numbers than the caller passed still expands.
  Evaluation(std::string_view capability, std::initializer_list<int> params) : text_(capability) {
    std::size_t index = 0;
    for (const int param : params) {
      if (index < params_.size()) params_[index++] = param;
    }
  }

  // Copies plain characters and hands the one after each % to Percent, which may move at_ further
  // on. A lone % at the end is dropped. at_ is never wound back, so an Evaluation is good for one
  // Run.
  std::string Run() {
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c != '%') {
        out_.push_back(c);
      } else if (at_ < text_.size()) {
        Percent(text_[at_++]);
      }
    }
    return out_;
  }

 private:
  int Pop() {
    // A capability that pops more than it pushed reads zeros.
    if (stack_.empty()) return 0;
    const int value = stack_.back();
    stack_.pop_back();
    return value;
  }
  void Push(int value) { stack_.push_back(value); }

  void Percent(char code);
  void Binary(char code);
  void Format(char code);
  void SkipConditional(bool to_else);

  // Only a view: the capability's characters must outlive the evaluation.
  std::string_view text_;
  std::size_t at_ = 0;
  std::string out_;
  std::array<int, 9> params_{};
  std::array<int, 26> dynamic_{};
  std::array<int, 26> static_{};
  std::vector<int> stack_;
};

void Evaluation::Percent(char code) {
  switch (code) {
    case '%':
      out_.push_back('%');
      return;
    case 'c':
      out_.push_back(static_cast<char>(Pop()));
      return;
    case 'p':
      if (at_ < text_.size()) {
        const int index = text_[at_++] - '1';
        Push(index >= 0 && index < 9 ? params_[static_cast<std::size_t>(index)] : 0);
      }
      return;
    case 'P':
    case 'g':
      if (at_ < text_.size()) {
        const char name = text_[at_++];
        auto* slot = name >= 'a' && name <= 'z'   ? &dynamic_[name - 'a']
                     : name >= 'A' && name <= 'Z' ? &static_[name - 'A']
                                                  : nullptr;
        if (slot == nullptr) return;
        if (code == 'P') {
          *slot = Pop();
        } else {
          Push(*slot);
        }
      }
      return;
    case '\'':
      // at_ is on the quoted character here, so both it and the closing quote are stepped over.
      // The cast keeps bytes from 0x80 up positive.
      if (at_ + 1 < text_.size()) {
        Push(static_cast<unsigned char>(text_[at_]));
        at_ += 2;
      }
      return;
    case '{': {
      int value = 0;
      for (; at_ < text_.size() && text_[at_] != '}'; ++at_) {
        // Keeps a long run of digits from overflowing int: 99999999 may still grow to 999999999,
        // and further digits are then ignored.
        if (value < 100'000'000) value = value * 10 + (text_[at_] - '0');
      }
      // Steps over the brace. Without one, at_ ends up one past the size, which the < tests
      // elsewhere still take as the end.
      ++at_;
      Push(value);
      return;
    }
    case 'l':
      Pop();
      Push(0);
      return;
    case 'i':
      ++params_[0];
      ++params_[1];
      return;
    case '!':
      Push(!Pop());
      return;
    case '~':
      Push(~Pop());
      return;
    case '?':
    case ';':
      return;
    case 't':
      // A false condition resumes just after %e, so an else-if's own test runs next; a true one
      // runs on until %e, which skips to %;. With %?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%; the
      // parameter 3 gives 33, while 12 fails the test and gives 9 and then 12 - 8, so 94.
      if (!Pop()) SkipConditional(true);
      return;
    case 'e':
      SkipConditional(false);
      return;
    default:
      if (code == 'd' || code == 'o' || code == 'x' || code == 'X' || code == 's' || code == ':' ||
          (code >= '0' && code <= '9') || code == '.') {
        Format(code);
      } else {
        Binary(code);
      }
  }
}

void Evaluation::Binary(char code) {
  // The operand pushed last is on top, so it comes off first: %p1%{8}%- is the parameter minus 8,
  // not the reverse.
  const int right = Pop();
  const int left = Pop();
  switch (code) {
    case '+':
      Push(left + right);
      break;
    case '-':
      Push(left - right);
      break;
    case '*':
      Push(left * right);
      break;
    case '/':
      Push(right != 0 ? left / right : 0);
      break;
    case 'm':
      Push(right != 0 ? left % right : 0);
      break;
    case '&':
      Push(left & right);
      break;
    case '|':
      Push(left | right);
      break;
    case '^':
      Push(left ^ right);
      break;
    case '=':
      Push(left == right);
      break;
    case '>':
      Push(left > right);
      break;
    case '<':
      Push(left < right);
      break;
    case 'A':
      Push(left && right);
      break;
    case 'O':
      Push(left || right);
      break;
    default:
      break;
  }
}

// %d, %2d, %02x, %:-3d and the like: a printf conversion of the top of the stack. The
// conversion comes from the terminal's description, which TERM and TERMINFO choose, so only
// flags, a width and a precision reach printf; anything else (%*d, %ld, %n) ends the string.
void Evaluation::Format(char code) {
  std::string conversion = "%";
  // The colon sets a flag apart from an operator: %- alone goes to Binary as a subtraction, %:-3d
  // comes here.
  if (code == ':') code = at_ < text_.size() ? text_[at_++] : 'd';
  while (code != 'd' && code != 'o' && code != 'x' && code != 'X' && code != 's') {
    const bool flag_or_number = std::strchr("-+# 0123456789.", code) != nullptr && code != '\0';
    if (!flag_or_number || conversion.size() > 8 || at_ >= text_.size()) {
      at_ = text_.size();
      return;
    }
    conversion.push_back(code);
    code = text_[at_++];
  }
  // The stack holds only ints, so %s is printed as a number; given %s, snprintf would take the int
  // for a pointer.
  conversion.push_back(code == 's' ? 'd' : code);
  std::array<char, 32> formatted{};
  const int size = std::snprintf(formatted.data(), formatted.size(), conversion.c_str(), Pop());
  // snprintf returns the length it wanted, not what it wrote: a width of 50 returns 50, but only
  // 31 characters are in the buffer.
  if (size > 0) out_.append(formatted.data(), std::min<std::size_t>(size, formatted.size() - 1));
}

// Skips to the matching %e (when `to_else`) or %; at this nesting level.
void Evaluation::SkipConditional(bool to_else) {
  int depth = 0;
  while (at_ < text_.size()) {
    if (text_[at_++] != '%' || at_ >= text_.size()) continue;
    const char code = text_[at_++];
    if (code == '?') {
      ++depth;
    } else if (code == ';') {
      if (depth == 0) return;
      --depth;
    } else if (code == 'e' && to_else && depth == 0) {
      return;
    }
  }
}

}  // namespace

std::string WithoutPadding(std::string_view sequence) {
  std::string bare;
  for (std::size_t at = 0; at < sequence.size(); ++at) {
    if (sequence.substr(at, 2) == "$<") {
      const auto close = sequence.find('>', at);
      if (close != std::string_view::npos) {
        // Leaves at on the '>', which the loop's own increment then passes. A "$<" that is never
        // closed is kept as text.
        at = close;
        continue;
      }
    }
    bare.push_back(sequence[at]);
  }
  return bare;
}

// With parameters 4 and 9, \x1b[%i%p1%d;%p2%dH becomes \x1b[5;10H, as %i turns counting from 0
// into counting from 1. Padding goes last, so a delay worked out from a parameter is removed too.
std::string ExpandCapability(std::string_view capability, std::initializer_list<int> params) {
  if (capability.empty()) return {};
  return WithoutPadding(Evaluation(capability, params).Run());
}
