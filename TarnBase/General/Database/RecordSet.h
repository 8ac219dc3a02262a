#pragma once
// TRecordSet: the rows a TDatabase query or table opened, with a current
// record whose fields are read and written by name. Copies share one record
// set. Changes to the current record go to the database on Update (or when
// moving on, or starting another new record); a change that fails is
// dropped, so the record set always shows what the database holds.
#include "TarnBase/General/Strings/StringInt.h"

class TDatabase;
struct TRecordSetData;

class TRecordSet {
public:
    TRecordSet();
    TRecordSet(const TRecordSet& other);
    TRecordSet& operator=(const TRecordSet& other);
    // The last copy closes the record set.
    ~TRecordSet();

    // Closes the record set when it is open; in every case forgets its
    // database.
    void Close();
    // True while open and not past the last record.
    bool HasRecordsRemaining() const;

    void MoveToNext();
    void Update();
    void AddNew();
    void Delete();
    void ResyncCurrent();
    void ResyncAll();

    // The current record's field converted; 0, false, 0.0 or "" when the
    // field is missing or null, nothing is current, or it does not convert.
    int GetIntValue(const TString& field) const;
    bool GetBoolValue(const TString& field) const;
    float GetFloatValue(const TString& field) const;
    TString GetStringValue(const TString& field) const;

    // Set a field of the current record, converted to the field's type; a
    // value that does not convert leaves the field as it was.
    void SetIntValue(const TString& field, int value);
    void SetBoolValue(const TString& field, bool value);
    void SetFloatValue(const TString& field, float value);
    void SetStringValue(const TString& field, const TString& value);

private:
    friend class TDatabase;
    TRecordSetData* mData = nullptr;
};
