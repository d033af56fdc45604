// Standard files held in memory: a fixed standard input, then its end, and
// everything written to standard output and error gathered in one string.
#pragma once

#include <cstddef>
#include <string>

#include "platform/devices.h"

namespace zuvuza {

class MemoryFiles : public StandardFiles {
 public:
  explicit MemoryFiles(std::string input);

  std::optional<std::uint8_t> readInput() override;
  void write(int handle, std::span<const std::uint8_t> bytes) override;

  const std::string& output() const { return output_; }

 private:
  std::string input_;
  std::size_t position_ = 0;
  std::string output_;
};

}  // namespace zuvuza
