#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace dialclock::fontgen {

// The uncompressed bytes of a gzip file (a file that is not gzipped reads as it is). Throws a
// FontGenError when it cannot be opened, is damaged or truncated, or unpacks to more than
// `maxBytes`.
std::vector<std::uint8_t> readGzipFile(const std::filesystem::path& path, std::size_t maxBytes);

// The whole of a text file, as bytes. Throws a FontGenError when it cannot be read.
std::string readTextFile(const std::filesystem::path& path);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so that `path`
// either keeps what it had or holds all of `bytes`. Throws a FontGenError, leaving no temporary
// file, when that fails.
void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace dialclock::fontgen
