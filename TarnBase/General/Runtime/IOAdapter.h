#pragma once
// TIOAdapter: one streaming call per named value that reads or writes, in
// binary or as text, depending only on how the adapter was built:
//   - over a TFileObj with a writing flag: raw little-endian values one after
//     another, without names or tags;
//   - over a TAsciiInFilter or a TAsciiOutFilter: one line of the name, "="
//     and the value per call. Text is read by position and names are never
//     compared, so a reader makes the same calls in the same order as its
//     writer.
// No call reports a failure: a short read, a failed write or a value that
// cannot be right (a string or count longer than what is left of the file)
// sets the sticky Bad flag of the file underneath, which callers test with
// IsBad after a batch of calls. The adapter owns nothing it points to.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TFileObj;
class TError;
class TAsciiInFilter;
class TAsciiOutFilter;
class TStringDatabase;
class TVector2;
class TVector3;
class TQuaternion;
class TRectangle;
class TColour;
class TPackColour;
class TMatrix3;
class TMatrix4;
class TMatrix43;

class TIOAdapter {
public:
    TIOAdapter(TFileObj* file, bool writing);
    explicit TIOAdapter(TAsciiInFilter* in);
    explicit TIOAdapter(TAsciiOutFilter* out);
    TIOAdapter(const TIOAdapter&) = default;
    TIOAdapter& operator=(const TIOAdapter&) = default;

    bool GetWriting() const { return mWriting; }
    TFileObj* GetBinaryFile() const { return mBinaryFile; }
    TAsciiInFilter* GetTextInput() const { return mTextInput; }
    TAsciiOutFilter* GetTextOutput() const { return mTextOutput; }

    // True over nothing.
    bool IsBad() const;
    void SetBad();
    // True over nothing.
    bool AtEOF() const;
    bool AtEOF(int count) const;
    void SetMark();
    void SeekToMark();
    void SeekToMark(int position);
    // Empty over nothing.
    const TString& GetFileName() const;
    int GetLineNumber() const;
    void Close();

    static void SetStringDatabase(TStringDatabase* database) { StringDatabase = database; }
    static TStringDatabase* GetStringDatabase() { return StringDatabase; }

    // --- Basic values ---
    void StreamInt(int32_t& value, const char* name);
    void StreamUnsignedInt(uint32_t& value, const char* name);
    void StreamLong(uint32_t& value, const char* name);
    void StreamShort(uint16_t& value, const char* name);
    void StreamSignedByte(int8_t& value, const char* name);
    void StreamByte(uint8_t& value, const char* name);
    void StreamFloat(float& value, const char* name);
    void StreamBool(bool& value, const char* name);
    void StreamBit(uint32_t& flags, uint32_t mask, const char* name);
    void StreamBits(uint32_t& flags, uint32_t mask, const char* name);
    // Binary: the index. Text: the tag; a tag not in the list leaves the
    // value as it was. An index outside the list is a Bad stream.
    void StreamTaggedEnum(int32_t& value, const char* const* tags, int count, const char* name);
    void StreamString(TString& value, const char* name);
    void StreamInt64(int64_t& value, const char* name);
    void StreamRaw(unsigned char* data, int count, const char* name);

    // --- Containers ---
    void StreamIntVector(TLibVector<int32_t>& values, const char* name);
    void StreamFloatVector(TLibVector<float>& values, const char* name);
    void StreamShortVector(TLibVector<uint16_t>& values, const char* name);
    void StreamLongVector(TLibVector<uint32_t>& values, const char* name);
    void StreamBoolVector(TLibVector<bool>& values, const char* name);
    void StreamStringVector(TLibVector<TString>& values, const char* name);
    void StreamIntMap(TLibMap<uint32_t, int32_t>& values, const char* name, const char* keyName, const char* valueName);

    // --- Maths value types ---
    void StreamVector2(TVector2& value, const char* name);
    void StreamVector3(TVector3& value, const char* name);
    void StreamQuaternion(TQuaternion& value, const char* name);
    void StreamRect(TRectangle& value, const char* name);
    void StreamColour(TColour& value, const char* name);
    void StreamPackColour(TPackColour& value, const char* name);
    void StreamMatrix3(TMatrix3& value, const char* name);
    void StreamMatrix4(TMatrix4& value, const char* name);
    void StreamTransform(TMatrix43& value, const char* name);

    // --- Text only ---
    void StreamComment(const char* text);
    // Text reading takes the next line holding "=" whatever its name; text
    // writing writes a line with an empty name, so the two meet.
    void StreamUnnamedInteger(int32_t& value);
    void StreamUnnamedString(TString& value);

private:
    TFileObj* GetFile() const;
    bool Binary() const { return mBinaryFile != nullptr; }
    // Binary transfer of count bytes; a short read or failed write sets Bad.
    // Writes are tracked under name.
    bool ReadBytes(void* data, int count);
    void WriteBytes(const void* data, int count, const char* name);
    void RawWrite(const void* data, int count);
    static void Track(const char* name, int bytes);
    // Bytes left in a stream whose length means its bytes (a file with
    // nothing under it, or a text filter directly over one); -1 otherwise.
    int64_t KnownRemaining() const;
    // Whether count items of at least itemBytes each can still be in the
    // stream; sets Bad when they cannot.
    bool CountFits(int64_t count, int itemBytes);
    void StoreReadString(TString& value, const char* text);
    // Passes a text read's outcome on, setting Bad when it failed.
    bool TextRead(const TError& result);
    bool TextRead(bool ok);
    void StreamFloats(float* values, int count, const char* name, int columns);
    template <class T>
    void StreamBinaryVector(TLibVector<T>& values, const char* name);
    template <class T, class F>
    void StreamCountedItems(TLibVector<T>& values, const char* name, int minItemBytes, F streamItem);

    bool mWriting;
    TFileObj* mBinaryFile;
    TAsciiInFilter* mTextInput;
    TAsciiOutFilter* mTextOutput;
    int mMark;

    static TStringDatabase* StringDatabase;
};
