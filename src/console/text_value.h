// Text values and the operations on them: length-counted runs of 0 to 32767
// bytes in code page 437. Every operation gives a new text and leaves its
// operands alone; failures raise run-time errors and never return.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>

namespace zuvuza {

class DosTailAndDate;

class TextValue {
 public:
  static constexpr std::int16_t kMaxLength = 32767;

  TextValue() = default;
  // A copy of the bytes; more than kMaxLength of them raise error 5, no
  // memory for them error 14.
  explicit TextValue(std::string_view bytes);
  // Copies raise error 14 when no memory is left for the characters; a
  // failed assignment leaves the text as it was.
  TextValue(const TextValue& other);
  TextValue& operator=(const TextValue& other);
  TextValue(TextValue&& other) noexcept;
  TextValue& operator=(TextValue&& other) noexcept;
  ~TextValue() = default;

  std::int16_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::string_view view() const { return {data(), static_cast<std::size_t>(length_)}; }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(data()), static_cast<std::size_t>(length_)};
  }
  std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(data()[i]); }

  bool operator==(const TextValue& other) const { return view() == other.view(); }

 private:
  friend struct TextMaker;  // the text operations build their results in place

  // Texts of up to kInline bytes (every text of a month window) are held in
  // the value itself; longer ones on the heap.
  static constexpr std::size_t kInline = 30;

  const char* data() const { return heap_ ? heap_.get() : inline_; }
  void copyFrom(const TextValue& other);
  // Room for `length` bytes, the old ones dropped. A failed allocation
  // throws std::bad_alloc and leaves the text as it was.
  char* makeRoom(std::size_t length);

  // The heap room comes from ::operator new called as a function, which the
  // compiler may not leave out, so that every failure to get memory is seen.
  struct FreeRoom {
    void operator()(char* room) const noexcept { ::operator delete(room); }
  };

  std::int16_t length_ = 0;
  char inline_[kInline] = {};
  std::unique_ptr<char[], FreeRoom> heap_;  // set exactly when length_ > kInline
};

// The command tail: leading spaces skipped, up to the first CR or NUL,
// letters a to z in upper case, trailing blanks kept. Only the 127 bytes the
// program segment prefix holds (offsets 81h to FFh) are looked at.
TextValue CommandTail(DosTailAndDate& dos);
// Today's date as MM-DD-CCYY, asked for anew at each call. Always ten
// characters: a year outside 0 to 9999 is taken modulo 10000 (so -1 reads
// as 9999), a month or day above 99 modulo 100.
TextValue DateText(DosTailAndDate& dos);
std::int16_t TextLength(const TextValue& text);
TextValue LeftPart(const TextValue& text, std::int16_t count);
TextValue RightPart(const TextValue& text, std::int16_t count);
TextValue Blanks(std::int16_t count);
TextValue RepeatFirst(std::int16_t count, const TextValue& text);
TextValue IntegerText(std::int16_t value);
TextValue JoinText(const TextValue& first, const TextValue& second);
void AssignText(TextValue& variable, const TextValue& text);

}  // namespace zuvuza
