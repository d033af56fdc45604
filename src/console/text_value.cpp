#include "console/text_value.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "console/error.h"
#include "console/platform/platform.h"

namespace zuvuza {

namespace {

// The command tail lies at offsets 81h to FFh of the program segment prefix.
constexpr std::size_t kTailCapacity = 127;

// Runs `make`, turning a failed allocation into error 14.
template <typename Make>
auto WithStringSpace(Make&& make) {
  try {
    return std::forward<Make>(make)();
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfStringSpace);
  }
}

void CheckCount(std::int16_t count) {
  if (count < 0) RaiseError(kIllegalFunctionCall);
}

// Two decimal digits of 0 to 99.
void AppendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

TextValue::TextValue(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(kMaxLength)) RaiseError(kIllegalFunctionCall);
  WithStringSpace([&] { chars_.assign(bytes); });
}

TextValue TextValue::Adopt(std::string&& bytes) {
  if (bytes.size() > static_cast<std::size_t>(kMaxLength)) RaiseError(kIllegalFunctionCall);
  TextValue text;
  text.chars_ = std::move(bytes);
  return text;
}

TextValue::TextValue(const TextValue& other) : TextValue(other.view()) {}

TextValue& TextValue::operator=(const TextValue& other) {
  if (this != &other) WithStringSpace([&] { chars_ = other.chars_; });
  return *this;
}

TextValue CommandTail(Platform& platform) {
  return WithStringSpace([&] {
    const std::vector<std::uint8_t> tail = platform.commandTail();
    const std::size_t end = std::min(tail.size(), kTailCapacity);
    std::size_t i = 0;
    while (i < end && tail[i] == ' ') ++i;
    std::string out;
    for (; i < end && tail[i] != '\r' && tail[i] != '\0'; ++i) {
      std::uint8_t c = tail[i];
      if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
      out.push_back(static_cast<char>(c));
    }
    return TextValue::Adopt(std::move(out));
  });
}

TextValue DateText(Platform& platform) {
  const DosDate date = platform.currentDate();
  // Floor modulo keeps the year at four digits whatever its sign.
  const int year = ((date.year % 10000) + 10000) % 10000;
  return WithStringSpace([&] {
    std::string out;
    AppendTwoDigits(out, date.month % 100);
    out.push_back('-');
    AppendTwoDigits(out, date.day % 100);
    out.push_back('-');
    AppendTwoDigits(out, year / 100);
    AppendTwoDigits(out, year % 100);
    return TextValue::Adopt(std::move(out));
  });
}

std::int16_t TextLength(const TextValue& text) {
  return text.length();
}

TextValue LeftPart(const TextValue& text, std::int16_t count) {
  CheckCount(count);
  return TextValue(text.view().substr(0, static_cast<std::size_t>(count)));
}

TextValue RightPart(const TextValue& text, std::int16_t count) {
  CheckCount(count);
  const std::string_view all = text.view();
  const std::size_t n = std::min(all.size(), static_cast<std::size_t>(count));
  return TextValue(all.substr(all.size() - n));
}

TextValue Blanks(std::int16_t count) {
  CheckCount(count);
  return WithStringSpace(
      [&] { return TextValue::Adopt(std::string(static_cast<std::size_t>(count), ' ')); });
}

TextValue RepeatFirst(std::int16_t count, const TextValue& text) {
  if (text.empty()) RaiseError(kIllegalFunctionCall);
  CheckCount(count);
  return WithStringSpace([&] {
    return TextValue::Adopt(std::string(static_cast<std::size_t>(count), text.view()[0]));
  });
}

TextValue IntegerText(std::int16_t value) {
  // Widened first, so that -32768 has a magnitude.
  int magnitude = std::abs(static_cast<int>(value));
  char digits[5];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::string out(1, value < 0 ? '-' : ' ');
  while (n > 0) out.push_back(digits[--n]);
  return TextValue::Adopt(std::move(out));
}

TextValue JoinText(const TextValue& first, const TextValue& second) {
  if (static_cast<int>(first.length()) + second.length() > TextValue::kMaxLength) {
    RaiseError(kIllegalFunctionCall);
  }
  return WithStringSpace([&] {
    std::string out;
    out.reserve(static_cast<std::size_t>(first.length() + second.length()));
    out.append(first.view());
    out.append(second.view());
    return TextValue::Adopt(std::move(out));
  });
}

void AssignText(TextValue& variable, const TextValue& text) {
  variable = text;
}

}  // namespace zuvuza
