/*
 * Moves whole files between disk and memory for the font builder, reporting failures as
 * FontGenError with the path in the message. Reading collects all bytes before returning, so
 * callers never see part of a file. Writing goes to a neighbouring file first and touches the
 * destination only through a final rename.
 */
#include "tools/fontgen/FontGenFiles.h"

#include "tools/fontgen/FontGenError.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

namespace dialclock::fontgen {

namespace {

// Closes the file when an exception leaves readGzipFile early. The successful path releases the
// handle instead, since a deleter could not pass on the result of gzclose.
struct GzipCloser {
    void operator()(gzFile file) const { gzclose(file); }
};
using GzipFile = std::unique_ptr<std::remove_pointer_t<gzFile>, GzipCloser>;

[[noreturn]] void failReading(const std::filesystem::path& path, const std::string& problem)
{
    throw FontGenError("cannot read " + path.string() + ": " + problem);
}

std::string gzipProblem(gzFile file)
{
    int code = Z_OK;
    const char* message = gzerror(file, &code);
    // Z_ERRNO means that the file system failed, not zlib, so the cause is in errno.
    return code == Z_ERRNO ? std::generic_category().message(errno) : std::string(message);
}

}  // namespace

std::vector<std::uint8_t> readGzipFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    // On POSIX systems opening a directory for reading can succeed and fail only at the first
    // read, so it is ruled out beforehand.
    if (std::filesystem::is_directory(path)) failReading(path, "it is a directory");
    GzipFile file(gzopen(path.c_str(), "rb"));
    if (!file) failReading(path, std::generic_category().message(errno));

    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> chunk{};
    for (;;) {
        const int got = gzread(file.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
        if (got < 0) failReading(path, gzipProblem(file.get()));
        if (got == 0) break;
        // Tested before the append, so the vector never grows past maxBytes; a file of exactly
        // maxBytes is accepted.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes)
            failReading(path, "it unpacks to more than " + std::to_string(maxBytes) + " bytes");
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    // A gzip stream cut short reads as an early end; only the close reports it.
    if (gzclose(file.release()) != Z_OK) failReading(path, "the compressed data is truncated or damaged");
    return bytes;
}

std::string readTextFile(const std::filesystem::path& path)
{
    if (std::filesystem::is_directory(path)) failReading(path, "it is a directory");
    std::ifstream file(path, std::ios::binary);
    if (!file) failReading(path, std::generic_category().message(errno));
    std::ostringstream text;
    // For an empty file this sets the fail bit on `text`, not on `file`, and the result is an
    // empty string.
    text << file.rdbuf();
    if (file.bad()) failReading(path, std::generic_category().message(errno));
    return text.str();
}

void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::filesystem::path partial = path;
    // Staying in the same directory keeps the rename within one file system. An output "a.fon" is
    // first written as "a.fon.partial".
    partial += ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the last buffered bytes, so the test after it covers opening, writing
        // and flushing together.
        file.close();
        if (!file) {
            // The error_code overload keeps a failed removal from throwing in place of the
            // FontGenError below.
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw FontGenError("cannot write " + partial.string());
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw FontGenError("cannot replace " + path.string() + ": " + error.message());
    }
}

}  // namespace dialclock::fontgen
