/*
 * Hands out input_ byte by byte through position_ and appends writes to output_.
 */
#include "pc/memory_files.h"

#include <utility>

namespace zuvuza {

MemoryFiles::MemoryFiles(std::string input) : input_(std::move(input)) {}

std::optional<std::uint8_t> MemoryFiles::readInput() {
  // The end moves nothing, so each later read reports it again.
  if (position_ >= input_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(input_[position_++]);
}

void MemoryFiles::write(int /*handle*/, std::span<const std::uint8_t> bytes) {
  output_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace zuvuza
