#pragma once
// The resource error report: an HTML page, X + "ResourceErrors.html", that
// lists every error reported while resources and data files load, each with
// the stack of loads it happened in. Loads are bracketed with
// ReportResourceStartLoad and ReportResourceEndLoad; when a load that had
// errors ends, the reporter (if any) receives a summary. Everything does
// nothing until InitResourceReport and after ShutdownResourceReport. One
// thread at a time.
#include <cstdint>

struct TResourceErrorReportInfo {
    const char* mSummary;
    const char* mDetails;
    const char* mName; // of the load that ended
    const char* mPath; // of the HTML page
};

class TResourceErrorReporter {
public:
    TResourceErrorReporter() = default;
    TResourceErrorReporter(const TResourceErrorReporter&) = default;
    TResourceErrorReporter& operator=(const TResourceErrorReporter&) = default;
    virtual void Report(TResourceErrorReportInfo* info) {}
    virtual ~TResourceErrorReporter() = default;
};

// `name` (at most 255 characters) prefixes the file names and titles the page.
void InitResourceReport(TResourceErrorReporter* reporter, const char* name);
void ShutdownResourceReport();
void ReportResourceStartLoad(const char* name, const char* detail);
void ReportResourceEndLoad();
// printf-style; the text stays valid for the next seven calls.
const char* ResourceErrorFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportMissingResource(unsigned long id);
void ReportMissingResource(const char* name);
void ReportDuplicateResource(const char* first, const char* second);
void ReportResourceError(const char* kind, const char* text);
