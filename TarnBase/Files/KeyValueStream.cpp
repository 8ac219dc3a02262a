// The positional key-value lines of TIniFile: each reader takes the next line
// holding "=", whatever its key, so values are read back in the order they
// were written.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Maths/Vector.h"

namespace {

// One byte more than the reader's 4095, so that a line of the longest
// length is never taken for a cut one.
constexpr int kLineBuffer = TIniFile::LineBufferSize + 1;

void Report(TAsciiInFilter& in, const char* what) { ReportFileError(in.GetFileName(), in.GetLineNumber(), what); }

// Reads lines until one holds "="; false at the end of the input, when the
// filter is bad, or for a line too long to hold (reported).
bool NextKeyLine(TAsciiInFilter& in, char* line, char** value) {
    // Lines without "=", such as blank ones or what is left of a list's closing line, are passed
    // over here, so the readers need not skip them.
    for (;;) {
        if (in.AtEOF() || in.IsBad()) return false;
        int length = in.GetLine(line, kLineBuffer, '\n', nullptr);
        if (length > TIniFile::MaxLineLength) {
            Report(in, "line longer than 4094 characters");
            in.SetBad(); // later values would be read from the wrong lines
            return false;
        }
        if (char* equals = std::strchr(line, '=')) {
            *value = equals + 1;
            return true;
        }
    }
}

// The integer, float and vector readers hand over the whole line ended at
// its "=": the buffer must hold a line (4095 bytes).
void StoreLineKey(char* keyBuffer, const char* line, const char* value) {
    // A null keyBuffer means the caller doesn't want the key. value points just after "=", so for
    // "speed=3" it is line + 6 and the key length is 6 - 1 = 5.
    if (!keyBuffer) return;
    size_t keyLength = static_cast<size_t>(value - 1 - line);
    std::memcpy(keyBuffer, line, keyLength);
    keyBuffer[keyLength] = 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A string value reads back unchanged when it holds no line break.
size_t SafeValueLength(const char* text) { return std::strcspn(text, "\r\n"); }
// A key reads back (into a key buffer) unchanged without "=" or a line break.
size_t SafeKeyLength(const char* text) { return std::strcspn(text, "=\r\n"); }

// Tells whether GetNextIniStringVec would give the element back unchanged: that reader splits at
// braces and commas, trims blanks at both ends and makes no element of "{}", and a line break
// would end the line early.
bool IsSafeElement(const TString& element) {
    int length = element.GetLength();
    if (length == 0) return false;
    if (std::strpbrk(element, "{,}\r\n")) return false;
    return !IsBlank(element.GetCharacter(0)) && element.GetCharacter(0) != '\t' &&
           !IsBlank(element.GetCharacter(length - 1)) && element.GetCharacter(length - 1) != '\t';
}

// Writes the key, cut before anything its reader would not give back, and
// "="; the filter is marked Bad when something was cut.
// The result is the length of the line so far.
size_t WriteKey(const TString& key, TAsciiOutFilter& out) {
    // A key "a=b" is cut to "a", since the reader ends the key at the first "="; the result is
    // then 2, for "a" and its "=".
    size_t safe = SafeKeyLength(key);
    if (safe != static_cast<size_t>(key.GetLength())) out.SetBad();
    out << TString(key, static_cast<unsigned int>(safe));
    out << "=";
    return safe + 1;
}

// Writes value cut before a line break and to what is left of a line the
// reader can hold after the first used characters; Bad when cut.
void WriteSafeValue(const TString& value, TAsciiOutFilter& out, size_t used = 0) {
    size_t safe = SafeValueLength(value);
    // Key, "=" and value share one line of at most MaxLineLength characters: after a key of 5
    // characters used is 6, and 4094 - 6 = 4088 are left. The min keeps the unsigned subtraction
    // from wrapping when the key alone is longer, which leaves no room at all.
    size_t room = static_cast<size_t>(TIniFile::MaxLineLength) - std::min(used, size_t(TIniFile::MaxLineLength));
    if (safe > room) safe = room;
    if (safe != static_cast<size_t>(value.GetLength())) out.SetBad();
    out << TString(value, static_cast<unsigned int>(safe));
}

// Reads what WriteCountedVector writes: a key line with the count, then the elements in braces on
// the next line, as in "sizes=2" and "{ 4 7 }". Old contents are dropped first, and after a
// failure the elements read so far stay in values. With no key line left the list is empty and the
// result kErrOk, unless the filter is bad.
template <class T>
TError ReadCountedVector(TLibVector<T>& values, TAsciiInFilter& in, char* keyBuffer) {
    values.clear();
    char line[kLineBuffer];
    char* value = nullptr;
    if (!NextKeyLine(in, line, &value)) return in.IsBad() ? kErrFail : kErrOk;
    StoreLineKey(keyBuffer, line, value);
    uint32_t count = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    char open = 0;
    in.Read(&open, 1);
    if (open != '{') {
        Report(in, "expected '{' to open the list");
        return kErrFail;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // With blanks skipped first, a list cut off after its last element is seen as ended, so a
        // count larger than the list can't run the loop on past the input.
        in.EatWhite();
        if (in.AtEOF()) {
            Report(in, "list ends before its count of elements");
            return kErrFail;
        }
        T element{};
        in >> element;
        values.push_back(element);
    }
    in.EatWhite();
    char close = 0;
    in.Read(&close, 1);
    if (close != '}') {
        Report(in, "expected '}' to close the list");
        return kErrFail;
    }
    return in.IsBad() ? kErrFail : kErrOk;
}

// The count goes before the elements because the reader loops by it, not by the closing brace. An
// empty vector gives a count of 0 and "{ }", which reads back as empty.
template <class T>
void WriteCountedVector(const TString& key, const TLibVector<T>& values, TAsciiOutFilter& out) {
    WriteKey(key, out);
    out << static_cast<uint32_t>(values.size());
    out << "\n";
    out << "{ ";
    for (const T& element : values) {
        out << element;
        out << " ";
    }
    out << "}\n";
}
} // namespace

TError TIniFile::GetNextIniString(TString& value, TAsciiInFilter& in, char* keyBuffer) {
    char line[kLineBuffer];
    char* text = nullptr;
    if (!NextKeyLine(in, line, &text)) return kErrFail;
    StoreLineKey(keyBuffer, line, text);
    value = text;
    return in.IsBad() ? kErrFail : kErrOk;
}

// strncpy writes no terminator when the text has length or more characters, so value then needs
// one more byte that is already zero. GetNextIniBool calls it that way, offering 256 of its 257
// zeroed bytes. Shorter text is padded with zeros up to length.
TError TIniFile::GetNextIniString(char* value, int length, TAsciiInFilter& in, char* keyBuffer) {
    char line[kLineBuffer];
    char* text = nullptr;
    if (!NextKeyLine(in, line, &text)) return kErrFail;
    StoreLineKey(keyBuffer, line, text);
    if (length > 0) std::strncpy(value, text, static_cast<size_t>(length));
    return in.IsBad() ? kErrFail : kErrOk;
}

// atoi gives 0 for text without a number, so "abc" reads as 0 with kErrOk. Failure means only that
// no key line could be read, and leaves value alone.
TError TIniFile::GetNextIniInt(int* value, TAsciiInFilter& in, char* keyBuffer) {
    char line[kLineBuffer];
    char* text = nullptr;
    if (!NextKeyLine(in, line, &text)) return kErrFail;
    StoreLineKey(keyBuffer, line, text);
    *value = std::atoi(text);
    return kErrOk;
}

// Goes through the signed reader, so "-1" becomes 4294967295. A TError tests true on success here,
// and value changes only then.
TError TIniFile::GetNextIniInt(uint32_t* value, TAsciiInFilter& in, char* keyBuffer) {
    int read = 0;
    TError result = GetNextIniInt(&read, in, keyBuffer);
    if (result) *value = static_cast<uint32_t>(read);
    return result;
}

TError TIniFile::GetNextIniFloat(float* value, TAsciiInFilter& in, char* keyBuffer) {
    char line[kLineBuffer];
    char* text = nullptr;
    if (!NextKeyLine(in, line, &text)) return kErrFail;
    StoreLineKey(keyBuffer, line, text);
    *value = static_cast<float>(std::atof(text));
    return kErrOk;
}

// Compares the exact text, so "True" or " true" fails and leaves value alone, though its line has
// been used up.
TError TIniFile::GetNextIniBool(bool* value, TAsciiInFilter& in, char* keyBuffer) {
    char text[257] = {};
    TError result = GetNextIniString(text, 256, in, keyBuffer);
    if (!result) return result;
    if (std::strcmp(text, "true") == 0) {
        *value = true;
    } else if (std::strcmp(text, "false") == 0) {
        *value = false;
    } else {
        return kErrFail;
    }
    return result;
}

// previous is the last separator that closed an element, position the last one looked at. In "{a,
// b}" the comma at 2 gives "a", then the brace at 5 gives " b", trimmed to "b". Elements are added
// after those already in values. The value must begin with its opening brace, as character 0 is
// skipped without a test.
TError TIniFile::GetNextIniStringVec(TLibVector<TString>& values, TAsciiInFilter& in, char* keyBuffer) {
    TString text;
    GetNextIniString(text, in, keyBuffer);
    int length = text.GetLength();
    int previous = 0;
    int position = 0;
    for (;;) {
        int next = text.FindAny("{,}", position + 1);
        if (next < 0 || position >= length) break;
        // In "{}" the closing brace is at 1, less than 0 + 2, so an empty list gives no element.
        if (next >= previous + 2) {
            TString element = text.Middle(previous + 1, next - previous - 1);
            if (element.GetLength() > 1) element.Trim(" \t\n");
            values.push_back(element);
            previous = next;
        }
        position = next;
    }
    return in.IsBad() ? kErrFail : kErrOk;
}

// For "pos=1.5,2" atof stops at the comma for x and starts after it for y. A line without a comma
// fails before value is touched.
TError TIniFile::GetNextIniVector2(TVector2* value, TAsciiInFilter& in, char* keyBuffer) {
    char line[kLineBuffer];
    char* text = nullptr;
    if (!NextKeyLine(in, line, &text)) return kErrFail;
    StoreLineKey(keyBuffer, line, text);
    const char* comma = std::strchr(line, ',');
    if (!comma) return kErrFail;
    value->x = static_cast<float>(std::atof(text));
    value->y = static_cast<float>(std::atof(comma + 1));
    return kErrOk;
}

TError TIniFile::GetNextIniIntVec(TLibVector<int>& values, TAsciiInFilter& in, char* keyBuffer) {
    return ReadCountedVector(values, in, keyBuffer);
}

TError TIniFile::GetNextIniFloatVec(TLibVector<float>& values, TAsciiInFilter& in, char* keyBuffer) {
    return ReadCountedVector(values, in, keyBuffer);
}

// Any line with a bracket counts as the header, so entries skipped on the way to it must hold
// none. "[Map]" gives "Map"; without "[" the name starts at the line's beginning, without "]" it
// runs to the line's end.
TError TIniFile::GetNextSectionHeader(TString& name, TAsciiInFilter& in) {
    char line[kLineBuffer];
    bool found = false;
    while (!found && !in.AtEOF() && !in.IsBad()) {
        in.GetLine(line, kLineBuffer, '\n', nullptr);
        found = std::strpbrk(line, "[]") != nullptr;
    }
    if (in.AtEOF() || in.IsBad()) return kErrFail;
    const char* open = std::strchr(line, '[');
    const char* start = open ? open + 1 : line;
    size_t length = std::strcspn(start, "]");
    name = TString(start, static_cast<unsigned int>(length));
    return kErrOk;
}

// The check readers read exactly as their Get twins; the expected key only
// documents the call and is not compared.
TError TIniFile::CheckNextIniString(const TString& key, TString& value, TAsciiInFilter& in) {
    return GetNextIniString(value, in);
}
TError TIniFile::CheckNextIniInt(const TString& key, int& value, TAsciiInFilter& in) {
    return GetNextIniInt(&value, in);
}
TError TIniFile::CheckNextIniInt(const TString& key, uint32_t& value, TAsciiInFilter& in) {
    return GetNextIniInt(&value, in);
}
TError TIniFile::CheckNextIniFloat(const TString& key, float& value, TAsciiInFilter& in) {
    return GetNextIniFloat(&value, in);
}
TError TIniFile::CheckNextIniBool(const TString& key, bool& value, TAsciiInFilter& in) {
    return GetNextIniBool(&value, in);
}
TError TIniFile::CheckNextIniStringVec(const TString& key, TLibVector<TString>& values, TAsciiInFilter& in) {
    return GetNextIniStringVec(values, in);
}
TError TIniFile::CheckNextIniIntVec(const TString& key, TLibVector<int>& values, TAsciiInFilter& in) {
    return GetNextIniIntVec(values, in);
}
TError TIniFile::CheckNextIniFloatVec(const TString& key, TLibVector<float>& values, TAsciiInFilter& in) {
    return GetNextIniFloatVec(values, in);
}
TError TIniFile::CheckNextSectionHeader(const TString& name, TAsciiInFilter& in) {
    TString read;
    return GetNextSectionHeader(read, in);
}

void TIniFile::WriteNextIniString(const TString& key, const TString& value, TAsciiOutFilter& out) {
    size_t used = WriteKey(key, out);
    WriteSafeValue(value, out, used);
    out << "\n";
}

void TIniFile::WriteNextIniInt(const TString& key, int value, TAsciiOutFilter& out) {
    WriteKey(key, out);
    out << value;
    out << "\n";
}

void TIniFile::WriteNextIniFloat(const TString& key, float value, TAsciiOutFilter& out) {
    WriteKey(key, out);
    out << value;
    out << "\n";
}

void TIniFile::WriteNextIniBool(const TString& key, bool value, TAsciiOutFilter& out) {
    WriteKey(key, out);
    out << (value ? "true" : "false");
    out << "\n";
}

void TIniFile::WriteNextIniStringVec(const TString& key, const TLibVector<TString>& values, TAsciiOutFilter& out) {
    WriteKey(key, out);
    out << "{";
    bool first = true;
    // first is cleared only once an element is written, so leaving out the leading one makes no
    // stray comma: "", "a" and "b" give "{a, b}" and a filter marked Bad.
    for (const TString& element : values) {
        if (!IsSafeElement(element)) {
            out.SetBad();
            continue;
        }
        if (!first) out << ", ";
        out << element;
        first = false;
    }
    out << "}";
    out << "\n";
}

void TIniFile::WriteNextIniIntVec(const TString& key, const TLibVector<int>& values, TAsciiOutFilter& out) {
    WriteCountedVector(key, values, out);
}

void TIniFile::WriteNextIniFloatVec(const TString& key, const TLibVector<float>& values, TAsciiOutFilter& out) {
    WriteCountedVector(key, values, out);
}

// The result is the state of the filter, so one marked Bad by an earlier writer fails here too.
TError TIniFile::WriteNextSectionHeader(const TString& name, TAsciiOutFilter& out) {
    out << "\n[";
    WriteSafeValue(name, out);
    out << "]\n";
    return out.IsBad() ? kErrFail : kErrOk;
}

// --- Standard file streams ---
namespace {
bool NextKeyLine(std::ifstream& in, char* line, char** value) {
    for (;;) {
        if (!in.good()) return false;
        // getline keeps at most LineBufferSize - 1 characters and sets fail without eof on a
        // longer line. A last line without a line break sets only eof, so it is still searched for
        // "=" before the eof test below ends the loop.
        in.getline(line, TIniFile::LineBufferSize);
        if (in.fail() && !in.eof()) return false; // a line too long for the buffer
        if (char* equals = std::strchr(line, '=')) {
            *value = equals + 1;
            return true;
        }
        if (in.eof()) return false;
    }
}
} // namespace

// A last line without a line break sets eof, so value is filled and the result is still kErrFail;
// the integer and float readers below give kErrOk there.
TError TIniFile::GetNextIniString(TString& value, std::ifstream& in, char* keyBuffer) {
    char line[kLineBuffer];
    char* text = nullptr;
    if (!NextKeyLine(in, line, &text)) return kErrFail;
    StoreLineKey(keyBuffer, line, text);
    value = text;
    return in.good() ? kErrOk : kErrFail;
}

TError TIniFile::GetNextIniString(char* value, int length, std::ifstream& in, char* keyBuffer) {
    char line[kLineBuffer];
    char* text = nullptr;
    if (!NextKeyLine(in, line, &text)) return kErrFail;
    StoreLineKey(keyBuffer, line, text);
    if (length > 0) std::strncpy(value, text, static_cast<size_t>(length));
    return in.good() ? kErrOk : kErrFail;
}

TError TIniFile::GetNextIniInt(int* value, std::ifstream& in, char* keyBuffer) {
    char line[kLineBuffer];
    char* text = nullptr;
    if (!NextKeyLine(in, line, &text)) return kErrFail;
    StoreLineKey(keyBuffer, line, text);
    *value = std::atoi(text);
    return kErrOk;
}

TError TIniFile::GetNextIniInt(uint32_t* value, std::ifstream& in, char* keyBuffer) {
    int read = 0;
    TError result = GetNextIniInt(&read, in, keyBuffer);
    if (result) *value = static_cast<uint32_t>(read);
    return result;
}

TError TIniFile::GetNextIniFloat(float* value, std::ifstream& in, char* keyBuffer) {
    char line[kLineBuffer];
    char* text = nullptr;
    if (!NextKeyLine(in, line, &text)) return kErrFail;
    StoreLineKey(keyBuffer, line, text);
    *value = static_cast<float>(std::atof(text));
    return kErrOk;
}

// Writes both texts as they stand: the caller keeps "=" out of the key and line breaks out of
// both, so that the readers above find one entry.
void TIniFile::WriteNextIniString(const TString& key, const TString& value, std::ofstream& out) {
    out << key.GetData() << "=" << value.GetData() << "\n";
}

void TIniFile::WriteNextIniInt(const TString& key, int value, std::ofstream& out) {
    out << key.GetData() << "=" << value << "\n";
}

// The stream's own precision applies, 6 digits unless set otherwise: 0.1234567 is written as
// 0.123457.
void TIniFile::WriteNextIniFloat(const TString& key, float value, std::ofstream& out) {
    out << key.GetData() << "=" << value << "\n";
}
