// Writing to a descriptor with write() alone, so that signal handlers may
// use it too.
#pragma once

#include <cstddef>

namespace zuvuza {

// Writes all of the bytes to fd, again after an interruption or a partial
// write; false at an error (errno says which).
bool WriteAll(int fd, const void* bytes, std::size_t length);

}  // namespace zuvuza
