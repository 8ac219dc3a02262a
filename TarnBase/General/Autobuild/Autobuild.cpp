/*
 * Answers questions about the build from texts fixed by the preprocessor. Each getter owns a
 * static buffer and a flag, fills the buffer on its first call and returns the same pointer
 * afterwards, so callers must not free it. The branch is cut out of an identification text; the
 * others are plain copies.
 */
#include "TarnBase/General/Autobuild/Autobuild.h"

#include <cstring>

// A build passes these in as compile definitions; a developer's build keeps
// the defaults.
#ifndef DRAVEX_AUTOBUILD_CHANGELIST
#define DRAVEX_AUTOBUILD_CHANGELIST "0"
#endif
#ifndef DRAVEX_AUTOBUILD_SERVER
#define DRAVEX_AUTOBUILD_SERVER "local"
#endif
#ifndef DRAVEX_AUTOBUILD_ID
#define DRAVEX_AUTOBUILD_ID "$Id: //depot/main/TarnBase/General/Autobuild/Autobuild.cpp $"
#endif

namespace {

constexpr int kTextSize = 256;

// Keeps at most 255 characters. strncpy adds no terminator to a text that fills its limit, so the
// last byte is set by hand.
const char* CopyOnce(char (&buffer)[kTextSize], bool& copied, const char* text) {
    if (!copied) {
        std::strncpy(buffer, text, kTextSize - 1);
        buffer[kTextSize - 1] = '\0';
        copied = true;
    }
    return buffer;
}

} // namespace

void AutobuildBranchFromId(const char* idText, char* branch, int size) {
    // With no room even for a terminator, the buffer is left untouched.
    if (size <= 0) return;
    branch[0] = '\0';
    const char* start = idText ? std::strstr(idText, "//depot/") : nullptr;
    if (!start) return;
    start += std::strlen("//depot/");
    // Stops at a slash, blank or dollar sign: "//depot/main/TarnBase" gives "main", which a size
    // of 4 cuts to "mai".
    size_t length = std::strcspn(start, "/ $");
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    std::memcpy(branch, start, length);
    branch[length] = '\0';
}

const char* TAutobuild::GetChangelist() {
    static char buffer[kTextSize];
    static bool copied = false;
    return CopyOnce(buffer, copied, DRAVEX_AUTOBUILD_CHANGELIST);
}

const char* TAutobuild::GetBuildServer() {
    static char buffer[kTextSize];
    static bool copied = false;
    return CopyOnce(buffer, copied, DRAVEX_AUTOBUILD_SERVER);
}

const char* TAutobuild::GetConfig() {
    static char buffer[kTextSize];
    static bool copied = false;
    return CopyOnce(buffer, copied, "DLL RELEASE");
}

const char* TAutobuild::GetBranch() {
    static char buffer[kTextSize];
    static bool copied = false;
    if (!copied) {
        AutobuildBranchFromId(DRAVEX_AUTOBUILD_ID, buffer, kTextSize);
        copied = true;
    }
    return buffer;
}
