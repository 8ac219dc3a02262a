/*
 * Formats data file errors as single debug output lines; both reports pass the name through one
 * helper, so a null or empty name prints a placeholder.
 */
#include "TarnBase/Files/FileError.h"

#include "Platform/Tracewell/Tracewell.h"

namespace {
const char* NameOf(const char* file) { return (file && *file) ? file : "<unnamed>"; }
} // namespace

void ReportFileError(const char* file, int line, const char* what) {
    TracewellDebugPrintf("Error in %s at line %d: %s\n", NameOf(file), line, what);
}

void ReportFileErrorAtByte(const char* file, int offset, const char* what) {
    TracewellDebugPrintf("Error in %s at byte %d: %s\n", NameOf(file), offset, what);
}
