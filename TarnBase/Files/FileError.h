#pragma once
// Errors in data files: one line on the debug output naming the file and the
// place, "Error in <file> at line <n>: <what>" for text and
// "Error in <file> at byte <offset>: <what>" for binary data.
void ReportFileError(const char* file, int line, const char* what);
void ReportFileErrorAtByte(const char* file, int offset, const char* what);
