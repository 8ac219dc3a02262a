#pragma once
// Stand-in for the Tracewell debug-services library: message formatting,
// alerts, message and assertion selectors, copies of debug output and the
// function tracker. Headless: alerts go to standard error and to a record
// tests can read; nothing waits for a person.
#include <cstdint>
#include <string>
#include <vector>

// Formats printf-style into storage of this library (one buffer per thread),
// valid until the caller's next call on the same thread.
char* _MorvikExpandMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct TDbgMsgPriority {
    int32_t a, b, c;
};

// Shows an alert: prints "title: message" to standard error and records it.
void PopupAlert(TDbgMsgPriority& priority, char* title, char* message);

class TViewStack {
public:
    static bool Initialise();
    static void ShutDown();
    static bool IsInitialised();
};

// Receives every piece of debug output (see TracewellDebugOutput).
class TFormatDebugCopy {
public:
    TFormatDebugCopy();
    virtual ~TFormatDebugCopy();
    virtual void OutputFDString(const char* text);
};

class TFormatDebugCopies {
public:
    void AddCopy(TFormatDebugCopy* copy);
    bool RemoveCopy(TFormatDebugCopy* copy);
    // Hands text to the debugger output and to every registered copy.
    void Output(const char* text);
    std::size_t GetCount() const;

private:
    std::vector<TFormatDebugCopy*> mCopies;
};

TFormatDebugCopies& GetFormatDebugCopies();

// Debug output of the system: the debugger plus every debug copy.
void TracewellDebugOutput(const char* text);
void TracewellDebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Filter of printed messages or assertions. The filter text is a list of
// words separated by spaces or commas; "all" passes everything, "none" or an
// empty text nothing; otherwise a channel passes when its name is listed.
class TDbgMsgSelector {
public:
    void Initialise(const char* filter);
    bool Passes(const char* channel) const;
    const std::string& GetFilter() const { return mFilter; }

private:
    std::string mFilter;
    std::vector<std::string> mWords;
};

TDbgMsgSelector& GetDbgMsgSelector();
TDbgMsgSelector& GetAssertMsgSelector();

class TTracewell {
public:
    static void SetViewCulprits(bool on);
    static void SetViewAssertCulprits(bool on);
    static void SetIgnoreDuplicateAsserts(bool on);
    static void SetViewAlerts(int mode);
    static bool GetViewCulprits();
    static bool GetViewAssertCulprits();
    static bool GetIgnoreDuplicateAsserts();
    static int GetViewAlerts();
};

class TiFunctionTrackerListener {
public:
    virtual ~TiFunctionTrackerListener() = default;
    virtual void OnFunctionEntry(const char* name, uint32_t slot) = 0;
    virtual void OnFunctionExit(const char* name, uint32_t slot) = 0;
};

class TFunctionTracker {
public:
    static void RegisterListener(TiFunctionTrackerListener* listener);
    static void UnRegisterListener(TiFunctionTrackerListener* listener);
    // Announces entry to every listener; returns the slot the matching Exit takes.
    static uint32_t Enter(const char* name);
    static void Exit(const char* name, uint32_t slot);
};

// Test seams: the alerts shown so far ("title: message"), and clearing them.
std::vector<std::string> TracewellGetAlerts();
void TracewellClearAlerts();
