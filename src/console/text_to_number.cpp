#include "console/text_to_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "console/error.h"
#include "console/text_value.h"

namespace zuvuza {

namespace {

// Of a long text only this many characters, from its first non-blank, count.
constexpr std::size_t kExamined = 128;
constexpr int kSignificantDigits = 19;
// Exponent digits stop adding once the exponent is far beyond any double.
constexpr int kExponentLimit = 1'000'000;
// Decimal magnitudes beyond these are certainly out of a double's range.
constexpr int kHugeExponent = 400;
constexpr int kTinyExponent = -400;

// The blanks skipped before a number of either notation, and before the
// examined part of a long text: spaces, tabs and line feeds.
bool IsLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
// The blanks that decimal notation passes over anywhere: the leading ones
// and carriage returns.
bool IsBlankInDecimal(char c) {
  return IsLeadingBlank(c) || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a decimal number's text, passing over blanks before every character
// it looks at.
class BlankSkipper {
 public:
  BlankSkipper(std::string_view text, std::size_t position) : text_(text), position_(position) {}

  // The next character that is not a blank, or nothing at the end.
  std::optional<char> Peek() {
    while (position_ < text_.size() && IsBlankInDecimal(text_[position_])) ++position_;
    if (position_ == text_.size()) return std::nullopt;
    return text_[position_];
  }
  void Take() { ++position_; }
  std::size_t position() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_;
};

// What a decimal number was written with, for the type marks.
struct DecimalForm {
  bool negative = false;
  bool anyDigit = false;
  bool point = false;
  bool exponent = false;
  int fractionDigits = 0;    // every digit written after the point
  std::uint64_t digits = 0;  // the significant digits kept
  int digitCount = 0;        // how many of them
  int scale = 0;             // value = digits * 10^(scale + exponentValue)
  int exponentValue = 0;
};

DecimalForm ReadDecimal(BlankSkipper& in) {
  DecimalForm form;
  std::optional<char> c = in.Peek();
  if (c == '+' || c == '-') {
    form.negative = (c == '-');
    in.Take();
  }
  for (c = in.Peek(); c; c = in.Peek()) {
    if (*c == '.') {
      if (form.point) break;
      form.point = true;
    } else if (IsDigit(*c)) {
      form.anyDigit = true;
      const int digit = *c - '0';
      if (form.point) ++form.fractionDigits;
      if (form.digitCount == 0 && digit == 0) {
        // A leading zero only places the point.
        if (form.point) --form.scale;
      } else if (form.digitCount < kSignificantDigits) {
        form.digits = form.digits * 10 + static_cast<std::uint64_t>(digit);
        ++form.digitCount;
        if (form.point) --form.scale;
      } else if (!form.point) {
        ++form.scale;  // a further digit before the point multiplies by ten
      }
    } else {
      break;
    }
    in.Take();
  }
  c = in.Peek();
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    form.exponent = true;
    in.Take();
    bool negativeExponent = false;
    c = in.Peek();
    if (c == '+' || c == '-') {
      negativeExponent = (c == '-');
      in.Take();
    }
    int exponent = 0;
    for (c = in.Peek(); c && IsDigit(*c); c = in.Peek()) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (*c - '0');
      in.Take();
    }
    form.exponentValue = negativeExponent ? -exponent : exponent;
  }
  return form;
}

// The double nearest to the form's value; error 6 when it is too large.
// Zero comes out as +0, also for a negative value that rounds to zero.
double DecimalValue(const DecimalForm& form) {
  if (!form.anyDigit || form.digits == 0) return 0.0;
  const int power = form.scale + form.exponentValue;
  const int magnitude = power + form.digitCount - 1;  // the leading digit's place
  if (magnitude > kHugeExponent) RaiseError(kOverflow);
  if (magnitude < kTinyExponent) return 0.0;

  char buffer[48];
  const int length = std::snprintf(buffer, sizeof buffer, "%llue%d",
                                   static_cast<unsigned long long>(form.digits), power);
  const char* end = buffer + length;
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(buffer, end, value);
  if (ec == std::errc::result_out_of_range) {
    if (magnitude > 0) RaiseError(kOverflow);
    return 0.0;
  }
  if (ptr != end || std::isinf(value)) RaiseError(kOverflow);
  if (value == 0.0) return 0.0;
  return form.negative ? -value : value;
}

bool IsWholeNumber(const DecimalForm& form) {
  return form.anyDigit && !form.point && !form.exponent;
}

// Whether ten thousand times the value fits a signed 64-bit integer.
bool FitsCurrency(const DecimalForm& form) {
  if (form.digits == 0) return true;
  std::uint64_t scaled = form.digits;
  // With at most four digits after the point, scale + 4 is never negative.
  for (int i = 0; i < form.scale + 4; ++i) {
    if (scaled > std::numeric_limits<std::uint64_t>::max() / 10) return false;
    scaled *= 10;
  }
  const std::uint64_t limit = std::uint64_t{1} << 63;  // the magnitude of the lowest value
  return form.negative ? scaled <= limit : scaled < limit;
}

double FromDecimal(std::string_view text, std::size_t start) {
  BlankSkipper in(text, start);
  const DecimalForm form = ReadDecimal(in);
  const double value = DecimalValue(form);

  const std::optional<char> mark = in.Peek();
  bool fits = true;
  if (mark == '%') {
    const bool nothingBefore = in.position() == start;
    fits = nothingBefore || (IsWholeNumber(form) && value >= -32768.0 && value <= 32767.0);
  } else if (mark == '&') {
    fits = IsWholeNumber(form) && value >= -2147483648.0 && value <= 2147483647.0;
  } else if (mark == '@') {
    fits = !form.exponent && form.fractionDigits <= 4 && FitsCurrency(form);
  }
  if (!fits) RaiseError(kTypeMismatch);
  return value;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// `start` is just after the ampersand. No blanks are passed over here.
double FromBased(std::string_view text, std::size_t start) {
  std::size_t i = start;
  auto at = [&](std::size_t k) -> std::optional<char> {
    if (k < text.size()) return text[k];
    return std::nullopt;
  };
  int base = 8;
  if (at(i) == 'H' || at(i) == 'h') {
    base = 16;
    ++i;
  } else if (at(i) == 'O' || at(i) == 'o') {
    ++i;
  }
  bool sign = false;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') {
    sign = true;
    negative = (at(i) == '-');
    ++i;
  }
  std::uint64_t value = 0;
  bool anyDigit = false;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
    value =
        value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitValue(text[i]));
    if (value > 0xFFFF'FFFFu) RaiseError(kOverflow);
    anyDigit = true;
  }
  if (sign && !anyDigit) RaiseError(kOverflow);
  if (negative && value != 0) RaiseError(kOverflow);

  const std::optional<char> mark = at(i);
  if ((mark == '%' && value > 0xFFFF) || (mark == '&' && value >= 0x8000'0000u) || mark == '@') {
    RaiseError(kTypeMismatch);
  }
  if (value <= 0xFFFF && mark != '&') {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

double TextToNumber(const TextValue& text) {
  std::string_view examined = text.view();
  if (examined.size() >= kExamined) {
    std::size_t first = 0;
    while (first < examined.size() && IsLeadingBlank(examined[first])) ++first;
    examined = examined.substr(first, kExamined);
  }
  std::size_t start = 0;
  while (start < examined.size() && IsLeadingBlank(examined[start])) ++start;
  if (start < examined.size() && examined[start] == '&') return FromBased(examined, start + 1);
  return FromDecimal(examined, start);
}

}  // namespace zuvuza
