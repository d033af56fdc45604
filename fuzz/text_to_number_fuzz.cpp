// Any text either converts to a finite double or raises Overflow or Type
// mismatch; nothing else may happen.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/error.h"
#include "console/text_to_number.h"
#include "console/text_value.h"

namespace {

struct Outcome {
  std::optional<double> value;
  int error = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome Convert(std::string_view bytes) {
  const zuvuza::TextValue text(bytes);
  try {
    return {zuvuza::TextToNumber(text), 0};
  } catch (const zuvuza::RunTimeError& e) {
    if (e.number != zuvuza::kOverflow && e.number != zuvuza::kTypeMismatch) std::abort();
    return {std::nullopt, e.number};
  }
}

bool IsLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(zuvuza::TextValue::kMaxLength)) {
    size = zuvuza::TextValue::kMaxLength;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Outcome outcome = Convert(bytes);

  std::size_t first = 0;
  while (first < bytes.size() && IsLeadingBlank(bytes[first])) ++first;
  if (outcome.value) {
    const double v = *outcome.value;
    if (!std::isfinite(v)) std::abort();
    if (v == 0.0 && std::signbit(v)) std::abort();
    // Based notation gives whole numbers of at most 32 bits.
    if (first < bytes.size() && bytes[first] == '&' &&
        (v != std::trunc(v) || v < -2147483648.0 || v > 4294967295.0)) {
      std::abort();
    }
  }
  // Nothing past the 128 examined characters may change the outcome.
  if (bytes.size() > first + 128 && Convert(bytes.substr(0, first + 128)) != outcome) std::abort();
  return 0;
}
