#pragma once
// TDatabaseValue: one field value of a record set, held the way an ODBC
// result hands it over (null, integer, boolean, real or text), with the
// conversions the record-set readers and writers apply. The conversions follow
// the rules of the Windows variant type the record sets were first written
// against: reals round half to even into integers, true is -1 as a number,
// text is read as a number or "True"/"False", and any conversion that does
// not fit (out of range, not a number, null) fails.
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TDatabaseValue {
public:
    enum TType { Null, Integer, Boolean, Real, Text };

    TDatabaseValue() = default;
    static TDatabaseValue FromInteger(int64_t value);
    static TDatabaseValue FromBool(bool value);
    static TDatabaseValue FromReal(double value);
    static TDatabaseValue FromText(const char* text);

    TType GetType() const { return mType; }
    bool IsNull() const { return mType == Null; }
    int64_t GetInteger() const { return mInteger; }
    bool GetBool() const { return mBool; }
    double GetReal() const { return mReal; }
    const TString& GetText() const { return mText; }

    // Each returns false, leaving out alone, when the value does not convert.
    bool ToInt32(int32_t& out) const;
    bool ToInt64(int64_t& out) const;
    bool ToBool(bool& out) const;
    bool ToFloat(float& out) const;
    bool ToReal(double& out) const;
    bool ToText(TString& out) const;

    // This value converted to the given type (null stays null).
    bool ChangeType(TType type, TDatabaseValue& out) const;

    bool operator==(const TDatabaseValue& other) const;

private:
    TType mType = Null;
    int64_t mInteger = 0;
    bool mBool = false;
    double mReal = 0.0;
    TString mText;
};
