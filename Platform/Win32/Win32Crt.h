#pragma once
// The Microsoft C run-time helpers the system calls, with their Windows
// behaviour where it differs from the C library's.
#include <cstdarg>
#include <cstddef>

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
char* _strlwr(char* text);
char* _strupr(char* text);

// Writes at most count bytes. Returns the length when it fit with room for the
// terminator; when the text is exactly count long it is written unterminated
// and count is returned; when it is longer, count bytes are written
// (unterminated) and -1 is returned.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
int _snprintf(char* buffer, size_t count, const char* format, ...) __attribute__((format(printf, 3, 4)));

char* _itoa(int value, char* buffer, int radix);
char* _ltoa(long value, char* buffer, int radix);
char* _ultoa(unsigned long value, char* buffer, int radix);
char* _i64toa(long long value, char* buffer, int radix);
char* _ui64toa(unsigned long long value, char* buffer, int radix);

// Formats value with `digits` significant digits ("%.*g"); like the Windows
// routine the result always holds a decimal point ("1." for 1.0).
char* _gcvt(double value, int digits, char* buffer);
