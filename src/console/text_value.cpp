/*
 * Builds, copies and combines texts that keep up to 30 bytes inside the object and longer ones in
 * a heap block. Operations check their counts and lengths first, then either construct a text from
 * a byte view or claim room in a fresh one and fill it once. Allocating work runs inside
 * WithStringSpace, so a lack of memory surfaces as a run-time error, not as std::bad_alloc.
 */
#include "console/text_value.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "console/error.h"
#include "platform/platform.h"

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

// Must run before a count is cast to std::size_t, where -1 would turn into a huge length.
void CheckCount(std::int16_t count) {
  if (count < 0) RaiseError(kIllegalFunctionCall);
}

// Two decimal digits of 0 to 99.
void AppendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

// The text operations' access to a text's room, so that each result is
// written in place once.
struct TextMaker {
  static char* Room(TextValue& text, std::size_t length) { return text.makeRoom(length); }
};

// The length is set before any byte is written, so the caller must fill all `length` bytes. It
// must also have checked the length against kMaxLength, since the cast to 16 bits would silently
// change a larger one.
char* TextValue::makeRoom(std::size_t length) {
  if (length <= kInline) {
    heap_.reset();
    length_ = static_cast<std::int16_t>(length);
    return inline_;
  }
  // The new block is obtained before reset frees the old one, so a throw here leaves both block
  // and length untouched.
  heap_.reset(static_cast<char*>(::operator new(length)));
  length_ = static_cast<std::int16_t>(length);
  return heap_.get();
}

void TextValue::copyFrom(const TextValue& other) {
  if (!other.heap_) {
    // A fixed-size copy of the whole room: cheaper than one of the length.
    std::memcpy(inline_, other.inline_, kInline);
    heap_.reset();
    length_ = other.length_;
    return;
  }
  WithStringSpace([&] {
    const std::size_t n = static_cast<std::size_t>(other.length_);
    std::memcpy(makeRoom(n), other.heap_.get(), n);
  });
}

TextValue::TextValue(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(kMaxLength)) RaiseError(kIllegalFunctionCall);
  WithStringSpace([&] {
    char* room = makeRoom(bytes.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(room, bytes.data(), bytes.size());
  });
}

TextValue::TextValue(const TextValue& other) {
  copyFrom(other);
}

TextValue& TextValue::operator=(const TextValue& other) {
  // Assigning a heap text to itself would make makeRoom drop the very block that is to be copied.
  if (this != &other) copyFrom(other);
  return *this;
}

TextValue::TextValue(TextValue&& other) noexcept
    : length_(other.length_), heap_(std::move(other.heap_)) {
  std::memcpy(inline_, other.inline_, kInline);
  // The heap block has moved away, so a source of 40 characters left at its old length would read
  // past its 30 inline bytes. Zero makes it a valid empty text.
  other.length_ = 0;
}

TextValue& TextValue::operator=(TextValue&& other) noexcept {
  if (this != &other) {
    length_ = other.length_;
    std::memcpy(inline_, other.inline_, kInline);
    heap_ = std::move(other.heap_);
    other.length_ = 0;
  }
  return *this;
}

TextValue CommandTail(DosTailAndDate& dos) {
  return WithStringSpace([&] {
    const std::vector<std::uint8_t> tail = dos.commandTail();
    const std::size_t end = std::min(tail.size(), kTailCapacity);
    std::size_t i = 0;
    while (i < end && tail[i] == ' ') ++i;
    std::string out;
    // With the tail "  ab c " and a CR, the scan starts at the a and yields "AB C ".
    for (; i < end && tail[i] != '\r' && tail[i] != '\0'; ++i) {
      std::uint8_t c = tail[i];
      if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
      out.push_back(static_cast<char>(c));
    }
    return TextValue(out);
  });
}

TextValue DateText(DosTailAndDate& dos) {
  const DosDate date = dos.currentDate();
  // Floor modulo keeps the year at four digits whatever its sign.
  const int year = ((date.year % 10000) + 10000) % 10000;
  return WithStringSpace([&] {
    std::string out;
    AppendTwoDigits(out, date.month % 100);
    out.push_back('-');
    AppendTwoDigits(out, date.day % 100);
    out.push_back('-');
    // The year goes out as two pairs: 1993 gives 19, then 93.
    AppendTwoDigits(out, year / 100);
    AppendTwoDigits(out, year % 100);
    return TextValue(out);
  });
}

std::int16_t TextLength(const TextValue& text) {
  return text.length();
}

TextValue LeftPart(const TextValue& text, std::int16_t count) {
  CheckCount(count);
  // substr clips a count beyond the end, so 10 characters of a 4-character text give all 4.
  return TextValue(text.view().substr(0, static_cast<std::size_t>(count)));
}

TextValue RightPart(const TextValue& text, std::int16_t count) {
  CheckCount(count);
  const std::string_view all = text.view();
  // Without this limit the subtraction below would wrap for a count above the size. For
  // "07-04-1993" and 4, the part starts at 10 - 4 = 6 and is "1993".
  const std::size_t n = std::min(all.size(), static_cast<std::size_t>(count));
  return TextValue(all.substr(all.size() - n));
}

TextValue Blanks(std::int16_t count) {
  CheckCount(count);
  TextValue text;
  WithStringSpace([&] {
    const auto n = static_cast<std::size_t>(count);
    std::memset(TextMaker::Room(text, n), ' ', n);
  });
  return text;
}

TextValue RepeatFirst(std::int16_t count, const TextValue& text) {
  // The fill byte is read from index 0, so an empty text is refused even when the count is 0.
  if (text.empty()) RaiseError(kIllegalFunctionCall);
  CheckCount(count);
  TextValue repeated;
  WithStringSpace([&] {
    const auto n = static_cast<std::size_t>(count);
    std::memset(TextMaker::Room(repeated, n), text.view()[0], n);
  });
  return repeated;
}

TextValue IntegerText(std::int16_t value) {
  // Widened first, so that -32768 has a magnitude.
  int magnitude = std::abs(static_cast<int>(value));
  // Room for the longest result, a sign and five digits as in "-32768". Digits are filled in from
  // the back.
  char digits[6];
  int first = 6;
  // The body runs at least once, so 0 still gets its digit and becomes " 0".
  do {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  digits[--first] = value < 0 ? '-' : ' ';
  return TextValue(std::string_view(digits + first, static_cast<std::size_t>(6 - first)));
}

TextValue JoinText(const TextValue& first, const TextValue& second) {
  const std::string_view a = first.view();
  const std::string_view b = second.view();
  // The sum is taken in std::size_t, where 20000 + 20000 is 40000 and is refused; in 16 bits it
  // would come out negative.
  if (a.size() + b.size() > static_cast<std::size_t>(TextValue::kMaxLength)) {
    RaiseError(kIllegalFunctionCall);
  }
  TextValue joined;
  WithStringSpace([&] {
    char* room = TextMaker::Room(joined, a.size() + b.size());
    if (!a.empty()) std::memcpy(room, a.data(), a.size());
    if (!b.empty()) std::memcpy(room + a.size(), b.data(), b.size());
  });
  return joined;
}

void AssignText(TextValue& variable, const TextValue& text) {
  variable = text;
}

}  // namespace zuvuza
