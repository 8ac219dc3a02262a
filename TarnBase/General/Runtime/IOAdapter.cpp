/*
 * Moves values between memory and a file through one set of calls that serve both reading and
 * writing, in binary or in named text, so a class describes its layout once. The constructor fixes
 * the direction and the kind of file, and each call branches on them. Composite values are broken
 * down into the basic ones, which makes the order of calls the file format: a reader has to repeat
 * the writer's calls exactly. Failures are not thrown but mark the file Bad, and a basic value
 * that cannot be read keeps what it held. Counts and lengths from a file are checked against the
 * data left before memory is spent on them.
 */
#include "TarnBase/General/Runtime/IOAdapter.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/Runtime/RootObject.h"
#include "TarnBase/General/Strings/StringDatabase.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Matrix3.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"

// Binary values go to the file in memory order, which must be little-endian.
static_assert(std::endian::native == std::endian::little, "binary streams are little-endian");

// Shared by all adapters; while it is null, strings read from binary files are stored directly.
TStringDatabase* TIOAdapter::StringDatabase = nullptr;

namespace {

// Vectors whose count comes from the stream grow by at most this many items
// ahead of the data actually read.
constexpr size_t kGrowStep = 4096;
// Binary strings are read in pieces of this size.
constexpr int kStringChunk = 65536;

// Lets callers pass a null name, which would otherwise reach the formatting and text routines.
const char* Safe(const char* name) { return name ? name : ""; }

// The name of one component of a composite value: text only; binary books
// composites under the empty name.
TString PartName(bool binary, const char* format, const char* name, int a = 0, int b = 0) {
    // Unused arguments are harmless, so one format may take one index and another two. The
    // returned temporary lives until the end of the caller's full expression, long enough for the
    // streaming call that receives its characters.
    TString text;
    if (!binary) text.SPrintf(format, Safe(name), a, b);
    return text;
}

TString Suffixed(bool binary, const char* name, const char* suffix) {
    TString text;
    if (!binary) text.SPrintf("%s%s", Safe(name), suffix);
    return text;
}
} // namespace

// A binary file can go either way, so the caller states the direction; the text filters below
// imply it by their type.
TIOAdapter::TIOAdapter(TFileObj* file, bool writing)
    : mWriting(writing), mBinaryFile(file), mTextInput(nullptr), mTextOutput(nullptr), mMark(-1) {}

TIOAdapter::TIOAdapter(TAsciiInFilter* in)
    : mWriting(false), mBinaryFile(nullptr), mTextInput(in), mTextOutput(nullptr), mMark(-1) {}

TIOAdapter::TIOAdapter(TAsciiOutFilter* out)
    : mWriting(true), mBinaryFile(nullptr), mTextInput(nullptr), mTextOutput(out), mMark(-1) {}

// --- Queries and file control ---

TFileObj* TIOAdapter::GetFile() const {
    // At most one of the three pointers is set, so the order of these tests does not matter. Null
    // comes back when the adapter was built on a null file.
    if (mTextInput) return mTextInput;
    if (mTextOutput) return mTextOutput;
    return mBinaryFile;
}

bool TIOAdapter::IsBad() const {
    if (mBinaryFile) return mBinaryFile->IsBad() != 0;
    if (mTextOutput) return mTextOutput->IsBad() != 0;
    if (mTextInput) return mTextInput->IsBad() != 0;
    // An adapter without a file counts as Bad, so a loop that tests for it stops.
    return true;
}

void TIOAdapter::SetBad() {
    if (mBinaryFile)
        mBinaryFile->SetBad();
    else if (mTextOutput)
        mTextOutput->SetBad();
    else if (mTextInput)
        mTextInput->SetBad();
}

bool TIOAdapter::AtEOF() const {
    TFileObj* file = GetFile();
    return file ? file->AtEOF() != 0 : true;
}

bool TIOAdapter::AtEOF(int count) const {
    TFileObj* file = GetFile();
    // True when count more bytes would reach or pass the end: at position 90 of 100, a count of 10
    // gives true and 9 gives false. The 64-bit sum cannot overflow.
    return file ? int64_t(file->GetPos()) + count >= file->Length() : true;
}

void TIOAdapter::SetMark() {
    if (TFileObj* file = GetFile()) mMark = file->GetPos();
}

void TIOAdapter::SeekToMark() { SeekToMark(mMark); }

void TIOAdapter::SeekToMark(int position) {
    TFileObj* file = GetFile();
    // -1 is the mark before SetMark has run, and seeking to it leaves the position alone.
    if (file && position != -1) file->Seek(position, TFileObj::SeekStart);
}

const TString& TIOAdapter::GetFileName() const {
    // The result is a reference, so the empty name has to outlive the call.
    static const TString empty;
    TFileObj* file = GetFile();
    return file ? file->GetFileName() : empty;
}

int TIOAdapter::GetLineNumber() const { return mTextInput ? mTextInput->GetLineNumber() : 0; }

void TIOAdapter::Close() {
    if (mBinaryFile) mBinaryFile->Close();
    if (mTextInput) mTextInput->Close();
    if (mTextOutput) mTextOutput->Close();
}

// --- Text reads ---

// A text value that cannot be found (the file ends before it, or a line is
// too long for the reader) makes the stream Bad, as a short binary read does,
// so a cut or damaged text file fails its load instead of leaving values
// unset. A value that is there but does not parse leaves its variable as it
// was, as before.
bool TIOAdapter::TextRead(const TError& result) { return TextRead(static_cast<bool>(result)); }

bool TIOAdapter::TextRead(bool ok) {
    // Being at the end is what tells a missing value from an unparsable one. A value that fails to
    // parse therefore also marks the file Bad if the reader has reached the end by then.
    if (!ok && mTextInput && mTextInput->AtEOF()) SetBad();
    return ok;
}

// --- Binary transfer and plausibility ---

bool TIOAdapter::ReadBytes(void* data, int count) {
    if (count <= 0) return true;
    // A short read may have filled part of the buffer already. The basic values therefore read
    // into a local variable and assign it only on success.
    if (mBinaryFile->Read(data, count) == count) return true;
    mBinaryFile->SetBad();
    return false;
}

void TIOAdapter::RawWrite(const void* data, int count) {
    // Books nothing with the tracker, so a value written in several parts can be booked once with
    // its total size.
    if (count > 0 && !mBinaryFile->Write(data, count)) mBinaryFile->SetBad();
}

void TIOAdapter::Track(const char* name, int bytes) {
    // Only binary writes are booked, and only while a global tracker is set.
    if (TRootTrack* track = TRootTrack::GetGlobalTracking()) track->Track(Safe(name), bytes);
}

void TIOAdapter::WriteBytes(const void* data, int count, const char* name) {
    RawWrite(data, count);
    Track(name, count);
}

int64_t TIOAdapter::KnownRemaining() const {
    TFileObj* file = GetFile();
    // -1 stands for unknown here, and CountFits then lets any count through that is not negative.
    if (!file) return -1;
    TFileObj* inner = file->GetInnerFile();
    // A file with no inner file knows its own length, so what is left is exact.
    if (!inner) return int64_t(file->Length()) - file->GetPos();
    // A text filter may hold one character read ahead of its file.
    if (mTextInput && !inner->GetInnerFile()) return int64_t(inner->Length()) - inner->GetPos() + 1;
    return -1;
}

bool TIOAdapter::CountFits(int64_t count, int itemBytes) {
    int64_t remaining = KnownRemaining();
    // The 64-bit product keeps a huge count from wrapping round to a small size. With 3999 bytes
    // left, 1000 items of 4 bytes are refused and 999 are accepted.
    if (count >= 0 && (remaining < 0 || count * itemBytes <= remaining)) return true;
    SetBad();
    return false;
}

// --- Basic values ---

void TIOAdapter::StreamInt(int32_t& value, const char* name) {
    if (mBinaryFile) {
        if (mWriting) {
            WriteBytes(&value, 4, name);
        } else {
            int32_t read;
            if (ReadBytes(&read, 4)) value = read;
        }
    } else if (mWriting) {
        if (mTextOutput) TIniFile::WriteNextIniInt(Safe(name), value, *mTextOutput);
    } else if (mTextInput) {
        TextRead(TIniFile::CheckNextIniInt(Safe(name), value, *mTextInput));
    }
}

void TIOAdapter::StreamUnsignedInt(uint32_t& value, const char* name) {
    // The bits pass through unchanged, so 4294967295 stands in a text file as -1 and reads back as
    // 4294967295.
    int32_t bits = static_cast<int32_t>(value);
    StreamInt(bits, name);
    value = static_cast<uint32_t>(bits);
}

void TIOAdapter::StreamLong(uint32_t& value, const char* name) { StreamUnsignedInt(value, name); }

void TIOAdapter::StreamShort(uint16_t& value, const char* name) {
    if (mBinaryFile) {
        if (mWriting) {
            WriteBytes(&value, 2, name);
        } else {
            uint16_t read;
            if (ReadBytes(&read, 2)) value = read;
        }
        return;
    }
    // Text has no 16-bit form, so the value travels as an int and is cut to its low 16 bits on the
    // way back: 65537 in the file becomes 1.
    int32_t wide = value;
    StreamInt(wide, name);
    value = static_cast<uint16_t>(wide);
}

void TIOAdapter::StreamSignedByte(int8_t& value, const char* name) {
    if (mBinaryFile) {
        if (mWriting) {
            WriteBytes(&value, 1, name);
        } else {
            int8_t read;
            if (ReadBytes(&read, 1)) value = read;
        }
        return;
    }
    // The cut to 8 bits is signed here: 200 in a text file becomes -56.
    int32_t wide = value;
    StreamInt(wide, name);
    value = static_cast<int8_t>(wide);
}

void TIOAdapter::StreamByte(uint8_t& value, const char* name) {
    if (mBinaryFile) {
        if (mWriting) {
            WriteBytes(&value, 1, name);
        } else {
            uint8_t read;
            if (ReadBytes(&read, 1)) value = read;
        }
        return;
    }
    int32_t wide = value;
    StreamInt(wide, name);
    value = static_cast<uint8_t>(wide);
}

void TIOAdapter::StreamFloat(float& value, const char* name) {
    if (mBinaryFile) {
        if (mWriting) {
            WriteBytes(&value, 4, name);
        } else {
            float read;
            if (ReadBytes(&read, 4)) value = read;
        }
    } else if (mWriting) {
        if (mTextOutput) TIniFile::WriteNextIniFloat(Safe(name), value, *mTextOutput);
    } else if (mTextInput) {
        TextRead(TIniFile::CheckNextIniFloat(Safe(name), value, *mTextInput));
    }
}

void TIOAdapter::StreamBool(bool& value, const char* name) {
    if (mBinaryFile) {
        if (mWriting) {
            uint8_t byte = value ? 1 : 0;
            WriteBytes(&byte, 1, name);
        } else {
            uint8_t byte;
            // One byte in the file whatever the size of bool; a byte other than 0 reads as true.
            if (ReadBytes(&byte, 1)) value = byte != 0;
        }
    } else if (mWriting) {
        if (mTextOutput) TIniFile::WriteNextIniBool(Safe(name), value, *mTextOutput);
    } else if (mTextInput) {
        TextRead(TIniFile::CheckNextIniBool(Safe(name), value, *mTextInput));
    }
}

void TIOAdapter::StreamBit(uint32_t& flags, uint32_t mask, const char* name) {
    // Starting from the current state means that a failed read leaves the bit as it was.
    bool set = (flags & mask) != 0;
    StreamBool(set, name);
    flags = set ? (flags | mask) : (flags & ~mask);
}

void TIOAdapter::StreamBits(uint32_t& flags, uint32_t mask, const char* name) {
    int32_t value = static_cast<int32_t>(flags & mask);
    StreamInt(value, name);
    // Only the masked bits can change. With flags 0xF3 and mask 0x0F, reading 0x25 gives 0xF0 |
    // 0x05, that is 0xF5.
    flags = (flags & ~mask) | (static_cast<uint32_t>(value) & mask);
}

void TIOAdapter::StreamTaggedEnum(int32_t& value, const char* const* tags, int count, const char* name) {
    bool inRange = value >= 0 && value < count;
    if (mBinaryFile) {
        // The index goes through a copy so that a number outside the tag table is never stored in
        // value on reading.
        int32_t index = value;
        StreamInt(index, "");
        if (!mWriting) {
            if (index >= 0 && index < count)
                value = index;
            else
                SetBad();
        }
        return;
    }
    if (mWriting) {
        if (!mTextOutput) return;
        // Writing an empty tag keeps the position of the values that follow.
        if (!inRange) SetBad();
        TString tag(inRange ? tags[value] : "");
        TIniFile::WriteNextIniString(Safe(name), tag, *mTextOutput);
    } else if (mTextInput) {
        TString tag;
        if (!TextRead(TIniFile::CheckNextIniString(Safe(name), tag, *mTextInput))) return;
        // Text files hold the tag rather than the index, so reordering the table does not break
        // them. A tag that is not in the table leaves value unchanged.
        for (int i = 0; i < count; ++i)
            if (tag == tags[i]) {
                value = i;
                return;
            }
    }
}

void TIOAdapter::StoreReadString(TString& value, const char* text) {
    if (StringDatabase)
        value = StringDatabase->LookupString(TString(text));
    else
        value = text;
}

void TIOAdapter::StreamString(TString& value, const char* name) {
    if (mBinaryFile) {
        if (mWriting) {
            uint32_t length = static_cast<uint32_t>(value.GetLength());
            // The length comes first and no terminator is stored: "abc" takes seven bytes, four
            // for the length and three for the characters.
            RawWrite(&length, 4);
            RawWrite(value.GetData(), static_cast<int>(length));
            // Booked once for length and characters together, which is why the two writes above
            // are raw.
            Track(name, static_cast<int>(length) + 4);
            return;
        }
        uint32_t length;
        if (!ReadBytes(&length, 4) || length == 0) return;
        // A length that cannot be in the file is a broken file, not a
        // request for memory.
        if (length > INT_MAX || !CountFits(length, 1)) {
            SetBad();
            return;
        }
        // The buffer grows only as data arrives, so a false length in a file of unknown size costs
        // at most one extra piece. A length of 150000 is read as 65536, 65536 and 18928 bytes.
        TLibVector<char> text;
        for (uint32_t done = 0; done < length;) {
            int piece = static_cast<int>(std::min<uint32_t>(length - done, kStringChunk));
            text.resize(done + piece);
            if (!ReadBytes(text.data() + done, piece)) return;
            done += static_cast<uint32_t>(piece);
        }
        // The file holds no terminator, but the text is handed on as a C string.
        text.push_back(0);
        StoreReadString(value, text.data());
    } else if (mWriting) {
        if (mTextOutput) TIniFile::WriteNextIniString(Safe(name), value, *mTextOutput);
    } else if (mTextInput) {
        TextRead(TIniFile::CheckNextIniString(Safe(name), value, *mTextInput));
    }
}

void TIOAdapter::StreamInt64(int64_t& value, const char* name) {
    if (mBinaryFile) {
        if (mWriting) {
            WriteBytes(&value, 8, name);
        } else {
            int64_t read;
            if (ReadBytes(&read, 8)) value = read;
        }
        return;
    }
    // Text carries ints only, so the value is split into two named halves. 4294967295 is written
    // as -1 under "(lo)" and 0 under "(hi)".
    uint64_t bits = static_cast<uint64_t>(value);
    int32_t lo = static_cast<int32_t>(static_cast<uint32_t>(bits));
    int32_t hi = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    StreamInt(lo, Suffixed(false, name, "(lo)"));
    StreamInt(hi, Suffixed(false, name, "(hi)"));
    // Both halves become unsigned before they are joined; a negative low half would otherwise be
    // sign-extended over the high one.
    value = static_cast<int64_t>((uint64_t(uint32_t(hi)) << 32) | uint32_t(lo));
}

void TIOAdapter::StreamRaw(unsigned char* data, int count, const char* name) {
    if (count < 0) {
        SetBad();
        return;
    }
    if (mBinaryFile) {
        if (mWriting)
            WriteBytes(data, count, name);
        else
            ReadBytes(data, count);
    } else if (mWriting) {
        if (!mTextOutput) return;
        // In a text file the bytes follow this entry as they are, without conversion to text, so
        // the reader has to ask for the same count.
        TIniFile::WriteNextIniString(Safe(name), "Raw:", *mTextOutput);
        if (count > 0 && !mTextOutput->Write(data, count)) mTextOutput->SetBad();
    } else if (mTextInput) {
        TString marker;
        if (!TextRead(TIniFile::CheckNextIniString(Safe(name), marker, *mTextInput))) return;
        if (count > 0 && mTextInput->Read(data, count) != count) mTextInput->SetBad();
    }
}

// --- Containers ---

template <class T>
void TIOAdapter::StreamBinaryVector(TLibVector<T>& values, const char* name) {
    // The layout is a 4-byte count followed by the items in memory order, so T has to be a plain
    // value type without pointers.
    if (mWriting) {
        uint32_t count = static_cast<uint32_t>(values.size());
        RawWrite(&count, 4);
        for (const T& item : values) RawWrite(&item, sizeof(T));
        Track(name, 4 + static_cast<int>(sizeof(T) * values.size()));
        return;
    }
    uint32_t count;
    if (!ReadBytes(&count, 4) || !CountFits(count, sizeof(T))) return;
    // Surplus items are dropped at once, while missing ones are appended only after each has been
    // read. If the data ends early, the items read so far stay in the vector.
    if (values.size() > count) values.resize(count);
    for (size_t i = 0; i < count; ++i) {
        T item{};
        if (!ReadBytes(&item, sizeof(T))) return;
        if (i < values.size())
            values[i] = item;
        else
            values.push_back(item);
    }
}

void TIOAdapter::StreamIntVector(TLibVector<int32_t>& values, const char* name) {
    if (mBinaryFile)
        StreamBinaryVector(values, name);
    else if (mWriting && mTextOutput)
        TIniFile::WriteNextIniIntVec(Safe(name), values, *mTextOutput);
    else if (!mWriting && mTextInput)
        TextRead(!mTextInput->AtEOF() && TIniFile::CheckNextIniIntVec(Safe(name), values, *mTextInput));
}

void TIOAdapter::StreamFloatVector(TLibVector<float>& values, const char* name) {
    if (mBinaryFile)
        StreamBinaryVector(values, name);
    else if (mWriting && mTextOutput)
        TIniFile::WriteNextIniFloatVec(Safe(name), values, *mTextOutput);
    else if (!mWriting && mTextInput)
        TextRead(!mTextInput->AtEOF() && TIniFile::CheckNextIniFloatVec(Safe(name), values, *mTextInput));
}

// The count goes through StreamInt; the vector is then fitted to the count
// (also when writing, where that changes nothing) and each item streamed.
template <class T, class F>
void TIOAdapter::StreamCountedItems(TLibVector<T>& values, const char* name, int minItemBytes, F streamItem) {
    if (!GetFile()) return;
    int32_t count = static_cast<int32_t>(values.size());
    // If this read fails, count keeps the vector's own size and the file may be Bad; the loop
    // below stops on that before it streams an item.
    StreamInt(count, name);
    // minItemBytes is the smallest size of one item in binary; text is taken to need at least two
    // characters for each.
    if (!mWriting && !CountFits(count, Binary() ? minItemBytes : 2)) return;
    size_t wanted = static_cast<size_t>(count);
    if (values.size() > wanted) values.resize(wanted);
    for (size_t i = 0; i < wanted; ++i) {
        if (!mWriting && (IsBad() || (!Binary() && AtEOF()))) {
            SetBad(); // fewer items than the count says
            return;
        }
        // Grows in steps, so a false count cannot claim all its memory before the data has been
        // seen. With an empty vector and a count of 10000 the sizes are 4096, 8192 and 10000.
        if (i >= values.size()) values.resize(std::min(wanted, i + kGrowStep));
        streamItem(i);
    }
}

void TIOAdapter::StreamShortVector(TLibVector<uint16_t>& values, const char* name) {
    StreamCountedItems(values, name, 2, [&](size_t i) {
        if (Binary()) {
            if (mWriting)
                WriteBytes(&values[i], 2, "Value");
            else
                ReadBytes(&values[i], 2);
        } else {
            StreamShort(values[i], "Value");
        }
    });
}

void TIOAdapter::StreamLongVector(TLibVector<uint32_t>& values, const char* name) {
    StreamCountedItems(values, name, 4, [&](size_t i) { StreamLong(values[i], "Value"); });
}

void TIOAdapter::StreamBoolVector(TLibVector<bool>& values, const char* name) {
    StreamCountedItems(values, name, 1, [&](size_t i) {
        // A vector of bool packs its items into bits and has no bool to refer to, so each item
        // passes through a local.
        bool item = values[i];
        StreamBool(item, "Value");
        values[i] = item;
    });
}

void TIOAdapter::StreamStringVector(TLibVector<TString>& values, const char* name) {
    // Even an empty string takes the four bytes of its length in binary, hence the minimum of 4.
    StreamCountedItems(values, name, 4, [&](size_t i) { StreamString(values[i], "String"); });
}

void TIOAdapter::StreamIntMap(TLibMap<uint32_t, int32_t>& values, const char* name, const char* keyName,
                              const char* valueName) {
    if (!GetFile()) return;
    int32_t count = static_cast<int32_t>(values.size());
    StreamInt(count, name);
    if (mWriting) {
        for (auto& entry : values) {
            // Map keys are const and StreamInt takes a reference it may write to, so the key is
            // streamed from a copy.
            int32_t key = static_cast<int32_t>(entry.first);
            StreamInt(key, keyName);
            StreamInt(entry.second, valueName);
        }
        return;
    }
    // Cleared before the count is checked, so a failed load leaves the map empty or with the
    // entries read so far, never with old ones mixed in.
    values.clear();
    // An entry is two ints: eight bytes in binary, and at least two characters for each of them in
    // text.
    if (!CountFits(count, Binary() ? 8 : 4)) return;
    for (int32_t i = 0; i < count; ++i) {
        if (IsBad() || (!Binary() && AtEOF())) {
            SetBad();
            return;
        }
        int32_t key = 0, value = 0;
        StreamInt(key, keyName);
        StreamInt(value, valueName);
        // A key that occurs twice in the file keeps its last value.
        values[static_cast<uint32_t>(key)] = value;
    }
}

// --- Maths value types ---

void TIOAdapter::StreamVector2(TVector2& value, const char* name) {
    // The parts are listed by address so that the file order is set here and does not depend on
    // how the members lie in the type. A vector named "Pos" becomes "Pos[0]" and "Pos[1]" in text.
    float* parts[] = {&value.x, &value.y};
    for (int i = 0; i < 2; ++i) StreamFloat(*parts[i], PartName(Binary(), "%s[%d]", name, i));
}

void TIOAdapter::StreamVector3(TVector3& value, const char* name) {
    float* parts[] = {&value.x, &value.y, &value.z};
    for (int i = 0; i < 3; ++i) StreamFloat(*parts[i], PartName(Binary(), "%s[%d]", name, i));
}

void TIOAdapter::StreamQuaternion(TQuaternion& value, const char* name) {
    float* parts[] = {&value.x, &value.y, &value.z, &value.w};
    // The scalar part comes last, both here and in the file.
    const char* suffixes[] = {"[x]", "[y]", "[z]", "[w]"};
    for (int i = 0; i < 4; ++i) StreamFloat(*parts[i], Suffixed(Binary(), name, suffixes[i]));
}

void TIOAdapter::StreamRect(TRectangle& value, const char* name) {
    float* parts[] = {&value.XMin, &value.YMin, &value.XMax, &value.YMax};
    const char* suffixes[] = {"[XMin]", "[YMin]", "[XMax]", "[YMax]"};
    for (int i = 0; i < 4; ++i) StreamFloat(*parts[i], Suffixed(Binary(), name, suffixes[i]));
}

void TIOAdapter::StreamColour(TColour& value, const char* name) {
    float* parts[] = {&value.r, &value.g, &value.b};
    const char* suffixes[] = {"[R]", "[G]", "[B]"};
    for (int i = 0; i < 3; ++i) StreamFloat(*parts[i], Suffixed(Binary(), name, suffixes[i]));
}

void TIOAdapter::StreamPackColour(TPackColour& value, const char* name) {
    // Each channel is streamed as a full int, so a packed colour takes 16 bytes in binary rather
    // than 4.
    int32_t channels[] = {value.GetRed(), value.GetGreen(), value.GetBlue(), value.GetAlpha()};
    const char* suffixes[] = {"[R]", "[G]", "[B]", "[A]"};
    for (int i = 0; i < 4; ++i) StreamInt(channels[i], Suffixed(Binary(), name, suffixes[i]));
    // Rebuilt without masking: a channel above 255 spills into the next.
    uint32_t word = (uint32_t(channels[3]) << 24) | (uint32_t(channels[0]) << 16) | (uint32_t(channels[1]) << 8) |
                    uint32_t(channels[2]);
    value = TPackColour(word);
}

void TIOAdapter::StreamFloats(float* values, int count, const char* name, int columns) {
    // The names give row and column: with three columns, item 5 of "M" is "M[1][2]". The columns
    // affect only the names, not the order of the values.
    for (int i = 0; i < count; ++i)
        StreamFloat(values[i], PartName(Binary(), "%s[%d][%d]", name, i / columns, i % columns));
}

void TIOAdapter::StreamMatrix3(TMatrix3& value, const char* name) { StreamFloats(value.m, 9, name, 3); }
void TIOAdapter::StreamMatrix4(TMatrix4& value, const char* name) { StreamFloats(value.m, 16, name, 4); }
// Twelve floats named as four rows of three.
void TIOAdapter::StreamTransform(TMatrix43& value, const char* name) { StreamFloats(value.m, 12, name, 3); }

// --- Text only ---

void TIOAdapter::StreamComment(const char* text) {
    if (mBinaryFile) return;
    if (mWriting) {
        // Writes two line ends, which the reader matches by skipping two lines. A line break
        // inside the text would leave the reader one line short.
        if (mTextOutput) *mTextOutput << "\n" << Safe(text) << "\n";
    } else if (mTextInput) {
        char line[4096];
        for (int i = 0; i < 2 && !mTextInput->AtEOF(); ++i) mTextInput->GetLine(line, sizeof line, '\n', nullptr);
    }
}

void TIOAdapter::StreamUnnamedInteger(int32_t& value) {
    // Binary files store no names, so the unnamed forms have the same layout there as the named
    // ones.
    if (mBinaryFile)
        StreamInt(value, "");
    else if (mWriting && mTextOutput)
        TIniFile::WriteNextIniInt("", value, *mTextOutput);
    else if (!mWriting && mTextInput)
        TextRead(TIniFile::GetNextIniInt(&value, *mTextInput));
}

void TIOAdapter::StreamUnnamedString(TString& value) {
    if (mBinaryFile)
        StreamString(value, "");
    else if (mWriting && mTextOutput)
        TIniFile::WriteNextIniString("", value, *mTextOutput);
    else if (!mWriting && mTextInput)
        TextRead(TIniFile::GetNextIniString(value, *mTextInput));
}
