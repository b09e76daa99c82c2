/*
 * Tests a file name's extension without regard to ASCII letter case, by comparing the tail from
 * its last dot.
 */
#include "file_extension.h"

#include <cstring>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool has_extension(const char* name, const char* extension)
{
    const std::size_t length = std::strlen(name);
    if (length == 0) return true;
    std::size_t at = length - 1;
    while (at > 0 && name[at] != '.')
        --at;
    // For "tone.WVF" the scan stops at index 4, leaving ".WVF", four characters.
    const char* tail = name + at;
    const std::size_t n = std::strlen(extension);
    if (std::strlen(tail) != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (lower(tail[i]) != lower(extension[i])) return false;
    return true;
}
