// TIniFile as a resource: loading, lookups, edits and saving.
#include "TarnBase/Files/IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniSourceLines.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Files/ZlibFilter.h"

// These are static, so versions given through AcceptVersion hold for every TIniFile until
// ResetGivenVersions clears them.
bool TIniFile::GotVersion = false;
int TIniFile::GivenAsciiVersion = -1;
int TIniFile::GivenBinaryVersion = -1;
TIniFileFactory TIniFile::mFactory;

namespace {
// The longest section name a header written by WriteIniString may carry:
// "[%s]" is built in 256 bytes.
constexpr size_t kMaxWrittenSectionName = 253;
// 255: the record's 256 bytes less the closing zero byte. A header may be two characters longer
// than this, for its brackets.
constexpr size_t kMaxSectionName = sizeof(TIniSectionRecord::mName) - 1;

bool HasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// The length test comes first so that an empty line never reads line[-1], and so that callers may
// subtract 2 for the brackets. "[]" passes and yields an empty name.
bool IsHeaderLine(const char* line, size_t length) { return length >= 2 && line[0] == '[' && line[length - 1] == ']'; }

void ResetGivenVersions() {
    TIniFile::GotVersion = false;
    TIniFile::GivenAsciiVersion = -1;
    TIniFile::GivenBinaryVersion = -1;
}
} // namespace

TIniFile::TIniFile() : mFilename(nullptr), mLoaded(false), mPos(0), mCurrentSection(-1) {}

TIniFile::~TIniFile() { FreeMemory(); }

// The copy comes from the shared allocator and must go back through FreeText, not delete or free.
// Each pointer in mLines, and mFilename, is such a copy owned by this object.
char* TIniFile::CopyText(const char* text) {
    size_t length = std::strlen(text);
    char* copy = reinterpret_cast<char*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(length + 1)));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void TIniFile::FreeText(char* text) {
    if (text) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(text));
}

TError TIniFile::LoadAscii(TFileObj* file) {
    // Without a bank entry, versions left over from an earlier AcceptVersion must not apply, so
    // they are dropped even when the load is then refused.
    if (!GetBankEntry()) ResetGivenVersions();
    // Loading works once per object, since a second load would append its lines to the first.
    if (mLoaded) return kErrFail;
    TAsciiInFilter in;
    if (!file || !in.Open(file)) return kErrFail;
    // One byte more than the longest line, so a line of the longest length is
    // never taken for a cut one.
    char line[LineBufferSize + 1];
    TError result(kErrOk);
    while (!in.AtEOF() && !in.IsBad()) {
        bool truncated = false;
        int length = in.GetLine(line, sizeof(line), '\n', &truncated);
        if (length > MaxLineLength) {
            ReportFileError(in.GetFileName(), in.GetLineNumber(), "line longer than 4094 characters");
            result = kErrFail;
            break;
        }
        // Blank lines are dropped here. SaveAscii puts one before each later section, so repeated
        // load and save cycles do not pile them up.
        if (length <= 0) continue;
        // A zero byte would cut the line where it stands and lose the rest:
        // the file is damaged.
        if (std::strlen(line) < static_cast<size_t>(length)) {
            ReportFileError(in.GetFileName(), in.GetLineNumber() - 1, "a zero byte inside the line");
            result = kErrFail;
            break;
        }
        // The line is stored before it is examined as a header, so a header whose name is too long
        // is still written back by SaveAscii. It also still ends the section before it, because
        // ScanSection stops at any "[" line.
        mLines.push_back(CopyText(line));
        if (IsHeaderLine(line, static_cast<size_t>(length))) {
            size_t nameLength = static_cast<size_t>(length) - 2;
            if (nameLength > kMaxSectionName) {
                ReportFileError(in.GetFileName(), in.GetLineNumber() - 1,
                                "section name longer than 255 characters; the section is ignored");
                continue;
            }
            TIniSectionRecord record;
            std::memcpy(record.mName, line + 1, nameLength);
            record.mName[nameLength] = 0;
            record.mFirstLine = GetNumLines();
            mSections.push_back(record);
        }
    }
    // Only the text filter comes off. The file stays open for the caller, and LoadBinary still
    // needs its inflate layer to ask whether the data was bad.
    in.CloseLayer();
    // A TError tests true on success. On failure the partial lines are freed and mLoaded stays
    // false.
    if (!(result)) {
        FreeMemory();
        return result;
    }
    mLoaded = true;
    return kErrOk;
}

TError TIniFile::SaveAscii(TFileObj* file) {
    if (!file) return kErrFail;
    for (size_t i = 0; i < mLines.size(); ++i) {
        const char* line = mLines[i];
        // Separates sections with a blank line, except when the header is the very first line of
        // the file.
        if (i > 0 && line[0] == '[' && !file->Write("\n", 1)) return kErrFail;
        if (!file->Write(line, static_cast<int>(std::strlen(line)))) return kErrFail;
        if (!file->Write("\n", 1)) return kErrFail;
    }
    return kErrOk;
}

TError TIniFile::LoadBinary(TFileObj* file) {
    TInflateFilter inflate;
    if (!inflate.Open(file)) return kErrFail;
    TError result = LoadAscii(&inflate);
    // Damaged or cut-short compressed data must fail the load, not leave the
    // lines read so far looking like the whole file.
    if (result && inflate.IsBad()) {
        ReportFileError(file->GetFileName(), GetNumLines() + 1, "compressed data is damaged or cut short");
        FreeMemory();
        result = kErrFail;
    }
    inflate.CloseLayer();
    return result;
}

TError TIniFile::SaveBinary(TFileObj* file) {
    TDeflateFilter deflate;
    if (!deflate.Open(file, static_cast<TDeflateFilter::TDeflateLevel>(6))) return kErrFail;
    TError result = SaveAscii(&deflate);
    deflate.CloseLayer();
    return result;
}

// Binary data must match the factory's version exactly. For text, 0 and 1 both pass until
// AcceptVersion has been called; from then on only the factory's text version does.
bool TIniFile::IsValidVersion(uint32_t version, bool ascii) {
    if (!ascii) return version == static_cast<uint32_t>(mFactory.GetVersion(false));
    if (!GotVersion) return version == 0 || version == 1;
    return version == static_cast<uint32_t>(mFactory.GetVersion(true));
}

void TIniFile::AcceptVersion(int asciiVersion, int binaryVersion) {
    GotVersion = true;
    GivenAsciiVersion = asciiVersion;
    GivenBinaryVersion = binaryVersion;
}

int TIniFile::FindSection(const char* section) const {
    int count = static_cast<int>(mSections.size());
    // The current section is tried first, which saves the search on repeated lookups and, where
    // two sections share a name, keeps to the one in use. The bounds are checked because the index
    // is -1 before the first use and equals the count once GetNextSection has run out.
    if (mCurrentSection >= 0 && mCurrentSection < count &&
        _stricmp(mSections[static_cast<size_t>(mCurrentSection)].mName, section) == 0) {
        return mCurrentSection;
    }
    for (int i = 0; i < count; ++i) {
        if (_stricmp(mSections[static_cast<size_t>(i)].mName, section) == 0) return i;
    }
    return -1;
}

// The first entry of key in the section, or -1; *stop receives the index of
// the line that ended the scan (the next "[" line or the line count).
int TIniFile::ScanSection(int section, const char* key, int* stop) const {
    // The section index must be valid. mFirstLine may equal the line count for an empty last
    // section; the loop then does not run and stop receives the count, which is a valid place to
    // insert.
    int line = mSections[static_cast<size_t>(section)].mFirstLine;
    int count = GetNumLines();
    for (; line < count; ++line) {
        const char* text = mLines[static_cast<size_t>(line)];
        if (text[0] == '[') break;
        if (IniLineHasKey(text, key)) {
            if (stop) *stop = line;
            return line;
        }
    }
    if (stop) *stop = line;
    return -1;
}

bool TIniFile::TestForEntry(int index, const char* key) const {
    const char* line = GetLine(index);
    return line && IniLineHasKey(line, key);
}

void TIniFile::WriteEntry(int index, const char* key, const char* value) {
    TString entry(key);
    entry.Append("=").Append(value);
    // Frees the old text, so pointers obtained earlier from GetLine for this index are no longer
    // usable. The line keeps its index, and no section record has to move.
    FreeText(mLines[static_cast<size_t>(index)]);
    mLines[static_cast<size_t>(index)] = CopyText(entry);
}

// Returns a line index, or -1 when the section or the key is missing. A section that is found
// becomes the current one even if the key is not in it, which also moves the position
// GetNextSection continues from.
int TIniFile::InternalGetIniString(const char* section, const char* key) {
    int found = FindSection(section);
    if (found < 0) return -1;
    mCurrentSection = found;
    return ScanSection(found, key, nullptr);
}

bool TIniFile::GetIniString(const char* section, const char* key, TString& value) {
    int line = InternalGetIniString(section, key);
    if (line < 0) return false;
    // The value starts right after the first "=", with nothing trimmed: "Level= 3" gives " 3".
    value = std::strchr(mLines[static_cast<size_t>(line)], '=') + 1;
    return true;
}

void TIniFile::GetIniString(const char* section, const char* key, const char* defaultValue, TString& value) {
    if (!GetIniString(section, key, value)) value = defaultValue;
}

void TIniFile::GetIniString(const char* section, const char* key, const char* defaultValue, char* buffer, int length) {
    int line = InternalGetIniString(section, key);
    // A null default counts as empty text. With a length of zero or less the buffer is not
    // touched.
    const char* text = line >= 0 ? std::strchr(mLines[static_cast<size_t>(line)], '=') + 1 : defaultValue;
    if (length > 0) std::strncpy(buffer, text ? text : "", static_cast<size_t>(length));
}

int TIniFile::GetIniInt(const char* section, const char* key, int defaultValue) {
    int line = InternalGetIniString(section, key);
    if (line < 0) return defaultValue;
    // At most 20 characters are copied, so the 21st byte stays zero and ends the text. The default
    // stands in for a missing key only: "Width=640px" gives 640, and "Width=" or "Width=abc" gives
    // 0.
    char digits[21] = {};
    std::strncpy(digits, std::strchr(mLines[static_cast<size_t>(line)], '=') + 1, 20);
    return std::atoi(digits);
}

char* TIniFile::GetNextSection() {
    int count = static_cast<int>(mSections.size());
    // Starting from -1, the first call returns section 0. The index stops at the section count, so
    // further calls keep returning null. The name points into the section record and lasts only
    // until the section list changes.
    if (mCurrentSection < count) ++mCurrentSection;
    if (mCurrentSection >= count) return nullptr;
    return mSections[static_cast<size_t>(mCurrentSection)].mName;
}

bool TIniFile::WriteIniString(const char* section, const char* key, const char* value) {
    if (!section || !key || !value) return false;
    if (HasLineBreak(section) || std::strlen(section) > kMaxWrittenSectionName) return false;
    // A key starting with "[" would be read back as a header and would end the section, so it is
    // refused along with line breaks and "=". All checks come before the first edit, which keeps a
    // refused call free of side effects.
    if (HasLineBreak(key) || std::strchr(key, '=') || key[0] == '[' || HasLineBreak(value)) return false;
    if (std::strlen(key) + 1 + std::strlen(value) > static_cast<size_t>(MaxLineLength)) return false;

    int found = FindSection(section);
    if (found < 0) {
        char header[256];
        std::snprintf(header, sizeof(header), "[%s]", section);
        mLines.push_back(CopyText(header));
        TIniSectionRecord record;
        std::snprintf(record.mName, sizeof(record.mName), "%s", section);
        // The new section is empty and last, so ScanSection below finds nothing and sets stop to
        // the line count; the entry then lands right after its header.
        record.mFirstLine = GetNumLines();
        mSections.push_back(record);
        found = static_cast<int>(mSections.size()) - 1;
    }
    mCurrentSection = found;
    int stop = 0;
    int line = ScanSection(found, key, &stop);
    if (line >= 0) {
        WriteEntry(line, key, value);
        return true;
    }
    TString entry(key);
    entry.Append("=").Append(value);
    // A new entry goes at the end of its section, just before the next "[" line.
    mLines.insert(mLines.begin() + stop, CopyText(entry));
    for (TIniSectionRecord& record : mSections) {
        // Sections behind the insertion move down by one. With "[A]", "[B]" and a new key for A,
        // stop is 1: B's first line goes from 2 to 3, while A's stays at 1 because it is not
        // greater than stop, and so takes in the new line.
        if (record.mFirstLine > stop) ++record.mFirstLine;
    }
    return true;
}

// Renames the first matching header only, in the text and in the index together, since lookups use
// the index and saving uses the text. The line position is left on the renamed header; if nothing
// matches, it does not move.
void TIniFile::RenameSection(const char* oldName, const char* newName) {
    if (!oldName || !newName || HasLineBreak(newName) || std::strlen(newName) > kMaxWrittenSectionName) return;
    if (std::strlen(oldName) > kMaxWrittenSectionName) return;
    char oldHeader[256];
    std::snprintf(oldHeader, sizeof(oldHeader), "[%s]", oldName);
    for (int i = 0; i < GetNumLines(); ++i) {
        if (_stricmp(mLines[static_cast<size_t>(i)], oldHeader) != 0) continue;
        mPos = i;
        char newHeader[256];
        std::snprintf(newHeader, sizeof(newHeader), "[%s]", newName);
        FreeText(mLines[static_cast<size_t>(i)]);
        mLines[static_cast<size_t>(i)] = CopyText(newHeader);
        for (TIniSectionRecord& record : mSections) {
            if (_stricmp(record.mName, oldName) == 0) {
                std::snprintf(record.mName, sizeof(record.mName), "%s", newName);
                break;
            }
        }
        return;
    }
}

void TIniFile::RemoveUnneededSections(const char* names) {
    if (!names) return;
    char list[4096];
    std::snprintf(list, sizeof(list), "%s", names);
    TLibVector<char*> keep;
    char* start = list;
    for (char* p = list;; ++p) {
        if (*p == ',' || *p == 0) {
            // The end is noted before the separator is overwritten with a zero byte. The names in
            // keep point into list and are not trimmed, so "A, B" asks for "A" and " B".
            bool end = *p == 0;
            *p = 0;
            keep.push_back(start);
            if (end) break;
            start = p + 1;
        }
    }
    RemoveUnneededSections(keep);
}

void TIniFile::RemoveUnneededSections(const TLibVector<char*>& keep) {
    // Ownership of each line either passes to kept or ends in FreeText, so after the swap the old
    // pointer list can be dropped without freeing anything.
    TLibVector<char*> kept;
    bool keeping = true; // lines before the first "[" line always stay
    for (char* line : mLines) {
        if (line[0] == '[') {
            size_t length = std::strlen(line);
            TString name(line + 1, static_cast<unsigned int>(length > 1 ? length - 2 : 0));
            keeping = false;
            for (const char* wanted : keep) {
                if (_stricmp(name, wanted) == 0) {
                    keeping = true;
                    break;
                }
            }
        }
        if (keeping) {
            kept.push_back(line);
        } else {
            FreeText(line);
        }
    }
    mLines.swap(kept);
    // Removing lines shifts the indexes stored in the records, so they are built anew, and the
    // current section is forgotten because its number may now mean another section.
    RebuildSections();
    mCurrentSection = -1;
}

void TIniFile::RebuildSections() {
    mSections.clear();
    for (int i = 0; i < GetNumLines(); ++i) {
        const char* line = mLines[static_cast<size_t>(i)];
        size_t length = std::strlen(line);
        // The same header test and name limit as in LoadAscii, so a rebuilt index matches a
        // freshly loaded one.
        if (!IsHeaderLine(line, length) || length - 2 > kMaxSectionName) continue;
        TIniSectionRecord record;
        std::memcpy(record.mName, line + 1, length - 2);
        record.mName[length - 2] = 0;
        record.mFirstLine = i + 1;
        mSections.push_back(record);
    }
}

TError TIniFile::Save() {
    // SetFilename sets both conditions, so a file built in memory can be saved without ever having
    // been loaded.
    if (!mLoaded || !mFilename) return kErrFail;
    TRealFile file;
    if (!file.Open(TString(mFilename), TFileObj::FlagOpen | TFileObj::FlagWriteable)) return kErrFail;
    if (GotVersion) ResetGivenVersions();
    TError result = SaveAscii(&file);
    file.Close();
    return result ? TError(kErrOk) : TError(kErrFail);
}

void TIniFile::SetFilename(const char* name) {
    FreeText(mFilename);
    mFilename = CopyText(name ? name : "");
    mLoaded = true;
}

// Leaves the pointers cleared, so a second call, such as the destructor's after a failed load,
// frees nothing twice.
void TIniFile::FreeMemory() {
    for (char* line : mLines) FreeText(line);
    mLines.clear();
    FreeText(mFilename);
    mFilename = nullptr;
    mSections.clear();
    mCurrentSection = -1;
}

void TIniFile::SetCurrentLine(const char* text) {
    // Next and SetPos do not check their range, so the position is checked here before it is used.
    if (!text || HasLineBreak(text) || mPos < 0 || mPos >= GetNumLines()) return;
    FreeText(mLines[static_cast<size_t>(mPos)]);
    mLines[static_cast<size_t>(mPos)] = CopyText(text);
}

void TIniFile::AppendLine(const char* text) {
    if (!text || HasLineBreak(text)) return;
    mLines.push_back(CopyText(text));
}
