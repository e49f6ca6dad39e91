// Writing a file so that readers see either its old content or the whole new one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Writes bytes to a fresh file beside path and renames it over path. On any
// failure the temporary file is removed, path is left as it was, and
// EWriteError is thrown with the reason.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
