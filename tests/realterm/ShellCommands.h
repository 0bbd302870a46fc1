#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dialclock::testing {

// What a shell command writes on its standard output; empty when it cannot be started.
std::string commandOutput(const std::string& command);

// The words as one line for a shell, each in single quotes, a space before each.
std::string quotedWords(const std::vector<std::string>& words);

// A file's bytes; empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);

}  // namespace dialclock::testing
