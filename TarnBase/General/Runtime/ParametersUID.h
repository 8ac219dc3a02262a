#pragma once
// TParametersUID: a parameter set that can also hold references to objects
// with an identity, saved as "ClassName:%08x" (class name and unique ID) and
// found again through FindID, which classes that own such objects override.
#include <cstdint>

#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/General/Runtime/UID.h"

class TParametersUID : public TParameters, public TFindID_API {
    DECLARE_CLASS_ID(TParametersUID)

public:
    TParametersUID() = default;
    TParametersUID(const TParametersUID&) = default;
    TParametersUID& operator=(const TParametersUID&) = default;
    ~TParametersUID() override = default;

    // Null here: this set owns nothing to find.
    TUID* FindID(uint32_t classID, uint32_t uniqueID) override { return nullptr; }

    using TParameters::Read;
    using TParameters::Write;

    // "ClassName:%08x"; an empty text for no object.
    static void Write(TString& text, const TUID* object);
    // The object the text names, through FindID; null when it is not found or
    // is of another class. A text without ":" leaves out as it was.
    void Read(const TString& text, TUID*& out);

protected:
    // A reference member of any class with an ID that derives from TUID.
    template <class T>
    void RegisterParameterByID(const char* name, T*& member);
    template <class T>
    void ReadPtr(const TString& text, T*& out);
};

template <class T>
void TParametersUID::ReadPtr(const TString& text, T*& out) {
    TUID* found = nullptr;
    Read(text, found);
    out = found ? static_cast<T*>(found->GetAPI(T::CLASS_ID)) : nullptr;
}

template <class T>
void TParametersUID::RegisterParameterByID(const char* name, T*& member) {
    if (GetMode() & ModeReading) {
        if (TParameter* entry = NextWalkEntry()) ReadPtr(entry->mValue, member);
    } else if (GetMode() & ModeWriting) {
        if (TParameter* entry = NextWalkEntry()) Write(entry->mValue, member);
    } else if (GetMode() & ModeUnregistered) {
        TString text;
        Write(text, member);
        AddEntry(name, text);
    }
}
