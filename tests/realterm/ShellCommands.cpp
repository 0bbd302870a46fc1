/*
 * Gathers a command's output, a list of words or a file into one string; failures raise no error
 * here, so a caller sees only empty or shortened text.
 */
#include "ShellCommands.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace dialclock::testing {

std::string commandOutput(const std::string& command)
{
    std::string text;
    if (FILE* in = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, got);
        pclose(in);
    }
    return text;
}

std::string quotedWords(const std::vector<std::string>& words)
{
    std::string line;
    for (const auto& word : words) {
        line += " '";
        // A quote cannot stand inside single quotes, so it closes them, adds an escaped one and
        // reopens: it's becomes 'it'\''s'.
        for (const char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace dialclock::testing
