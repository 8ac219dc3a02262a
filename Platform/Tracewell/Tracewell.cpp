/*
 * Collects the debugging services: message formatting, recorded alerts, debug text output, channel
 * filters and function tracking. Debug text is formatted, sent to the debugger and then handed to
 * each registered copy. Alerts, copies and tracker listeners are lists with a mutex each, and
 * copies and listeners are called from a snapshot after the mutex is released.
 */
#include "Platform/Tracewell/Tracewell.h"

#include "Platform/Win32/windows.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
// Formats in two passes: the first only measures, the second writes. An empty result and a
// formatting error both give an empty string.
std::string VFormat(const char* format, va_list args) {
    va_list copy;
    // Measuring uses up an argument list, so it runs on a copy and leaves args intact for the
    // second pass.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return std::string();
    std::string text(static_cast<std::size_t>(needed), '\0');
    // The extra byte is the terminator, which lands on the string's own null: 123 through %d needs
    // 3, and 4 bytes are written.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::mutex g_alertLock;
std::vector<std::string>& Alerts() {
    // Never deleted, so alerts can still be recorded while static objects are being destroyed at
    // exit.
    static auto* alerts = new std::vector<std::string>;
    return *alerts;
}

std::mutex g_copyLock;
bool g_viewStack = false;
bool g_viewCulprits = false, g_viewAssertCulprits = false, g_ignoreDuplicateAsserts = false;
int g_viewAlerts = 0;

std::mutex g_trackerLock;
std::vector<TiFunctionTrackerListener*>& Listeners() {
    static auto* listeners = new std::vector<TiFunctionTrackerListener*>;
    return *listeners;
}
uint32_t g_nextSlot = 0;
} // namespace

namespace {
// Each thread formats into its own buffer. Messages formatted at process exit,
// after the thread's locals are destroyed, go to one shared buffer instead.
thread_local bool tBufferGone = false;
struct TExpandBuffer {
    std::string text;
    ~TExpandBuffer() { tBufferGone = true; }
};
std::string& ExpandBuffer() {
    thread_local TExpandBuffer buffer;
    static std::string* late = new std::string;
    // The flag is a plain bool without a destructor, so it can still be read after the thread's
    // buffer has gone.
    return tBufferGone ? *late : buffer.text;
}
} // namespace

// The returned text belongs to the calling thread's buffer and lasts until that thread's next
// call, so a caller that needs two messages at once must copy the first. A null format gives an
// empty string.
char* _MorvikExpandMsg(const char* format, ...) {
    std::string& buffer = ExpandBuffer();
    va_list args;
    va_start(args, format);
    buffer = format ? VFormat(format, args) : std::string();
    va_end(args);
    return buffer.data();
}

// The priority is ignored. A null title or message counts as empty, so the stored line always
// contains the colon and space.
void PopupAlert(TDbgMsgPriority&, char* title, char* message) {
    std::string line = std::string(title ? title : "") + ": " + (message ? message : "");
    std::fprintf(stderr, "%s\n", line.c_str());
    std::lock_guard<std::mutex> guard(g_alertLock);
    Alerts().push_back(line);
}

std::vector<std::string> TracewellGetAlerts() {
    std::lock_guard<std::mutex> guard(g_alertLock);
    return Alerts();
}

void TracewellClearAlerts() {
    std::lock_guard<std::mutex> guard(g_alertLock);
    Alerts().clear();
}

bool TViewStack::Initialise() { return g_viewStack = true; }
void TViewStack::ShutDown() { g_viewStack = false; }
bool TViewStack::IsInitialised() { return g_viewStack; }

TFormatDebugCopy::TFormatDebugCopy() = default;
TFormatDebugCopy::~TFormatDebugCopy() = default;
void TFormatDebugCopy::OutputFDString(const char*) {}

void TFormatDebugCopies::AddCopy(TFormatDebugCopy* copy) {
    std::lock_guard<std::mutex> guard(g_copyLock);
    mCopies.push_back(copy);
}

// Removes the first match only, so a copy added twice needs two removals. Returns false when the
// pointer is not registered.
bool TFormatDebugCopies::RemoveCopy(TFormatDebugCopy* copy) {
    std::lock_guard<std::mutex> guard(g_copyLock);
    auto it = std::find(mCopies.begin(), mCopies.end(), copy);
    if (it == mCopies.end()) return false;
    mCopies.erase(it);
    return true;
}

void TFormatDebugCopies::Output(const char* text) {
    if (!text) return;
    OutputDebugStringA(text);
    std::vector<TFormatDebugCopy*> copies;
    {
        std::lock_guard<std::mutex> guard(g_copyLock);
        copies = mCopies;
    }
    // Called with the mutex released, because it is not recursive: a copy that adds or removes
    // copies from its own output call would otherwise deadlock.
    for (TFormatDebugCopy* copy : copies) copy->OutputFDString(text);
}

std::size_t TFormatDebugCopies::GetCount() const {
    std::lock_guard<std::mutex> guard(g_copyLock);
    return mCopies.size();
}

TFormatDebugCopies& GetFormatDebugCopies() {
    static auto* copies = new TFormatDebugCopies;
    return *copies;
}

void TracewellDebugOutput(const char* text) { GetFormatDebugCopies().Output(text); }

void TracewellDebugPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    TracewellDebugOutput(text.c_str());
}

// Splits the filter at spaces, commas and tabs into lower-case words, replacing any earlier
// filter. Thus "AI, Sound" becomes "ai" and "sound", and a null filter leaves no words.
void TDbgMsgSelector::Initialise(const char* filter) {
    mFilter = filter ? filter : "";
    mWords.clear();
    std::string word;
    // The added space ends the last word, which would otherwise never be stored.
    for (char c : mFilter + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!word.empty()) mWords.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
}

// Words are tried in filter order and the first decisive one wins: "ai none all" passes only the
// channel "ai", while "all none" passes everything. With no words, nothing passes. Case is ignored
// on both sides.
bool TDbgMsgSelector::Passes(const char* channel) const {
    std::string name = channel ? channel : "";
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const std::string& word : mWords) {
        if (word == "none") return false;
        if (word == "all" || word == name) return true;
    }
    return false;
}

TDbgMsgSelector& GetDbgMsgSelector() {
    static auto* selector = new TDbgMsgSelector;
    return *selector;
}

TDbgMsgSelector& GetAssertMsgSelector() {
    static auto* selector = new TDbgMsgSelector;
    return *selector;
}

void TTracewell::SetViewCulprits(bool on) { g_viewCulprits = on; }
void TTracewell::SetViewAssertCulprits(bool on) { g_viewAssertCulprits = on; }
void TTracewell::SetIgnoreDuplicateAsserts(bool on) { g_ignoreDuplicateAsserts = on; }
void TTracewell::SetViewAlerts(int mode) { g_viewAlerts = mode; }
bool TTracewell::GetViewCulprits() { return g_viewCulprits; }
bool TTracewell::GetViewAssertCulprits() { return g_viewAssertCulprits; }
bool TTracewell::GetIgnoreDuplicateAsserts() { return g_ignoreDuplicateAsserts; }
int TTracewell::GetViewAlerts() { return g_viewAlerts; }

void TFunctionTracker::RegisterListener(TiFunctionTrackerListener* listener) {
    std::lock_guard<std::mutex> guard(g_trackerLock);
    Listeners().push_back(listener);
}

void TFunctionTracker::UnRegisterListener(TiFunctionTrackerListener* listener) {
    std::lock_guard<std::mutex> guard(g_trackerLock);
    // Drops every registration of this listener, unlike RemoveCopy, which drops one.
    std::erase(Listeners(), listener);
}

// Takes a fresh slot number under the same lock as the listener snapshot, so concurrent entries
// get different slots. The caller keeps the result and hands it to Exit, which lets listeners pair
// the two events.
uint32_t TFunctionTracker::Enter(const char* name) {
    std::vector<TiFunctionTrackerListener*> listeners;
    uint32_t slot;
    {
        std::lock_guard<std::mutex> guard(g_trackerLock);
        listeners = Listeners();
        slot = g_nextSlot++;
    }
    for (auto* listener : listeners) listener->OnFunctionEntry(name, slot);
    return slot;
}

// Passes the slot on unchanged. The snapshot is taken anew, so a listener registered since the
// matching Enter sees an exit whose entry it never saw.
void TFunctionTracker::Exit(const char* name, uint32_t slot) {
    std::vector<TiFunctionTrackerListener*> listeners;
    {
        std::lock_guard<std::mutex> guard(g_trackerLock);
        listeners = Listeners();
    }
    for (auto* listener : listeners) listener->OnFunctionExit(name, slot);
}
