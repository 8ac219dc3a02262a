/*
 * Turns an object's values into named texts and back, as a one-line string or as a file of
 * "name=value" lines. RegisterParameters is the one routine that goes through the values; the mode
 * bits tell whether a pass sets up the entries, fills them from the object or sets the object from
 * them. Entries are matched to calls by position through mIndex, so each pass has to make its
 * calls in the same order. Saving runs a write walk and then formats the entries; loading puts
 * texts into the entries and then runs a read walk.
 */
#include "TarnBase/General/Runtime/Parameters.h"

#include <cstdio>
#include <cstring>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/NameHash.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TParameters)
IMPLEMENT_CLASS_DERIVATION(TParameters, "TarnBase/General/Runtime/Parameters.h")

namespace {

constexpr uint32_t kReadFlags = TFileObj::FlagOpen | TFileObj::FlagReadable | TFileObj::FlagSequential;
constexpr uint32_t kWriteFlags = TFileObj::FlagOpen | TFileObj::FlagWriteable | TFileObj::FlagSequential;

struct TEscape {
    char mCharacter;
    const char* mCode;
};
// The percent sign is in the table so that a value already holding a code survives: "%2C" is
// written as "%252C" and comes back as "%2C". The other characters separate items in the string
// form or in a list.
const TEscape kEscapes[] = {{'%', "%25"}, {',', "%2C"}, {'=', "%3D"}, {':', "%3A"}, {';', "%3B"}, {'}', "%7D"}};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A whole line of any length (the line break not stored, one trailing
// carriage return dropped); false at the end of the input.
bool ReadWholeLine(TAsciiInFilter& in, TLibVector<char>& line) {
    line.clear();
    if (in.AtEOF()) return false;
    char c;
    // Tells an empty line from the end of the input: a lone line break returns true with an empty
    // text, while reading nothing returns false.
    bool any = false;
    while (in.Read(&c, 1) == 1) {
        any = true;
        if (c == '\n') break;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The terminator lets callers use line.data() as a C string, and it makes the size one more
    // than the text length. After the early return above the vector holds no terminator.
    line.push_back(0);
    return any;
}

// Case-insensitive search of pattern in text from position start.
const char* FindNoCase(const char* text, size_t length, size_t start, const char* pattern) {
    size_t n = std::strlen(pattern);
    // Written as i + n <= length because length - n would wrap around for a pattern longer than
    // the text.
    for (size_t i = start; i + n <= length; ++i)
        if (_strnicmp(text + i, pattern, n) == 0) return text + i;
    return nullptr;
}

// Opens a parameter file by name: through the resource manager's storage
// when a bank holds it, else on disk.
class TNamedFile {
public:
    TNamedFile(const char* name, uint32_t flags) {
        TString path(name);
        TResourceManager_I& manager = GetResourceManager();
        // The lookup uses the file name alone, so the directory in name matters only when the file
        // is opened from disk by the path as given.
        uint32_t id = StrToID(path.ExtractFileName());
        TString location;
        TResourceStorage_I* storage = nullptr;
        manager.GetResourceFile(location, id, &storage);
        if (storage && !location.IsEmpty()) {
            // Remembered so that the destructor hands the file back to the storage that opened it
            // and does not close mReal.
            mStorage = storage;
            mFile = storage->OpenFile(location, flags);
            return;
        }
        TString fullPath;
        manager.GetResourceFullPath(fullPath, id);
        // A full path known to the manager takes the place of the one passed in; otherwise the
        // name is tried as it stands.
        if (!fullPath.IsEmpty()) path = fullPath;
        if (mReal.Open(path, flags)) mFile = &mReal;
    }
    ~TNamedFile() {
        if (!mFile) return;
        if (mStorage)
            mStorage->CloseFile(mFile);
        else
            mReal.Close();
    }
    // A copy would close the same file a second time, and its mFile could point into the other
    // object's mReal.
    TNamedFile(const TNamedFile&) = delete;
    TNamedFile& operator=(const TNamedFile&) = delete;

    // Null when nothing could be opened. The pointer is good only while this object lives.
    TFileObj* Get() const { return mFile; }

private:
    TRealFile mReal;
    TResourceStorage_I* mStorage = nullptr;
    TFileObj* mFile = nullptr;
};

// Reads the class line of a parameter file: the value after its "=".
bool ReadClassLine(TAsciiInFilter& in, TString& className) {
    TLibVector<char> line;
    if (!ReadWholeLine(in, line)) return false;
    // Only the value is used and the key is not compared, so a first line of any key with "="
    // supplies the class name.
    char* value = TParameters::ParseParameterLine(line.data());
    if (!value) return false;
    className = value;
    return true;
}
} // namespace

// --- Entries and walks ---

TParameters::TParameter::TParameter(const char* name, const TString& value)
    : mName(name), mID(ParameterID(name)), mValue(value) {}

// A null and an empty name share the id 0, without a call to StrToID.
uint32_t TParameters::ParameterID(const char* name) { return (name && *name) ? StrToID(name) : 0; }

// The unregistered bit stays set while RegisterParameters runs, which marks that pass as the one
// that sets up the entries. Clearing it afterwards makes later calls return at once.
void TParameters::EnsureParametersRegistered() {
    if (!(mMode & ModeUnregistered)) return;
    RegisterParameters();
    mMode = 0;
}

TLibVector<TParameters::TParameter>& TParameters::GetParameters() {
    EnsureParametersRegistered();
    return mParameters;
}

TParameters::TParameter* TParameters::NextWalkEntry() {
    // A RegisterParameters that makes more calls than at registration reads
    // and writes nothing past the entries.
    if (mIndex < 0 || mIndex >= static_cast<int>(mParameters.size())) return nullptr;
    // Hands out the entry and moves on, so the nth call of a walk gets the nth entry.
    return &mParameters[static_cast<size_t>(mIndex++)];
}

// The entries must exist before the walk, and mIndex must be back at 0 or the first call would get
// the wrong entry. ParametersUpdated comes last, when the whole object has been set and the
// reading bit is off.
void TParameters::ReadParameters() {
    EnsureParametersRegistered();
    mMode |= ModeReading;
    mIndex = 0;
    RegisterParameters();
    mMode &= static_cast<uint8_t>(~ModeReading);
    ParametersUpdated();
}

// The counterpart of ReadParameters: the entries receive the object's present values. The object
// itself is not told, as nothing in it was changed through the entries.
void TParameters::WriteParameters() {
    EnsureParametersRegistered();
    mMode |= ModeWriting;
    mIndex = 0;
    RegisterParameters();
    mMode &= static_cast<uint8_t>(~ModeWriting);
}

void TParameters::OutputParameters() {
    // Refreshes the entries first; without this the listing would show the texts of the last walk
    // or load.
    WriteParameters();
    TString text;
    text.SPrintf("%s::OutputParameters() [%08zx]\n", GetClassNameA(), reinterpret_cast<uintptr_t>(this));
    OutputDebugStringA(text);
    for (const TParameter& entry : mParameters) {
        text.SPrintf("%s=%s\n", entry.mName, entry.mValue.GetData());
        OutputDebugStringA(text);
    }
}

TParameters::TParameter* TParameters::GetParameter(const char* name) { return GetParameter(ParameterID(name)); }

TParameters::TParameter* TParameters::GetParameter(uint32_t id) {
    // Compares ids, not names, and the first entry with the id wins.
    for (TParameter& entry : mParameters)
        if (entry.mID == id) return &entry;
    return nullptr;
}

// --- String form ---

namespace {
// The list form "<count>{ ... }": its braces and item separators are its own
// and are written as they are; only what would break the string form is
// escaped inside it.
bool IsListForm(const char* value) {
    const char* p = value;
    while (*p >= '0' && *p <= '9') ++p;
    size_t length = std::strlen(value);
    // Needs at least one digit, then the brace, and a closing brace as the last character:
    // "2{1;2}" is a list, "{1}" and "12" are not.
    return p != value && *p == '{' && length > 0 && value[length - 1] == '}';
}
} // namespace

TString TParameters::EscapeValue(const char* value) {
    TString text;
    bool list = value && IsListForm(value);
    for (const char* p = value; p && *p; ++p) {
        const char* code = nullptr;
        // In a list only these two stay plain; the other characters of the table are still coded,
        // so "2{a;b,c}" becomes "2{a;b%2Cc}". A null value gives an empty text.
        if (list && (*p == '}' || *p == ';')) {
            text.Append(*p);
            continue;
        }
        for (const TEscape& escape : kEscapes)
            if (*p == escape.mCharacter) code = escape.mCode;
        if (code)
            text.Append(code);
        else
            text.Append(*p);
    }
    return text;
}

TString TParameters::UnescapeValue(const char* begin, const char* end) {
    TString text;
    for (const char* p = begin; p < end; ++p) {
        const char* decoded = nullptr;
        // The length test keeps the comparison inside the range, since the text usually runs on
        // past end. A percent sign that starts no known code is copied as it is.
        if (*p == '%' && end - p >= 3)
            for (const TEscape& escape : kEscapes)
                if (_strnicmp(p, escape.mCode, 3) == 0) decoded = &escape.mCharacter;
        if (decoded) {
            text.Append(*decoded);
            // Together with the loop's own step this passes the three characters of the code.
            // Decoded text is not looked at again, so "%252C" gives "%2C" and not a comma.
            p += 2;
        } else {
            text.Append(*p);
        }
    }
    return text;
}

// Appends to out without clearing it. The result has the shape "Class:name=value,name=value", with
// the values taken fresh from the object by the write walk.
void TParameters::SaveString(TString& out) {
    out.Append(GetClassNameA());
    out.Append(":");
    WriteParameters();
    bool first = true;
    for (const TParameter& entry : mParameters) {
        if (!first) out.Append(",");
        first = false;
        // An entry named ":" is written as a bare value, as in "Class:5,size=2". GetParam looks
        // for it directly after the class's colon, so it is found again only as the first item.
        if (std::strcmp(entry.mName, ":") != 0) {
            out.Append(entry.mName);
            out.Append("=");
        }
        out.Append(EscapeValue(entry.mValue).GetData());
    }
}

void TParameters::LoadStringA(const TString& text) {
    EnsureParametersRegistered();
    // An entry the text does not mention keeps the text it already held, and the read walk then
    // applies that along with the rest.
    for (TParameter& entry : mParameters) GetParam(entry.mName, text, entry.mValue);
    ReadParameters();
}

// Finds one item in the string form and leaves out untouched when it returns false. Escaping on
// the way out is what lets this search take each comma, colon and equals sign as a separator.
bool TParameters::GetParam(const char* name, const TString& text, TString& out) {
    if (!name) return false;
    const char* begin = text.GetData();
    size_t length = static_cast<size_t>(text.GetLength());
    const char* end = begin + length;
    if (std::strcmp(name, ":") == 0) {
        const char* colon = std::strchr(begin, ':');
        if (!colon) return false;
        const char* comma = std::strchr(colon + 1, ',');
        const char* equals = std::strchr(colon + 1, '=');
        // An equals sign before the first comma means the first item has a name of its own, so
        // there is no bare value: "Class:size=2" fails here, "Class:5,size=2" gives "5".
        if (equals && (!comma || equals < comma)) return false;
        out = UnescapeValue(colon + 1, comma ? comma : end);
        return true;
    }
    size_t nameLength = std::strlen(name);
    for (size_t start = 0; start <= length;) {
        const char* found = FindNoCase(begin, length, start, name);
        if (!found) return false;
        // A hit counts only as a whole name. In "C:MaxSize=3,Size=5" the name "Size" is first met
        // after an "x", is passed over, and is then found after the comma. A hit at the very start
        // is treated as if a colon stood before it, so a text without a class name works too.
        char before = found > begin ? found[-1] : ':';
        char after = found[nameLength];
        if ((before == ':' || before == ',') && (after == '=' || after == ',' || after == '\n' || after == 0)) {
            const char* equals = std::strchr(found, '=');
            const char* comma = std::strchr(found, ',');
            // The equals sign belongs to this item only when it comes before the next comma. In
            // "C:fast,size=3" it belongs to size, so fast is read as "true".
            if (equals && (!comma || equals < comma))
                out = UnescapeValue(equals + 1, comma ? comma : end);
            else
                out = "true";
            return true;
        }
        start = static_cast<size_t>(found - begin) + 1;
    }
    return false;
}

void TParameters::StripBadChars(TString& text) {
    TString kept;
    for (const char* p = text.GetData(); *p; ++p) {
        char c = *p;
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        // The loop ends at the terminator, so strchr is never asked for a zero character, which it
        // would find in any string.
        if (letter || std::strchr(",.:=_{|}", c)) kept.Append(c);
    }
    text = kept;
}

TParameters* TParameters::CreateFromString(const TString& text) {
    TString stripped(text);
    StripBadChars(stripped);
    int colon = stripped.FindAny(":");
    TString className = colon < 0 ? stripped : stripped.Left(colon);
    auto* object = static_cast<TParameters*>(TClassIDFactory::CreateClassAs(className, CLASS_ID));
    if (!object) return nullptr;
    // Loads from the text as given; the stripped copy serves only to get the class name. Stripping
    // removes minus and percent signs, so a value of "-5" or a coded comma would be damaged.
    object->LoadStringA(text);
    return object;
}

int TParameters::DecodeStringToEnum(const char* name, const uint32_t* ids, int count) {
    uint32_t id = StrToID(name);
    for (int i = 0; i < count; ++i)
        if (ids[i] == id) return i;
    // An unknown name returns count, one past the last valid index, so callers have to test for
    // it.
    return count;
}

// --- File form ---

char* TParameters::ParseParameterLine(char* line) {
    // Cuts the line up in place: afterwards line holds the key alone and the result points to the
    // value in the same buffer. "size = 12 // big" leaves "size" in line and returns "12". Null,
    // with the line unchanged, when there is no equals sign.
    char* equals = line ? std::strchr(line, '=') : nullptr;
    if (!equals) return nullptr;
    char* keyEnd = equals;
    while (keyEnd > line && IsBlank(keyEnd[-1])) --keyEnd;
    char* value = equals + 1;
    *keyEnd = 0;
    while (IsBlank(*value)) ++value;
    // Done before the trailing blanks are trimmed, so the blanks in front of the comment go as
    // well.
    if (char* comment = std::strstr(value, "//")) *comment = 0;
    char* valueEnd = value + std::strlen(value);
    while (valueEnd > value && IsBlank(valueEnd[-1])) --valueEnd;
    *valueEnd = 0;
    return value;
}

TError TParameters::SaveAscii(TFileObj* file) {
    TAsciiOutFilter out;
    if (!file || !out.Open(file)) return kErrFail;
    out << "ClassName=" << GetClassNameA() << "\r\n";
    WriteParameters();
    // Values go out without escaping, since in this form the line break ends a value and not a
    // comma.
    for (const TParameter& entry : mParameters) out << entry.mName << "=" << entry.mValue << "\r\n";
    // The state is taken while the layer is still open, then the layer is closed on success and
    // failure alike.
    bool bad = out.IsBad() != 0;
    out.CloseLayer();
    return bad ? kErrFail : kErrOk;
}

TError TParameters::LoadAscii(TFileObj* file) {
    TAsciiInFilter in;
    if (!file || !in.Open(file)) return kErrFail;
    TString className;
    // The class name must match exactly, case included. A mismatch returns before any entry is
    // touched.
    if (!ReadClassLine(in, className) || std::strcmp(className, GetClassNameA()) != 0) {
        in.CloseLayer();
        return kErrFail;
    }
    EnsureParametersRegistered();
    TLibVector<char> line;
    while (ReadWholeLine(in, line)) {
        char* value = ParseParameterLine(line.data());
        if (!value) continue;
        // ParseParameterLine has cut the line, so line.data() is now just the key. Unknown names
        // are skipped, and when a name is repeated the last line wins.
        if (TParameter* entry = GetParameter(line.data())) entry->mValue = value;
    }
    in.CloseLayer();
    ReadParameters();
    return kErrOk;
}

TError TParameters::SaveAscii(const char* fileName) {
    TNamedFile file(fileName, kWriteFlags);
    // The result is worked out before file goes out of scope, and its destructor then closes the
    // file.
    return file.Get() ? SaveAscii(file.Get()) : TError(kErrFail);
}

TError TParameters::LoadAscii(const char* fileName) {
    TNamedFile file(fileName, kReadFlags);
    return file.Get() ? LoadAscii(file.Get()) : TError(kErrFail);
}

TParameters* TParameters::CreateFromFile(TFileObj* file) {
    if (!file) return nullptr;
    // The object is loaded from where the file stands now, which need not be the start, so this is
    // the place to return to.
    int position = file->GetPos();
    TAsciiInFilter in;
    if (!in.Open(file)) return nullptr;
    TString className;
    bool found = ReadClassLine(in, className);
    in.CloseLayer();
    if (!found) return nullptr;
    auto* object = static_cast<TParameters*>(TClassIDFactory::CreateClassAs(className, CLASS_ID));
    // The class line was read just to learn what to create. LoadAscii reads and checks it again,
    // so the file has to go back first.
    file->Seek(position, TFileObj::SeekStart);
    if (object) object->LoadAscii(file);
    return object;
}

TParameters* TParameters::CreateFromFile(const char* fileName) {
    TNamedFile file(fileName, kReadFlags);
    return file.Get() ? CreateFromFile(file.Get()) : nullptr;
}

// --- Value kinds ---

void TParameters::Write(TString& text, bool value) { text = value ? "true" : "false"; }
void TParameters::Read(const TString& text, bool& value) { value = _stricmp(text, "true") == 0; }

void TParameters::Write(TString& text, int value) { text.SPrintf("%d", value); }
void TParameters::Read(const TString& text, int& value) { value = std::atoi(text); }

void TParameters::Write(TString& text, unsigned int value) { text.SPrintf("%u", value); }
void TParameters::Read(const TString& text, unsigned int& value) {
    value = static_cast<unsigned int>(std::strtoul(text, nullptr, 10));
}

void TParameters::Write(TString& text, long value) { text.SPrintf("%ld", value); }
void TParameters::Read(const TString& text, long& value) {
    long read;
    // Without a number in the text value stays as it was, unlike the int reader, which then gives
    // 0.
    if (std::sscanf(text, "%ld", &read) == 1) value = read;
}

// Written as eight hexadecimal digits, so 255 becomes "000000ff", while unsigned int is decimal.
// Changing a member between the two types changes how its saved text is read.
void TParameters::Write(TString& text, unsigned long value) { text.SPrintf("%08lx", value); }
void TParameters::Read(const TString& text, unsigned long& value) {
    unsigned long read;
    if (std::sscanf(text, "%08lx", &read) == 1) value = read;
}

void TParameters::Write(TString& text, float value) { text.SPrintf("%f", static_cast<double>(value)); }
void TParameters::Read(const TString& text, float& value) { value = static_cast<float>(std::atof(text)); }

void TParameters::Write(TString& text, const TString& value) { text = value; }
void TParameters::Read(const TString& text, TString& value) { value = text; }

void TParameters::Write(TString& text, const float* values, int count) {
    text = "(";
    for (int i = 0; i < count; ++i) {
        if (i) text.Append("|");
        text.Append(values[i], 5);
    }
    text.Append(")");
}

// Values without a number in the text are left alone: "(1|2)" read with a count of 3 sets two and
// keeps the third. Without both parentheses nothing is changed.
void TParameters::Read(const TString& text, float* values, int count) {
    int open = text.FindAny("(");
    int close = text.FindAny(")");
    if (open < 0 || close < 0) return;
    const char* begin = text.GetData();
    int start = open + 1;
    for (int i = 0; i < count; ++i) {
        // The number at start, read no further than the ")".
        TString number(begin + start, static_cast<unsigned int>(close + 1 - start > 0 ? close + 1 - start : 0));
        // The piece may still hold later numbers, as in "1|2)", but atof stops at the bar.
        values[i] = static_cast<float>(std::atof(number));
        int bar = text.FindAny("|", start);
        if (bar < 0) return;
        start = bar + 1;
    }
}

void TParameters::Write(TString& text, const TPackColour& value) {
    text.SPrintf("(%d|%d|%d|%d)", value.GetRed(), value.GetGreen(), value.GetBlue(), value.GetAlpha());
}

void TParameters::Read(const TString& text, TPackColour& value) {
    int open = text.FindAny("(");
    int close = text.FindAny(")");
    if (open < 0 || close < 0) return;
    // Channels the text does not give are 255, so "(10|20)" gives 10, 20, 255, 255 and "()" gives
    // 255 in all four.
    int channels[4] = {255, 255, 255, 255};
    const char* begin = text.GetData();
    int start = open + 1;
    for (int i = 0; i < 4 && start < close; ++i) {
        TString number(begin + start, static_cast<unsigned int>(close - start + 1));
        // Keeps the low eight bits, so 300 becomes 44 and -1 becomes 255.
        channels[i] = std::atoi(number) & 0xFF;
        int bar = text.FindAny("|", start);
        if (bar < 0) break;
        start = bar + 1;
    }
    value = TPackColour(channels[0], channels[1], channels[2], channels[3]);
}

void TParameters::Write(TString& text, TParameters& value) {
    // SaveString appends, so the text is emptied first. The outer object escapes the result like
    // any other value: "B:x=1" goes in as "B%3Ax%3D1", and each further level adds a layer of
    // codes that loading takes off again.
    text = "";
    value.SaveString(text);
}

int TParameters::ListCount(const TString& text) {
    // Every item takes at least one character of the text, so a larger count
    // can only come from a broken text.
    int count = std::atoi(text);
    if (count < 0) return 0;
    // With the text "9{1}" the count is cut to 4, its length, which keeps the resize in the vector
    // reader small.
    return count > text.GetLength() ? text.GetLength() : count;
}

void TParameters::Write(TString& text, const TLibVector<int>& values) {
    WriteListItems(text, values, [](TString& out, int value) { out.Append(value); });
}

void TParameters::Read(const TString& text, TLibVector<int>& values) {
    // The slots must be there before the callback stores into them by index.
    values.resize(static_cast<size_t>(ListCount(text)));
    ReadListItems(text, [&](int i, const TString& item) { values[static_cast<size_t>(i)] = std::atoi(item); });
}

void TParameters::Write(TString& text, const TLibList<float>& values) {
    WriteListItems(text, values, [](TString& out, float value) {
        TString number;
        number.SPrintf("%f", static_cast<double>(value));
        out.Append(number.GetData());
    });
}

void TParameters::Read(const TString& text, TLibList<float>& values) {
    // Items are appended here, so the old ones have to go first.
    values.clear();
    ReadListItems(text, [&](int, const TString& item) { values.push_back(static_cast<float>(std::atof(item))); });
}
