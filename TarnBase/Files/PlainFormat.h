#pragma once
// Text formatting that gives the bytes the C library's printf family gives,
// without its general machinery, for the conversions files are written
// with: %d %i %u %x %s %f %g %% (%f and %g also with a precision, as in
// "%.9g"). Any other conversion (a flag, a width, a length modifier, %c, a
// precision elsewhere, a null string) sends the whole format to vsnprintf,
// so the text is the same whatever the format holds.
//
// A level save is some hundred thousand formatted lines; vsnprintf's set-up
// for each was most of the save's time.
#include <cstdarg>

// Formats into buffer (size at least 1) as vsnprintf(buffer, size, format,
// args) does: cut to size - 1 characters and terminated. Returns the length
// of the terminated text.
int FormatPlainText(char* buffer, int size, const char* format, va_list args);

// One value as "%d", "%u", "%f" and "%g" write it, at out; returns the end
// (not terminated). Room needed: 16 characters for the integers,
// kPlainFixedRoom for "%f" (the largest double has 309 digits before the
// point), 32 for "%g". A precision is at most 17.
char* FormatPlainInt(char* out, int value);
char* FormatPlainUnsigned(char* out, unsigned int value);
char* FormatPlainFixed(char* out, double value, int precision = 6);
char* FormatPlainGeneral(char* out, double value, int precision = 6);

constexpr int kPlainFixedRoom = 336;
