// The item list: tagged lines of comma-separated items, read one item at a
// time from a position that RewindItems sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zuvuza {

class TextValue;

// The program's item list in its stored form, and a reader over it.
class ItemList {
 public:
  // The program's own list: the two month-name lines, tags 163 and 164.
  ItemList();
  // Any list in stored form: per line a little-endian 16-bit tag, its
  // characters and a NUL; then the tag FFFFh and the byte 01h.
  explicit ItemList(std::string stored);

  // Moves the read position to the first line whose tag is at least `tag`.
  void RewindItems(std::uint16_t tag);
  // Reads the next item into `variable`; error 4 at the end mark, error 2
  // after an item followed by neither a comma nor the end of its line.
  void ReadItem(TextValue& variable);

  // The list in its stored form.
  const std::string& stored() const { return stored_; }

 private:
  std::string stored_;
  std::size_t position_ = 0;
  bool positioned_ = false;
};

}  // namespace zuvuza
