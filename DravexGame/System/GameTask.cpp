/*
 * Holds the one manager that game tasks attach to, and carries serialisable tasks through a level
 * file in two phases. Saving walks the live registry and turns each object into a line of text.
 * Loading only queues the raw lines in Pending(); objects come into being later, when
 * CreateDynamicSerialisedTasks finds each class by name and hands it its line. After a read the
 * queue must be consumed or discarded, or the next read appends to what is left.
 */
#include "DravexGame/System/GameTask.h"

#include "DravexGame/System/KeywordReader.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <strings.h>

IMPLEMENT_CLASS_ID(TGameTaskManager)
IMPLEMENT_CLASS_DERIVATION_1(TGameTaskManager, TDynamicTaskManager, "System/GameTask")
IMPLEMENT_ABSTRACT_CLASS_ID(TGameTask)
IMPLEMENT_CLASS_DERIVATION_1(TGameTask, TDynamicTask, "System/GameTask")
IMPLEMENT_ABSTRACT_CLASS_ID(TDynamicSerialise)
IMPLEMENT_CLASS_DERIVATION_1(TDynamicSerialise, TParameters, "System/GameTask")

namespace {

TGameTaskManager* g_GameTaskManager = nullptr;

// Built on first use, so an object constructed during static initialisation elsewhere still finds
// a list to join.
TLibList<TDynamicSerialise*>& Registry() {
    static TLibList<TDynamicSerialise*> registry;
    return registry;
}

TLibVector<TString>& Pending() {
    static TLibVector<TString> pending;
    return pending;
}

constexpr const char* kBlockKeyword = "DynamicSerialisation";
constexpr const char* kEndKeyword = "EndDynamicSerialisation";

} // namespace

// --- The manager and its tasks ---

TGameTask::TGameTask() : TDynamicTask(*GetGameTaskManager()) {}

void CreateGameTaskManager() {
    if (g_GameTaskManager) g_GameTaskManager->Release();
    g_GameTaskManager = new TGameTaskManager;
}

TGameTaskManager* GetGameTaskManager() { return g_GameTaskManager; }

void DestroyGameTaskManager() {
    if (g_GameTaskManager) g_GameTaskManager->Release();
    g_GameTaskManager = nullptr;
}

// --- Serialised objects ---

TDynamicSerialise::TDynamicSerialise() { Registry().push_back(this); }

// A copy is a separate object and has to register itself, or saves would miss it. Assignment needs
// nothing: both sides are already listed.
TDynamicSerialise::TDynamicSerialise(const TDynamicSerialise& other) : TParameters(other) {
    Registry().push_back(this);
}

TDynamicSerialise::~TDynamicSerialise() { Registry().remove(this); }

const TLibList<TDynamicSerialise*>& TDynamicSerialise::GetRegistry() { return Registry(); }

bool SaveDynamicSerialisation(TAsciiOutFilter* out) {
    // The reader takes no more than its limit: a longer block would make
    // the whole level unreadable, so the first ones in registry order are
    // written and the rest are left out and reported.
    const int registered = int(Registry().size());
    // With 1030 registered, 1023 are written and 7 reported.
    const int written = std::min(registered, kMaxDynamicSerialised);
    if (written < registered)
        TracewellDebugPrintf("Level save: %d of %d dynamic tasks not saved (a level holds at most %d)\n",
                             registered - written, registered, kMaxDynamicSerialised);
    out->SPrintf("%s\n", kBlockKeyword);
    // The reader consumes exactly this many lines, so the count must match the loop below and each
    // SaveString text must stay on one line.
    out->SPrintf("%d\n", written);
    int left = written;
    for (TDynamicSerialise* object : Registry()) {
        if (left-- == 0) break;
        TString line;
        object->SaveString(line);
        out->SPrintf("%s\n", line.GetData() ? line.GetData() : "");
    }
    out->SPrintf("%s\n", kEndKeyword);
    return true;
}

bool ReadDynamicSerialisation(TAsciiInFilter* in) {
    if (!ReadKeywordLine(in)) return false;
    const char* text = GetKeywordText();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it; a stale ERANGE would reject a valid
    // count.
    errno = 0;
    long count = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || count < 0 || count > kMaxDynamicSerialised) {
        ReportKeywordError("the count of dynamic tasks must be a number from 0 to %d", kMaxDynamicSerialised);
        return false;
    }
    // If the input ends early, the lines read so far stay queued.
    for (long i = 0; i < count; ++i) {
        if (!ReadKeywordLine(in)) return false;
        Pending().push_back(TString(GetKeywordText()));
    }
    if (ReadKeywordLine(in) && strcasecmp(GetKeywordText(), kEndKeyword) == 0) return true;
    ReportKeywordError("\"%s\" expected", kEndKeyword);
    return false;
}

void CreateDynamicSerialisedTasks() {
    for (const TString& line : Pending()) {
        // The name is cut from a copy, so LoadStringA still gets the whole line: "TFoo:x" gives
        // the class name "TFoo".
        TString className(line);
        TParameters::StripBadChars(className);
        int colon = className.FindAny(":");
        if (colon >= 0) className = className.Left(colon);
        // The result is a void pointer; the cast below is valid because the object is requested as
        // a TDynamicSerialise. Its constructor registers it, so the pointer is not kept here.
        void* made = TClassIDFactory::CreateClassAs(className.GetData(), TDynamicSerialise::CLASS_ID);
        if (!made) {
            TracewellDebugPrintf("Dynamic task \"%s\" not created: not a saved dynamic task class\n",
                                 className.GetData());
            continue;
        }
        static_cast<TDynamicSerialise*>(made)->LoadStringA(line);
    }
    Pending().clear();
}

int CountPendingDynamicSerialised() { return int(Pending().size()); }

void DiscardPendingDynamicSerialised() { Pending().clear(); }
