#pragma once
// TFormattedAsciiTable: a chunk of a chunked text file holding a table of
// named fields, each a column of text values. Written with one field per
// column (vertical) or one field per line (horizontal), every cell followed
// by a comma and a tab; read back from the vertical layout. Field names
// match without regard to case.
#include <cstdint>

#include "TarnBase/Files/ChunkFile.h"

struct TFormattedFieldData {

    explicit TFormattedFieldData(const TString& name) : mTouched(true), mName(name) {}

    bool mTouched; // made, read or fetched since the last ResetTouchedState
    TString mName;
    TLibVector<TString> mValues;
};

class TFormattedAsciiTable : public TExtensibleChunkData {
public:
    enum TOrientation : int {
        Vertical = 0,   // one field per column
        Horizontal = 1, // one field per line
    };

    TFormattedAsciiTable() = default;
    ~TFormattedAsciiTable() override = default;

    uint32_t GetVersion() override { return 1; }
    TError ReadInitialise() override;
    TError Read(TString& line, uint32_t index) override;
    TError ReadTerminate() override { return kErrOk; }
    TError WriteInitialise() override { return kErrOk; }
    // Refuses (0x10000, nothing written) a table whose names or values would
    // not read back the same: a comma or line break inside, blanks at either
    // end, or an empty field name.
    TError Write(TExtensibleFile* file) override;
    TError WriteTerminate() override { return kErrOk; }

    bool AddField(const TString& name);
    TFormattedFieldData* GetField(const TString& name);
    TFormattedFieldData* GetFieldAtIndex(uint32_t index);
    uint32_t GetFieldCount() const { return static_cast<uint32_t>(mFieldOrder.size()); }
    bool RemoveField(const TString& name);
    bool ClearField(const TString& name);
    void Clear();
    void SetOrientation(TOrientation orientation) { mOrientation = orientation; }
    TOrientation GetOrientation() const { return mOrientation; }
    void ResetTouchedState();
    void ClearTouchedFields();

private:
    bool IsWritable() const;
    TError WriteVertical(TExtensibleFile* file);
    TError WriteHorizontal(TExtensibleFile* file);

    TOrientation mOrientation = Vertical;
    TLibMap<uint32_t, TFormattedFieldData> mFieldsByID;
    TLibVector<TFormattedFieldData*> mFieldOrder;
};
