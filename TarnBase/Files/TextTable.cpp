/*
 * Turns a table into comma-ended text lines and back. When reading, the line index selects the
 * step: orientation, field names, then one row of values per line. Writing checks the whole table
 * first and then builds each line in the file's line buffer. The fields live in a map keyed by
 * name id, while mFieldOrder points at those same map elements in the order they were added, so
 * both must change together and the elements must stay where they are.
 */
#include "TarnBase/Files/TextTable.h"

#include <algorithm>
#include <cstring>

#include "TarnBase/General/NameHash.h"

namespace {

constexpr const char* kBlanks = " \t\r\n";

// The cells of a row: every piece followed by a comma, trimmed; the text
// after the last comma is no cell.
TLibVector<TString> SplitCells(const TString& line) {
    // "a,\t b ,c" gives "a" and "b", and c is dropped. An empty piece between two commas is kept
    // as an empty cell, so later cells stay in their columns.
    TLibVector<TString> cells;
    int start = 0;
    for (int comma; (comma = line.FindAny(",", start)) >= 0; start = comma + 1) {
        TString cell = line.Middle(start, comma - start);
        cell.Trim(kBlanks);
        cells.push_back(cell);
    }
    return cells;
}

bool IsWritableCell(const TString& text) {
    // A comma would split the cell and a line break the row, while blanks at the ends would be
    // trimmed away on reading. Blanks inside are fine. The length is tested before the first and
    // last characters are looked at.
    if (std::strpbrk(text, ",\r\n")) return false;
    int length = text.GetLength();
    return length == 0 ||
           (!std::strchr(kBlanks, text.GetCharacter(0)) && !std::strchr(kBlanks, text.GetCharacter(length - 1)));
}

// A cell that starts a line must not make it a tag or a comment.
bool CanStartLine(const TString& text) {
    char first = text.GetLength() > 0 ? text.GetCharacter(0) : 0;
    return first != '<' && first != '#';
}

// The tab only helps the eye; SplitCells trims it from the front of the next cell.
void AppendCell(TString& line, const TString& text) { line.Append(text).Append(",\t"); }
} // namespace

TError TFormattedAsciiTable::ReadInitialise() {
    Clear();
    return kErrOk;
}

TError TFormattedAsciiTable::Read(TString& line, uint32_t index) {
    if (index == 0) {
        if (line.Compare("Orientation=Vertical", false) == 0) {
            mOrientation = Vertical;
        } else if (line.Compare("Orientation=Horizontal", false) == 0) {
            mOrientation = Horizontal;
        } else {
            return kErrFail;
        }
        return kErrOk;
    }
    TLibVector<TString> cells = SplitCells(line);
    if (index == 1) {
        for (const TString& name : cells) AddField(name);
        return kErrOk;
    }
    // Cells past the last field have no field to go to and are dropped.
    size_t count = std::min(cells.size(), mFieldOrder.size());
    // A row with fewer cells than fields adds nothing to the remaining fields, so columns can
    // differ in length.
    for (size_t i = 0; i < count; ++i) {
        mFieldOrder[i]->mValues.push_back(cells[i]);
        mFieldOrder[i]->mTouched = true;
    }
    return kErrOk;
}

bool TFormattedAsciiTable::IsWritable() const {
    for (const TFormattedFieldData* field : mFieldOrder) {
        // In the horizontal layout each name starts a line; in the vertical one only the first
        // field's cells do. So a vertical table may hold "#1" in its second field but not in its
        // first.
        bool startsLines = mOrientation == Horizontal || field == mFieldOrder.front();
        if (field->mName.IsEmpty() || !IsWritableCell(field->mName)) return false;
        if (startsLines && !CanStartLine(field->mName)) return false;
        for (const TString& value : field->mValues) {
            if (!IsWritableCell(value)) return false;
            if (mOrientation == Vertical && startsLines && !CanStartLine(value)) return false;
        }
    }
    return true;
}

TError TFormattedAsciiTable::Write(TExtensibleFile* file) {
    // Tested before the first line goes out, so a refused table leaves the file untouched.
    if (!IsWritable()) return kErrFail;
    file->GetLineBuffer() = mOrientation == Horizontal ? "Orientation=Horizontal" : "Orientation=Vertical";
    TError result = file->WriteLine();
    if (!result) return result;
    return mOrientation == Horizontal ? WriteHorizontal(file) : WriteVertical(file);
}

TError TFormattedAsciiTable::WriteVertical(TExtensibleFile* file) {
    if (mFieldOrder.empty()) return kErrOk;
    TString line;
    size_t rows = 0;
    for (const TFormattedFieldData* field : mFieldOrder) {
        AppendCell(line, field->mName);
        // The longest column sets the row count and shorter ones are filled with empty cells:
        // columns of 3 and 1 values give 3 rows, the last two with an empty second cell.
        rows = std::max(rows, field->mValues.size());
    }
    file->GetLineBuffer() = line;
    TError result = file->WriteLine();
    for (size_t row = 0; row < rows && result; ++row) {
        line = "";
        for (const TFormattedFieldData* field : mFieldOrder) {
            AppendCell(line, row < field->mValues.size() ? field->mValues[row] : TString());
        }
        file->GetLineBuffer() = line;
        result = file->WriteLine();
    }
    return result;
}

TError TFormattedAsciiTable::WriteHorizontal(TExtensibleFile* file) {
    size_t cells = 0;
    // Counts the name as a cell, hence the + 1; the value loop below runs to one less. With at
    // most 3 values per field, every line gets the name and 3 cells.
    for (const TFormattedFieldData* field : mFieldOrder) cells = std::max(cells, field->mValues.size() + 1);
    TError result(kErrOk);
    for (const TFormattedFieldData* field : mFieldOrder) {
        TString line;
        AppendCell(line, field->mName);
        for (size_t i = 0; i + 1 < cells; ++i) {
            AppendCell(line, i < field->mValues.size() ? field->mValues[i] : TString());
        }
        file->GetLineBuffer() = line;
        result = file->WriteLine();
        if (!result) break;
    }
    return result;
}

bool TFormattedAsciiTable::AddField(const TString& name) {
    // The id decides, not the text: names with equal ids are one field, and the second is refused.
    uint32_t id = StrToID(name);
    if (mFieldsByID.count(id)) return false;
    auto inserted = mFieldsByID.emplace(id, TFormattedFieldData(name));
    mFieldOrder.push_back(&inserted.first->second);
    return true;
}

TFormattedFieldData* TFormattedAsciiTable::GetField(const TString& name) {
    auto found = mFieldsByID.find(StrToID(name));
    if (found == mFieldsByID.end()) return nullptr;
    // Fetching counts as touching, even if the caller changes nothing, so ClearTouchedFields will
    // empty this field.
    found->second.mTouched = true;
    return &found->second;
}

TFormattedFieldData* TFormattedAsciiTable::GetFieldAtIndex(uint32_t index) {
    // The index follows the order of adding and must be below GetFieldCount; it is not checked
    // here.
    TFormattedFieldData* field = mFieldOrder[index];
    field->mTouched = true;
    return field;
}

bool TFormattedAsciiTable::RemoveField(const TString& name) {
    auto found = mFieldsByID.find(StrToID(name));
    if (found == mFieldsByID.end()) return false;
    // The pointer leaves the order list while the map element still exists. Later fields move down
    // one index.
    mFieldOrder.erase(std::find(mFieldOrder.begin(), mFieldOrder.end(), &found->second));
    mFieldsByID.erase(found);
    return true;
}

bool TFormattedAsciiTable::ClearField(const TString& name) {
    auto found = mFieldsByID.find(StrToID(name));
    if (found == mFieldsByID.end()) return false;
    // The field keeps its name, its place and its touched mark; only the values go.
    found->second.mValues.clear();
    return true;
}

void TFormattedAsciiTable::Clear() {
    mOrientation = Vertical;
    mFieldOrder.clear();
    mFieldsByID.clear();
}

void TFormattedAsciiTable::ResetTouchedState() {
    for (TFormattedFieldData* field : mFieldOrder) field->mTouched = false;
}

void TFormattedAsciiTable::ClearTouchedFields() {
    for (TFormattedFieldData* field : mFieldOrder) {
        // ClearField leaves mFieldOrder alone, so calling it inside this loop is fine. The marks
        // stay set until ResetTouchedState.
        if (field->mTouched) ClearField(field->mName);
    }
}
