#pragma once
// TParameters: a reflective parameter set. A subclass writes one routine,
// RegisterParameters, that calls RegisterParameter (name, member) once per
// exposed member, always the same calls in the same order. The first run
// builds the list of entries (name, ID of the name, value as text); later
// runs are read walks (each entry's text into its member) or write walks
// (each member into its entry's text), addressing entries by position.
//
// Two text forms sit on top:
//   string: "ClassName:a=1,b=true" (an entry named ":" is written as its
//           value alone, right after the class name). Values are escaped so
//           that they read back equal: '%', ',', '=', ':', ';' and '}' are
//           written as %25, %2C, %3D, %3A, %3B and %7D.
//   file:   "ClassName=X\r\n", then "name=value\r\n" per entry; keys match
//           without regard to case and in any order; "//" starts a comment.
// Objects made from either form by class name are made only when the class
// named derives from TParameters.
#include <concepts>
#include <cstdint>
#include <cstdlib>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/UID.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

class TFileObj;

// Exported self-check: a set with one member of every kind (the first under
// ":") printed, saved to a string and cloned from it, saved to "C:\itm.txt",
// loaded back and made again from the file, each stage to the debugger output.
void UnitTest_Parameters();

// A structure that converts itself to and from one value text.
class TSerialisable {
public:
    virtual void ReadFromString(const TString& text) = 0;
    virtual void WriteToString(TString& text) = 0;

protected:
    ~TSerialisable() = default;
};

class TParameters : public TClassIDObject {
    DECLARE_CLASS_ID(TParameters)

public:
    struct TParameter {
        TParameter(const char* name, const TString& value);
        const char* mName; // not copied: names are string literals
        uint32_t mID;      // the name's ID, case ignored; 0 for an empty name
        TString mValue;
    };

    enum TMode : uint8_t {
        ModeReading = 1,
        ModeWriting = 2,
        ModeUnregistered = 4,
    };

    TParameters() = default;
    TParameters(const TParameters&) = default;
    TParameters& operator=(const TParameters&) = default;
    ~TParameters() override = default;

    TLibVector<TParameter>& GetParameters();
    // Each entry's text into its member, then ParametersUpdated.
    void ReadParameters();
    // Each member into its entry's text.
    void WriteParameters();
    // A write walk, then the entries to the debugger output.
    void OutputParameters();
    // The first entry of that name (case ignored) or ID; null when none.
    // Neither registers the parameters.
    TParameter* GetParameter(const char* name);
    TParameter* GetParameter(uint32_t id);

    // --- String form ---
    // Appends "ClassName:" and the entries to out.
    void SaveString(TString& out);
    // The class name at the text's start is not checked; entries the text
    // does not name keep their text.
    void LoadStringA(const TString& text);
    void LoadString(const TString& text) { LoadStringA(text); }
    // One parameter's value in a string form; a name given bare reads "true".
    static bool GetParam(const char* name, const TString& text, TString& out);
    static TParameters* CreateFromString(const TString& text);
    // Keeps letters, digits and , . : = _ { | }.
    static void StripBadChars(TString& text);
    static int DecodeStringToEnum(const char* name, const uint32_t* ids, int count);
    static TString EscapeValue(const char* value);
    static TString UnescapeValue(const char* begin, const char* end);

    // --- File form ---
    TError SaveAscii(TFileObj* file);
    TError LoadAscii(TFileObj* file);
    TError SaveAscii(const char* fileName);
    TError LoadAscii(const char* fileName);
    static TParameters* CreateFromFile(TFileObj* file);
    static TParameters* CreateFromFile(const char* fileName);
    // Splits "key = value // comment" in place: returns the value (null
    // without "="); the line then reads as the key.
    static char* ParseParameterLine(char* line);

    // --- The value kinds ---
    static void Write(TString& text, bool value);
    static void Read(const TString& text, bool& value);
    static void Write(TString& text, int value);
    static void Read(const TString& text, int& value);
    static void Write(TString& text, unsigned int value);
    static void Read(const TString& text, unsigned int& value);
    static void Write(TString& text, long value);
    static void Read(const TString& text, long& value);
    // Eight hexadecimal digits.
    static void Write(TString& text, unsigned long value);
    static void Read(const TString& text, unsigned long& value);
    static void Write(TString& text, float value);
    static void Read(const TString& text, float& value);
    static void Write(TString& text, const TString& value);
    static void Read(const TString& text, TString& value);
    // "(a|b|c)", five significant digits each.
    static void Write(TString& text, const float* values, int count);
    static void Read(const TString& text, float* values, int count);
    static void Write(TString& text, const TVector2& value) { Write(text, &value.x, 2); }
    static void Read(const TString& text, TVector2& value) { Read(text, &value.x, 2); }
    static void Write(TString& text, const TVector3& value) { Write(text, &value.x, 3); }
    static void Read(const TString& text, TVector3& value) { Read(text, &value.x, 3); }
    static void Write(TString& text, const TColour& value) { Write(text, &value.r, 3); }
    static void Read(const TString& text, TColour& value) { Read(text, &value.r, 3); }
    static void Write(TString& text, const TQuaternion& value) { Write(text, &value.w, 4); }
    static void Read(const TString& text, TQuaternion& value) { Read(text, &value.w, 4); }
    static void Write(TString& text, const TColourAlpha& value) { Write(text, &value.r, 4); }
    static void Read(const TString& text, TColourAlpha& value) { Read(text, &value.r, 4); }
    // "(r|g|b|a)", decimal.
    static void Write(TString& text, const TPackColour& value);
    static void Read(const TString& text, TPackColour& value);
    static void Write(TString& text, TSerialisable& value) { value.WriteToString(text); }
    static void Read(const TString& text, TSerialisable& value) { value.ReadFromString(text); }
    static void Write(TString& text, TParameters& value);
    static void Read(const TString& text, TParameters& value) { value.LoadStringA(text); }
    // Lists: "<count>{\n\t<item>;\n\t<item>\n}".
    static void Write(TString& text, const TLibVector<int>& values);
    static void Read(const TString& text, TLibVector<int>& values);
    static void Write(TString& text, const TLibList<float>& values);
    static void Read(const TString& text, TLibList<float>& values);
    // Lists of parameter sets, each item in its string form.
    template <std::derived_from<TParameters> T>
    static void Write(TString& text, TLibVector<T>& values);
    template <std::derived_from<TParameters> T>
    static void Read(const TString& text, TLibVector<T>& values);
    template <std::derived_from<TParameters> T>
    static void Write(TString& text, TLibList<T>& values);
    template <std::derived_from<TParameters> T>
    static void Read(const TString& text, TLibList<T>& values);

protected:
    // Registers on first use: runs RegisterParameters once to build the entries.
    void EnsureParametersRegistered();
    virtual void RegisterParameters() = 0;
    // After every read walk, for members that depend on others.
    virtual void ParametersUpdated() {}

    template <class T>
    void RegisterParameter(const char* name, T& member);
    template <int N>
    void RegisterParameter(const char* name, float (&values)[N]);

    // The entry the next call of a walk uses, or null outside a walk and
    // when the walk has run past the entries.
    TParameter* NextWalkEntry();
    void AddEntry(const char* name, const TString& value) { mParameters.emplace_back(name, value); }
    uint8_t GetMode() const { return mMode; }

    static uint32_t ParameterID(const char* name);

private:
    // The list form: count, then the text of each item (up to and with its
    // separator); false once no separator is left.
    template <class F>
    static void ReadListItems(const TString& text, F item);
    static int ListCount(const TString& text);
    template <class TItems, class F>
    static void WriteListItems(TString& text, TItems& items, F item);

    uint8_t mMode = ModeUnregistered;
    TLibVector<TParameter> mParameters;
    int mIndex = 0;
};

// --- Templates ---

template <class T>
void TParameters::RegisterParameter(const char* name, T& member) {
    if (mMode & (ModeReading | ModeWriting)) {
        TParameter* entry = NextWalkEntry();
        if (!entry) return;
        if (mMode & ModeReading)
            Read(entry->mValue, member);
        else
            Write(entry->mValue, member);
    } else if (mMode & ModeUnregistered) {
        TString text;
        Write(text, member);
        AddEntry(name, text);
    }
}

template <int N>
void TParameters::RegisterParameter(const char* name, float (&values)[N]) {
    if (mMode & (ModeReading | ModeWriting)) {
        TParameter* entry = NextWalkEntry();
        if (!entry) return;
        if (mMode & ModeReading)
            Read(entry->mValue, values, N);
        else
            Write(entry->mValue, values, N);
    } else if (mMode & ModeUnregistered) {
        TString text;
        Write(text, values, N);
        AddEntry(name, text);
    }
}

template <class TItems, class F>
void TParameters::WriteListItems(TString& text, TItems& items, F item) {
    text.SPrintf("%d{\n", static_cast<int>(items.size()));
    bool first = true;
    for (auto& value : items) {
        if (!first) text.Append(";\n");
        text.Append("\t");
        item(text, value);
        first = false;
    }
    text.Append("\n}");
}

template <class F>
void TParameters::ReadListItems(const TString& text, F item) {
    int count = ListCount(text);
    const char* begin = text.GetData();
    int length = text.GetLength();
    int previous = text.FindAny("{");
    if (previous < 0) return;
    for (int i = 0; i < count; ++i) {
        int next = previous + 2 <= length ? text.FindAny(";}", previous + 2) : -1;
        if (next < 0) return;
        // The item without the layout the writer puts around it ("\n\t"
        // before, "\n" before the closing brace) and without its separator,
        // so that no value of the item's last parameter carries them.
        int first = previous + 1, last = next;
        if (first < last && begin[first] == '\n') ++first;
        if (first < last && begin[first] == '\t') ++first;
        if (begin[next] == '}' && last > first && begin[last - 1] == '\n') --last;
        TString itemText(begin + first, static_cast<unsigned int>(last - first));
        item(i, itemText);
        previous = next;
    }
}

template <std::derived_from<TParameters> T>
void TParameters::Write(TString& text, TLibVector<T>& values) {
    WriteListItems(text, values, [](TString& out, T& value) { value.SaveString(out); });
}

template <std::derived_from<TParameters> T>
void TParameters::Read(const TString& text, TLibVector<T>& values) {
    values.resize(static_cast<size_t>(ListCount(text)));
    ReadListItems(text, [&](int i, const TString& item) { values[static_cast<size_t>(i)].LoadStringA(item); });
}

template <std::derived_from<TParameters> T>
void TParameters::Write(TString& text, TLibList<T>& values) {
    WriteListItems(text, values, [](TString& out, T& value) { value.SaveString(out); });
}

template <std::derived_from<TParameters> T>
void TParameters::Read(const TString& text, TLibList<T>& values) {
    values.clear();
    ReadListItems(text, [&](int, const TString& item) {
        T value;
        value.LoadStringA(item);
        values.push_back(value);
    });
}
