#pragma once
// Checks of the values the music files hold. The files' numbers are read as
// far as they go, as they always were; a value with no number at its start,
// or with more than blanks after it, is worth a report.
#include <cerrno>
#include <cstdlib>
#include <cstring>

inline bool IsWholeMusicNumber(const char* text, bool integer) {
    char* end = nullptr;
    errno = 0;
    if (integer)
        std::strtol(text, &end, 10);
    else
        std::strtod(text, &end);
    if (end == text || errno == ERANGE) return false;
    while (*end && std::strchr(" \t\r\n", *end)) ++end;
    return *end == 0;
}
