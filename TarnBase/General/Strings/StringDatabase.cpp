/*
 * Resolves "${...}" references to texts held in a map from 32-bit IDs, and fills that map from a
 * text or a binary file. Lookups go through ExtractStringID first: a text that is no reference
 * passes through unchanged, a held ID gives its stored text, and an ID not held gives its
 * reference rebuilt by MakeStringIDString. That last result sits in one static string shared by
 * all databases, so the next miss overwrites it. LoadAscii adds to the map, while reading through
 * Stream replaces its contents.
 */
#include "TarnBase/General/Strings/StringDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Runtime/IOAdapter.h"

const TString TStringDatabase::StrStringNotFound("[ID Not Found]");
const TString TStringDatabase::StrNotAStringID("[Not an ID]");
TStringDatabaseFactory TStringDatabase::mFactory;

namespace {
constexpr int kLineBuffer = 4096;

// The result of every miss of any database: the canonical reference of the
// ID asked for.
TString& MissingResult() {
    static TString result;
    return result;
}
} // namespace

bool TStringDatabase::ExtractStringID(const char* text, uint32_t& id) {
    // Eleven is the two opening characters, eight digits and the closing brace: "${0000002A}" sets
    // id to 42. Longer text passes too, since nothing after position 10 is examined; on failure id
    // keeps its old value.
    if (!text || std::strlen(text) < 11) return false;
    if (text[0] != '$' || text[1] != '{' || text[10] != '}') return false;
    char digits[9];
    std::memcpy(digits, text + 2, 8);
    digits[8] = 0;
    unsigned int value = 0;
    if (std::sscanf(digits, "%x", &value) != 1) return false;
    id = value;
    return true;
}

void TStringDatabase::MakeStringIDString(uint32_t id, TString& result) { result.SPrintf("${%08X}", id); }

const TString& TStringDatabase::LookupString(uint32_t id) const {
    auto it = mStrings.find(id);
    if (it != mStrings.end()) return it->second;
    MakeStringIDString(id, MissingResult());
    return MissingResult();
}

const TString& TStringDatabase::LookupString(const TString& text) const {
    uint32_t id;
    // The result can be text itself, so the returned reference lives no longer than the caller's
    // string.
    if (!ExtractStringID(text, id)) return text;
    return LookupString(id);
}

void TStringDatabase::LookupString(const char* text, TString& result) const {
    uint32_t id;
    if (ExtractStringID(text, id))
        result = LookupString(id);
    else
        result = text;
}

void TStringDatabase::ReplaceString(TString& text) const {
    uint32_t id;
    if (ExtractStringID(text, id)) text = LookupString(id);
}

void TStringDatabase::ReplaceString(char* buffer, int size) const {
    uint32_t id;
    if (!buffer || size <= 0 || !ExtractStringID(buffer, id)) return;
    std::strncpy(buffer, LookupString(id).GetData(), static_cast<size_t>(size));
    // strncpy adds no terminator when the text fills the buffer, so the last byte is set here:
    // with size 4, "Start" becomes "Sta".
    buffer[size - 1] = 0;
}

bool TStringDatabase::GetLine(TAsciiInFilter& filter, TString& line) {
    if (filter.AtEOF()) return false;
    char buffer[kLineBuffer];
    buffer[0] = 0;
    if (filter.GetLine(buffer, kLineBuffer, '\n', nullptr) <= 0) buffer[0] = 0;
    line = buffer;
    return !filter.IsBad();
}

TError TStringDatabase::LoadAscii(TFileObj* file) {
    TAsciiInFilter filter;
    if (!file || !filter.Open(file)) return kErrFail;
    TString line;
    while (GetLine(filter, line)) {
        uint32_t id;
        // A line that is no reference, even a blank one between records, ends the load; records
        // stored so far stay.
        if (!ExtractStringID(line, id)) break;
        if (!GetLine(filter, line)) break;
        unsigned long lines = std::strtoul(line, nullptr, 10);
        TString text;
        bool complete = true;
        for (unsigned long i = 0; i < lines; ++i) {
            if (!GetLine(filter, line)) {
                complete = false; // the file ends inside the record: it is dropped
                break;
            }
            if (i) text.Append("\n");
            text.Append(line.GetData());
        }
        if (!complete) break;
        mStrings.emplace(id, text); // the first text of an ID wins
    }
    filter.CloseLayer();
    return kErrOk;
}

void TStringDatabase::Stream(TIOAdapter& adapter) {
    // Writing sends this count; reading overwrites it with the file's own, which then bounds the
    // loop below.
    int32_t count = static_cast<int32_t>(mStrings.size());
    adapter.StreamInt(count, "Stringmap");
    if (adapter.GetWriting()) {
        for (auto& entry : mStrings) {
            uint32_t id = entry.first;
            adapter.StreamLong(id, "StringID");
            adapter.StreamString(entry.second, "*this");
        }
        return;
    }
    mStrings.clear();
    for (int32_t i = 0; i < count; ++i) {
        // A count beyond the data is a broken file: stop rather than spin.
        if (adapter.IsBad() || (!adapter.GetBinaryFile() && adapter.AtEOF())) {
            adapter.SetBad();
            return;
        }
        int32_t id = 0;
        TString text;
        adapter.StreamInt(id, "StringID");
        adapter.StreamString(text, "*this");
        if (adapter.IsBad()) return;
        // Unlike in the text form, the last text of a repeated ID wins.
        mStrings[static_cast<uint32_t>(id)] = text;
    }
}

TError TStringDatabase::LoadBinary(TFileObj* file) {
    TIOAdapter adapter(file, false);
    Stream(adapter);
    return kErrOk;
}

TError TStringDatabase::SaveBinary(TFileObj* file) {
    TIOAdapter adapter(file, true);
    Stream(adapter);
    return kErrOk;
}
