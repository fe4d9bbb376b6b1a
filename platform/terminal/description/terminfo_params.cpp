// SPDX-License-Identifier: MIT
#include "terminal/description/terminfo_params.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// What a conversion may ask of printf: no terminal needs a number wider than this, and a
// description asking for millions of digits would take minutes to draw each frame.
constexpr int kMostDigits = 256;
constexpr std::size_t kFormattedRoom = 2 * std::size_t{kMostDigits};

// terminfo's stack holds 20 numbers and descriptions are written for that; held in the
// evaluation, it costs a cursor move no allocation.
constexpr std::size_t kStackDepth = 20;

// A constant in %{...} stops growing here, far beyond any terminal's numbers.
constexpr std::int64_t kLargestConstant = 999'999'999;

// The stack holds ints, as terminfo's does; arithmetic is done wider and saturates, so that no
// description can overflow it or trap (INT_MIN / -1).
int Saturated(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// One pass over a capability string with its stack of numbers (the capabilities this program
// sends take numbers only).
class Evaluation {
 public:
  Evaluation(std::string_view capability, std::initializer_list<int> params) : text_(capability) {
    std::size_t index = 0;
    for (const int param : params) {
      if (index < params_.size()) params_[index++] = param;
    }
  }

  std::string Run() {
    while (!AtEnd()) {
      const char c = Next();
      if (c != '%') {
        out_.push_back(c);
      } else if (!AtEnd()) {
        Percent();
      }
    }
    return std::move(out_);
  }

 private:
  int Pop() { return depth_ == 0 ? 0 : stack_[--depth_]; }
  // A push onto a full stack is lost, as it is in terminfo's own evaluator.
  void Push(std::int64_t value) {
    if (depth_ < stack_.size()) stack_[depth_++] = Saturated(value);
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  char Next() { return text_[at_++]; }

  void Percent();
  bool Operand(char code);
  bool Control(char code);
  void Variable(char code);
  void Constant();
  void Binary(char code);
  void Comparison(char code, std::int64_t left, std::int64_t right);
  void Format();
  int Number();
  void SkipConditional(bool to_else);

  std::string_view text_;
  std::size_t at_ = 0;
  std::string out_;
  std::array<int, 9> params_{};
  std::array<int, 26> dynamic_{};
  std::array<int, 26> static_{};
  std::array<int, kStackDepth> stack_{};
  std::size_t depth_ = 0;
};

// After a '%': a format starts with a conversion, a ':', a flag other than '-' and '+' (those
// are the operators), a width or a precision.
void Evaluation::Percent() {
  if (IsOneOf(Peek(), "doxXs:# .0123456789")) {
    Format();
    return;
  }
  const char code = Next();
  if (!Operand(code) && !Control(code)) Binary(code);
}

// What puts a value on the stack or a byte in the output; false for any other code.
bool Evaluation::Operand(char code) {
  switch (code) {
    case '%':
      out_.push_back('%');
      return true;
    case 'c':
      out_.push_back(static_cast<char>(Pop()));
      return true;
    case 'p':
      if (!AtEnd()) {
        const int index = Next() - '1';
        Push(index >= 0 && index < 9 ? params_[static_cast<std::size_t>(index)] : 0);
      }
      return true;
    case 'P':
    case 'g':
      Variable(code);
      return true;
    case '\'':
      if (at_ + 1 < text_.size()) {
        Push(static_cast<unsigned char>(text_[at_]));
        at_ += 2;
      }
      return true;
    case '{':
      Constant();
      return true;
    default:
      return false;
  }
}

// The unary operators, %i and the conditionals; false for any other code.
bool Evaluation::Control(char code) {
  switch (code) {
    case 'l':
      Pop();
      Push(0);
      return true;
    case 'i':
      params_[0] = Saturated(std::int64_t{params_[0]} + 1);
      params_[1] = Saturated(std::int64_t{params_[1]} + 1);
      return true;
    case '!':
      Push(Pop() == 0 ? 1 : 0);
      return true;
    case '~':
      Push(~Pop());
      return true;
    case '?':
    case ';':
      return true;
    case 't':
      if (Pop() == 0) SkipConditional(true);
      return true;
    case 'e':
      SkipConditional(false);
      return true;
    default:
      return false;
  }
}

void Evaluation::Variable(char code) {
  if (AtEnd()) return;
  const char name = Next();
  int* slot = name >= 'a' && name <= 'z'   ? &dynamic_[name - 'a']
              : name >= 'A' && name <= 'Z' ? &static_[name - 'A']
                                           : nullptr;
  if (slot == nullptr) return;
  if (code == 'P') {
    *slot = Pop();
  } else {
    Push(*slot);
  }
}

// %{123}: only its digits count, however many there are.
void Evaluation::Constant() {
  std::int64_t value = 0;
  for (; !AtEnd() && Peek() != '}'; ++at_) {
    if (IsDigit(Peek())) value = std::min(value * 10 + (Peek() - '0'), kLargestConstant);
  }
  ++at_;
  Push(value);
}

// Both operands are ints, so every result fits in 64 bits before it saturates. Division and
// modulo by zero give 0.
void Evaluation::Binary(char code) {
  const std::int64_t right = Pop();
  const std::int64_t left = Pop();
  switch (code) {
    case '+':
      return Push(left + right);
    case '-':
      return Push(left - right);
    case '*':
      return Push(left * right);
    case '/':
      return Push(right != 0 ? left / right : 0);
    case 'm':
      return Push(right != 0 ? left % right : 0);
    case '&':
      return Push(left & right);
    case '|':
      return Push(left | right);
    case '^':
      return Push(left ^ right);
    default:
      return Comparison(code, left, right);
  }
}

// An unknown operator consumes its operands and gives nothing.
void Evaluation::Comparison(char code, std::int64_t left, std::int64_t right) {
  switch (code) {
    case '=':
      return Push(left == right ? 1 : 0);
    case '>':
      return Push(left > right ? 1 : 0);
    case '<':
      return Push(left < right ? 1 : 0);
    case 'A':
      return Push(left != 0 && right != 0 ? 1 : 0);
    case 'O':
      return Push(left != 0 || right != 0 ? 1 : 0);
    default:
      return;
  }
}

// A width or a precision: its digits, capped.
int Evaluation::Number() {
  int value = 0;
  while (IsDigit(Peek())) value = std::min(value * 10 + (Next() - '0'), kMostDigits);
  return value;
}

// %[[:]flags][width[.precision]][doxXs]: a printf conversion of the top of the stack. The
// description comes from TERM and TERMINFO, so the conversion is rebuilt from what was read,
// the width and precision capped; anything else (%*d, %ld, %n) ends the string.
void Evaluation::Format() {
  std::string conversion = "%";
  if (Peek() == ':') ++at_;
  while (IsOneOf(Peek(), "-+# 0")) {
    const char flag = Next();
    if (conversion.find(flag) == std::string::npos) conversion.push_back(flag);
  }
  if (IsDigit(Peek())) conversion += std::to_string(Number());
  if (Peek() == '.') {
    ++at_;
    conversion += "." + std::to_string(Number());
  }
  const char type = AtEnd() ? '\0' : Next();
  if (!IsOneOf(type, "doxXs")) {
    at_ = text_.size();
    return;
  }
  const int value = Pop();
  std::array<char, kFormattedRoom> formatted{};
  // %s of a number prints it; o, x and X take it unsigned, as printf wants.
  conversion.push_back(type == 's' ? 'd' : type);
  const int size =
      type == 'd' || type == 's'
          ? std::snprintf(formatted.data(), formatted.size(), conversion.c_str(), value)
          : std::snprintf(formatted.data(), formatted.size(), conversion.c_str(),
                          static_cast<unsigned>(value));
  if (size > 0) out_.append(formatted.data(), std::min<std::size_t>(size, formatted.size() - 1));
}

// Skips to the matching %e (when `to_else`) or %; at this nesting level.
void Evaluation::SkipConditional(bool to_else) {
  int depth = 0;
  while (!AtEnd()) {
    if (Next() != '%' || AtEnd()) continue;
    const char code = Next();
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
        at = close;
        continue;
      }
    }
    bare.push_back(sequence[at]);
  }
  return bare;
}

std::string ExpandCapability(std::string_view capability, std::initializer_list<int> params) {
  if (capability.empty()) return {};
  std::string expanded = Evaluation(capability, params).Run();
  if (expanded.find("$<") == std::string::npos) return expanded;
  return WithoutPadding(expanded);
}

std::optional<std::string> ExpandIfPresent(std::string_view capability, int param) {
  if (capability.empty()) return std::nullopt;
  return ExpandCapability(capability, {param});
}

std::string RepeatSequence(int times) { return "\x1b[" + std::to_string(times) + "b"; }
