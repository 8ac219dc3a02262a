#include "TarnBase/General/Strings/StringDict.h"

#include <climits>
#include <cstring>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/Filter.h"
#include "TarnBase/General/LibContainers.h"

namespace {
const char* const kSeparator = "---#***#---";
constexpr int kLineBuffer = 4096;

struct TEntry : public TBaseAllocator {
    TEntry(int index, const TString& text) : mIndex(index), mText(text) {}
    int mIndex;
    TString mText;
};

// Reads one line of the text form; false at the end of the file.
bool ReadLine(TLineFilter& in, char* buffer) {
    buffer[0] = 0;
    if (in.AtEOF()) return false;
    in.Read(buffer, kLineBuffer);
    return true;
}

// True when text has the separator as one of its lines.
bool HoldsSeparatorLine(const char* text) {
    size_t length = std::strlen(kSeparator);
    for (const char* p = std::strstr(text, kSeparator); p; p = std::strstr(p + 1, kSeparator)) {
        bool lineStart = p == text || p[-1] == '\n';
        bool lineEnd = p[length] == 0 || p[length] == '\n' || p[length] == '\r';
        if (lineStart && lineEnd) return true;
    }
    return false;
}

int FirstNumber(const char* line) {
    int value = 0;
    TString(line).ReadNextNumber(&value, nullptr, 0);
    return value;
}
} // namespace

struct TStringDict::TImpl {
    TLibMap<uint32_t, TLibList<TEntry*>> mBuckets;
    TLibMap<int, const TString*> mIndexes;
    int mNextIndex = 1;

    ~TImpl() { Clear(); }
    void Clear() {
        for (auto& bucket : mBuckets)
            for (TEntry* entry : bucket.second) delete entry;
        mBuckets.clear();
        mIndexes.clear();
        mNextIndex = 1;
    }
};

TStringDict::TStringDict() : mImpl(new TImpl) {}

TStringDict::~TStringDict() { delete mImpl; }

void TStringDict::Clear() { mImpl->Clear(); }

// The sum of the upper-cased characters, each a signed char; only a to z
// change case.
uint32_t TStringDict::Hash(const char* text) {
    uint32_t sum = 0;
    for (const char* p = text; p && *p; ++p) {
        int c = static_cast<signed char>(*p);
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        sum += static_cast<uint32_t>(c);
    }
    return sum;
}

const TString* TStringDict::Insert(const TString& text) {
    TLibList<TEntry*>& bucket = mImpl->mBuckets[Hash(text)];
    for (TEntry* entry : bucket)
        if (entry->mText == text) return &entry->mText;
    // Every index up to the largest int is taken: there is no number left.
    if (mImpl->mNextIndex == INT_MAX) return nullptr;
    TEntry* entry = new TEntry(mImpl->mNextIndex++, text);
    bucket.push_back(entry);
    mImpl->mIndexes[entry->mIndex] = &entry->mText;
    return &entry->mText;
}

bool TStringDict::Add(int index, const TString& text) {
    // Indexes are handed out from 1 and the next one must still fit an int.
    if (index < 1 || index == INT_MAX) return false;
    TEntry* entry = new TEntry(index, text);
    mImpl->mBuckets[Hash(text)].push_back(entry);
    mImpl->mIndexes[index] = &entry->mText;
    if (index >= mImpl->mNextIndex) mImpl->mNextIndex = index + 1;
    return true;
}

const TString* TStringDict::GetString(int index) const {
    auto it = mImpl->mIndexes.find(index);
    return it == mImpl->mIndexes.end() ? nullptr : it->second;
}

int TStringDict::GetIndex(const TString* text) const {
    if (!text) return -1;
    auto bucket = mImpl->mBuckets.find(Hash(*text));
    if (bucket == mImpl->mBuckets.end()) return -1;
    for (const TEntry* entry : bucket->second)
        if (entry->mText == *text) return entry->mIndex;
    return -1;
}

int TStringDict::GetNumStrings() const { return static_cast<int>(mImpl->mIndexes.size()); }

// The count written is the number of records that follow, so a file always
// reads back whole.
void TStringDict::SaveAscii(TFileObj* file) const {
    if (!file) return;
    // A text holding the separator as a line of its own would end its record
    // early on reading: refuse the whole save rather than write what cannot
    // be read back.
    for (const auto& bucket : mImpl->mBuckets)
        for (const TEntry* entry : bucket.second)
            if (HoldsSeparatorLine(entry->mText.GetData())) {
                ReportFileError(file->GetFileName(), 0, "a dictionary text holds the separator line; nothing saved");
                file->SetBad();
                return;
            }
    TAsciiOutFilter out;
    if (!out.Open(file)) return;
    int count = 0;
    for (const auto& bucket : mImpl->mBuckets) count += static_cast<int>(bucket.second.size());
    out << "NumStrings=" << count << "\n";
    for (const auto& bucket : mImpl->mBuckets)
        for (const TEntry* entry : bucket.second)
            out << "Index=" << entry->mIndex << "\n" << entry->mText << "\n" << kSeparator << "\n";
    out.CloseLayer();
}

void TStringDict::LoadAscii(TFileObj* file) {
    Clear();
    TLineFilter in;
    if (!file || !in.Open(file)) return;
    char line[kLineBuffer];
    if (ReadLine(in, line)) {
        int count = FirstNumber(line);
        for (int i = 0; i < count && ReadLine(in, line); ++i) {
            int index = FirstNumber(line);
            TString text;
            bool first = true;
            // A record without its separator ends with the file.
            while (ReadLine(in, line) && std::strcmp(line, kSeparator) != 0) {
                if (!first) text.Append("\n");
                text.Append(line);
                first = false;
            }
            if (!Add(index, text)) {
                ReportFileError(file->GetFileName(), static_cast<int>(in.GetLineNumber()),
                                "dictionary index out of range");
                file->SetBad();
                break;
            }
        }
    }
    in.CloseLayer();
}

void TStringDict::SaveSubBinary(TFileObj* file) const {
    uint32_t count = 0;
    for (const auto& bucket : mImpl->mBuckets) count += static_cast<uint32_t>(bucket.second.size());
    bool ok = file->Write(&count, 4);
    for (const auto& bucket : mImpl->mBuckets)
        for (const TEntry* entry : bucket.second) {
            int32_t index = entry->mIndex;
            ok = file->Write(&index, 4) && ok;
            ok = file->Write(entry->mText.GetData(), entry->mText.GetLength() + 1) && ok;
        }
    if (!ok) file->SetBad();
}

void TStringDict::LoadSubBinary(TFileObj* file) {
    Clear();
    uint32_t count = 0;
    if (file->Read(&count, 4) != 4) {
        file->SetBad();
        return;
    }
    TLibVector<char> text;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t index;
        if (file->Read(&index, 4) != 4) {
            file->SetBad();
            return;
        }
        text.clear();
        char c;
        do {
            if (file->Read(&c, 1) != 1) {
                file->SetBad(); // the file ends inside a text
                return;
            }
            text.push_back(c);
        } while (c != 0);
        if (!Add(index, TString(text.data()))) {
            file->SetBad(); // an index no dictionary can hold
            return;
        }
    }
}
