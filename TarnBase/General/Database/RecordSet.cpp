/*
 * Keeps the rows of a query in memory behind a cursor and writes changes back with SQL built from
 * the table and key found on opening. A setter starts an edit on a copy of the current row; moving
 * on, updating or adding a record saves it, while closing, deleting or rereading drops it. A save
 * that fails discards the edit without telling the caller. Copies of a record set share one
 * counted data object, and with it the cursor and the edit. An open set holds its own reference to
 * the connection record.
 */
#include "TarnBase/General/Database/RecordSet.h"

#include "TarnBase/General/Database/RecordSetData.h"

#include <strings.h>

namespace {

// After a delete, Current already points at the following row, and the flag keeps that row from
// passing for the current one. Current equal to the row count means the end was reached.
bool HasCurrent(const TRecordSetData& data) {
    return data.Open && !data.CurrentDeleted && data.Current < data.Rows.size();
}

// Does not check the cursor; HasCurrent must have been true before.
const TOdbcRow& CurrentValues(const TRecordSetData& data) { return data.Editing ? data.Edit : data.Rows[data.Current]; }

// Case is ignored, and the first match wins when a query returns the same name twice.
int FindColumn(const TRecordSetData& data, const char* field) {
    for (size_t i = 0; i < data.Columns.size(); ++i)
        if (strcasecmp(data.Columns[i].Name, field) == 0) return static_cast<int>(i);
    return -1;
}

// The current record's value of a field; null when there is none.
TDatabaseValue ReadField(const TRecordSetData* data, const char* field) {
    if (!data || !HasCurrent(*data)) return TDatabaseValue();
    int column = FindColumn(*data, field);
    return column < 0 ? TDatabaseValue() : CurrentValues(*data)[static_cast<size_t>(column)];
}

void WriteField(TRecordSetData* data, const char* field, const TDatabaseValue& value) {
    if (!data || !HasCurrent(*data)) return;
    int column = FindColumn(*data, field);
    if (column < 0) return;
    TDatabaseValue converted;
    // Converting comes before the edit begins, so a value that does not fit changes nothing. A
    // true written to an integer column is stored as -1.
    if (!value.ChangeType(data->Columns[static_cast<size_t>(column)].Type, converted)) return;
    if (!data->Editing) {
        // The edit works on a copy. Reads see the new values, while Rows keeps the ones last read,
        // which the WHERE conditions need to find the row.
        data->Edit = data->Rows[data->Current];
        data->Changed.assign(data->Columns.size(), false);
        data->Editing = true;
    }
    data->Edit[static_cast<size_t>(column)] = converted;
    data->Changed[static_cast<size_t>(column)] = true;
}

bool SameName(const TString& a, const TString& b) { return strcasecmp(a, b) == 0; }

// Decides whether rows can be written back; an empty Table means they cannot. For an opened table,
// columns whose origin the driver did not report are credited to that table. For a query, the
// table has to follow from what the driver says.
void FindTable(TRecordSetData& data, const char* table) {
    data.Table = table;
    if (*table) {
        for (TOdbcColumn& column : data.Columns) {
            if (column.BaseColumn.IsEmpty()) column.BaseColumn = column.Name;
            if (column.BaseTable.IsEmpty()) column.BaseTable = table;
        }
        return;
    }
    for (size_t i = 0; i < data.Columns.size(); ++i) {
        const TOdbcColumn& column = data.Columns[i];
        // Expressions and columns of unknown origin do not stop the others from being written.
        if (column.BaseTable.IsEmpty() || column.BaseColumn.IsEmpty()) continue;
        bool repeated = false;
        for (size_t j = 0; j < i; ++j) repeated = repeated || SameName(data.Columns[j].BaseColumn, column.BaseColumn);
        // Columns from Orders and Items together count as a join. So does one base column
        // appearing twice, as in a self-join, where the table names alone would not show it.
        if (repeated || (!data.Table.IsEmpty() && !SameName(data.Table, column.BaseTable))) {
            data.Table = ""; // a join: rows cannot be written back
            return;
        }
        data.Table = column.BaseTable;
    }
}

bool IsTableColumn(const TRecordSetData& data, const TOdbcColumn& column) {
    return !data.Table.IsEmpty() && !column.BaseColumn.IsEmpty() && SameName(column.BaseTable, data.Table);
}

// The primary key identifies a row only when each of its columns is in the result. With a key of
// OrderId and Line but only OrderId selected, one match stands against two keys, and the fallback
// below is used.
void FindKeyColumns(TRecordSetData& data, TDatabaseConnection& connection) {
    data.KeyColumns.clear();
    if (data.Table.IsEmpty()) return;
    TLibVector<TString> keys;
    if (OdbcPrimaryKeys(connection, data.Table, keys)) {
        for (const TString& key : keys) {
            for (size_t i = 0; i < data.Columns.size(); ++i) {
                if (IsTableColumn(data, data.Columns[i]) && SameName(data.Columns[i].BaseColumn, key)) {
                    data.KeyColumns.push_back(i);
                    break;
                }
            }
        }
        if (data.KeyColumns.size() == keys.size()) return;
        data.KeyColumns.clear();
    }
    // Without a usable key, all columns of the table together stand for one. Identical rows then
    // match together, and OdbcChangeOneRow rolls such a change back.
    for (size_t i = 0; i < data.Columns.size(); ++i)
        if (IsTableColumn(data, data.Columns[i])) data.KeyColumns.push_back(i);
}

TString QuotedColumn(TRecordSetData& data, size_t column) {
    return OdbcQuoteIdentifier(*data.Link, data.Columns[column].BaseColumn);
}

// " WHERE key = ? AND ..." for a row as the database holds it.
bool AppendWhere(TRecordSetData& data, const TOdbcRow& row, TString& sql, TOdbcParameters& parameters) {
    // Without a condition the statement would apply to the whole table.
    if (data.KeyColumns.empty()) return false;
    sql.Append(" WHERE ");
    for (size_t k = 0; k < data.KeyColumns.size(); ++k) {
        size_t column = data.KeyColumns[k];
        if (k) sql.Append(" AND ");
        sql.Append(QuotedColumn(data, column));
        // In SQL a comparison with null is never true, so a null needs IS NULL and takes no
        // parameter. Values are appended in the order of their markers.
        if (row[column].IsNull()) {
            sql.Append(" IS NULL");
        } else {
            sql.Append(" = ?");
            parameters.push_back(row[column]);
        }
    }
    return true;
}

// " AND column = ?" for each changed column that is not part of the key: the
// update goes through only when nobody changed those fields since they were
// read.
void AppendChangedColumnsUnchanged(TRecordSetData& data, TString& sql, TOdbcParameters& parameters) {
    const TOdbcRow& original = data.Rows[data.Current];
    for (size_t i = 0; i < data.Columns.size(); ++i) {
        if (!data.Changed[i]) continue;
        bool inKey = false;
        for (size_t key : data.KeyColumns) inKey = inKey || key == i;
        // The key's old values are already compared in the WHERE part.
        if (inKey) continue;
        sql.Append(" AND ").Append(QuotedColumn(data, i));
        if (original[i].IsNull()) {
            sql.Append(" IS NULL");
        } else {
            sql.Append(" = ?");
            parameters.push_back(original[i]);
        }
    }
}

// One changed column from outside the table, such as an expression, refuses the whole save rather
// than writing part of it.
bool WriteChangedColumnsCheck(const TRecordSetData& data) {
    for (size_t i = 0; i < data.Columns.size(); ++i)
        if (data.Changed[i] && !IsTableColumn(data, data.Columns[i])) return false;
    return true;
}

// Names only the fields that were set, so the database fills in its defaults for the others.
// Setting Name and Age gives INSERT INTO "T" ("Name", "Age") VALUES (?, ?).
bool InsertEdit(TRecordSetData& data) {
    TString sql("INSERT INTO ");
    sql.Append(OdbcQuoteIdentifier(*data.Link, data.Table));
    TString names, markers;
    TOdbcParameters parameters;
    for (size_t i = 0; i < data.Columns.size(); ++i) {
        if (!data.Changed[i]) continue;
        names.Append(names.IsEmpty() ? "" : ", ").Append(QuotedColumn(data, i));
        markers.Append(markers.IsEmpty() ? "?" : ", ?");
        parameters.push_back(data.Edit[i]);
    }
    if (parameters.empty()) {
        sql.Append(" DEFAULT VALUES");
    } else {
        sql.Append(" (").Append(names).Append(") VALUES (").Append(markers).Append(")");
    }
    return OdbcChangeOneRow(*data.Link, sql, parameters);
}

// Changing Name in a row keyed by Id gives UPDATE "T" SET "Name" = ? WHERE "Id" = ? AND "Name" =
// ?, with the new name, the id and the old name bound in that order.
bool UpdateEdit(TRecordSetData& data) {
    TString sql("UPDATE ");
    sql.Append(OdbcQuoteIdentifier(*data.Link, data.Table)).Append(" SET ");
    TOdbcParameters parameters;
    for (size_t i = 0; i < data.Columns.size(); ++i) {
        if (!data.Changed[i]) continue;
        if (!parameters.empty()) sql.Append(", ");
        sql.Append(QuotedColumn(data, i)).Append(" = ?");
        parameters.push_back(data.Edit[i]);
    }
    if (parameters.empty()) return true;
    // The key comes from the row as last read, not from the edit, so a change to a key column
    // still finds the old row.
    if (!AppendWhere(data, data.Rows[data.Current], sql, parameters)) return false;
    AppendChangedColumnsUnchanged(data, sql, parameters);
    return OdbcChangeOneRow(*data.Link, sql, parameters);
}

// Drops the edit in progress; a record being added goes with it.
void CancelEdit(TRecordSetData& data) {
    // A record being added is the last row, so once it is erased Current equals the row count and
    // there is no current record.
    if (data.Adding) data.Rows.erase(data.Rows.begin() + static_cast<std::ptrdiff_t>(data.Current));
    data.Editing = data.Adding = false;
    data.Edit.clear();
    data.Changed.clear();
}

void SaveEdit(TRecordSetData& data) {
    if (!data.Editing) return;
    // The tests run from left to right, so SQL is built only with a live connection, a known table
    // and writable columns.
    bool saved = data.Link && data.Link->Connected && !data.Table.IsEmpty() && WriteChangedColumnsCheck(data) &&
                 (data.Adding ? InsertEdit(data) : UpdateEdit(data));
    if (!saved) {
        CancelEdit(data);
        return;
    }
    // The saved values become the basis for the next WHERE. After an insert, fields that were not
    // set stay null here, even where the database filled in a default.
    data.Rows[data.Current] = data.Edit;
    data.Editing = data.Adding = false;
}

// Reads one row again from the database; false leaves it as it was.
bool ResyncRow(TRecordSetData& data, size_t index) {
    if (!data.Link || !data.Link->Connected || data.Table.IsEmpty()) return false;
    TString sql("SELECT ");
    TLibVector<size_t> columns;
    for (size_t i = 0; i < data.Columns.size(); ++i) {
        if (!IsTableColumn(data, data.Columns[i])) continue;
        sql.Append(columns.empty() ? "" : ", ").Append(QuotedColumn(data, i));
        // Maps each selected column back to its place in the record. With Id, an expression and
        // Name this holds 0 and 2.
        columns.push_back(i);
    }
    if (columns.empty()) return false;
    sql.Append(" FROM ").Append(OdbcQuoteIdentifier(*data.Link, data.Table));
    TOdbcParameters parameters;
    TOdbcResult result;
    // No match, or more than one, leaves the row untouched, since it is then unclear which values
    // belong to it.
    if (!AppendWhere(data, data.Rows[index], sql, parameters) || !OdbcRun(*data.Link, sql, parameters, &result) ||
        result.Rows.size() != 1)
        return false;
    for (size_t c = 0; c < columns.size(); ++c) {
        TDatabaseValue value = result.Rows[0][c];
        TDatabaseValue converted;
        // Keeps the type the column had on opening; a value that does not convert is stored as it
        // came.
        data.Rows[index][columns[c]] = value.ChangeType(data.Columns[columns[c]].Type, converted) ? converted : value;
    }
    return true;
}

} // namespace

// An edit in progress is dropped, not saved. Closing twice does no harm, because releasing a null
// link does nothing.
void CloseRecordSetData(TRecordSetData& data) {
    data.Open = false;
    data.Columns.clear();
    data.Rows.clear();
    data.Table = "";
    data.KeyColumns.clear();
    data.Current = 0;
    data.CurrentDeleted = data.Editing = data.Adding = false;
    data.Edit.clear();
    data.Changed.clear();
    ReleaseDatabaseConnection(data.Link);
    data.Link = nullptr;
}

bool OpenRecordSetData(TRecordSetData& data, TDatabaseConnection& connection, const char* sql, const char* table) {
    // The old contents go before the statement runs, so a failing query leaves the record set
    // closed.
    CloseRecordSetData(data);
    TOdbcResult result;
    if (!OdbcRun(connection, sql, TOdbcParameters(), &result)) return false;
    if (!result.HasRows) return true; // a statement without rows leaves nothing to open
    data.Columns = std::move(result.Columns);
    data.Rows = std::move(result.Rows);
    data.Open = true;
    AddDatabaseConnectionReference(&connection);
    data.Link = &connection;
    // The table must be found first, as the key search relies on it and on the base columns filled
    // in there.
    FindTable(data, table);
    FindKeyColumns(data, connection);
    return true;
}

TRecordSet::TRecordSet() : mData(new TRecordSetData) {}

TRecordSet::TRecordSet(const TRecordSet& other) : mData(other.mData) { ++mData->References; }

// Sets that already share their data are left alone. Otherwise the new data gains its reference
// before the old loses one, and the old is closed when this was its last holder.
TRecordSet& TRecordSet::operator=(const TRecordSet& other) {
    if (mData == other.mData) return *this;
    ++other.mData->References;
    if (--mData->References == 0) {
        CloseRecordSetData(*mData);
        delete mData;
    }
    mData = other.mData;
    return *this;
}

// Copies share the record set, so only the last one closes it: a copy going
// out of scope must not close it under the others.
TRecordSet::~TRecordSet() {
    if (--mData->References > 0) return;
    CloseRecordSetData(*mData);
    delete mData;
}

// Acts on the shared data, so each copy of this record set is closed as well.
void TRecordSet::Close() { CloseRecordSetData(*mData); }

// A deleted record still counts until the cursor moves on, so a loop may delete and then call
// MoveToNext. After deleting the only row this is still true, and the next move makes it false.
bool TRecordSet::HasRecordsRemaining() const {
    return mData->Open && (mData->CurrentDeleted || mData->Current < mData->Rows.size());
}

void TRecordSet::MoveToNext() {
    if (!mData->Open) return;
    SaveEdit(*mData);
    // Deleting B from A, B, C leaves C at B's index, so clearing the flag is the whole step.
    // Advancing as well would skip C.
    if (mData->CurrentDeleted)
        mData->CurrentDeleted = false;
    else if (mData->Current < mData->Rows.size())
        ++mData->Current;
}

void TRecordSet::Update() {
    if (mData->Open) SaveEdit(*mData);
}

void TRecordSet::AddNew() {
    TRecordSetData& data = *mData;
    if (!data.Open || data.Table.IsEmpty()) return;
    // An earlier edit is saved while Current still points at its row.
    SaveEdit(data);
    // The new record starts with nulls and goes to the end. The cursor moves there and does not
    // return to its former place, so the next MoveToNext reaches the end.
    data.Rows.push_back(TOdbcRow(data.Columns.size()));
    data.Current = data.Rows.size() - 1;
    data.CurrentDeleted = false;
    data.Edit = data.Rows.back();
    data.Changed.assign(data.Columns.size(), false);
    data.Editing = data.Adding = true;
}

void TRecordSet::Delete() {
    TRecordSetData& data = *mData;
    if (!HasCurrent(data)) return;
    // A record still being added has no row in the database, so dropping it from memory is enough.
    if (data.Adding) {
        CancelEdit(data);
        return;
    }
    CancelEdit(data);
    if (!data.Link || !data.Link->Connected || data.Table.IsEmpty()) return;
    TString sql("DELETE FROM ");
    sql.Append(OdbcQuoteIdentifier(*data.Link, data.Table));
    TOdbcParameters parameters;
    // The row leaves memory only after the database has removed exactly one row; otherwise the
    // record stays current.
    if (!AppendWhere(data, data.Rows[data.Current], sql, parameters) || !OdbcChangeOneRow(*data.Link, sql, parameters))
        return;
    data.Rows.erase(data.Rows.begin() + static_cast<std::ptrdiff_t>(data.Current));
    data.CurrentDeleted = true;
}

void TRecordSet::ResyncCurrent() {
    // A record being added cannot be read again, so it and its edit are left as they are.
    if (!HasCurrent(*mData) || mData->Adding) return;
    CancelEdit(*mData);
    ResyncRow(*mData, mData->Current);
}

void TRecordSet::ResyncAll() {
    if (!mData->Open) return;
    // Also removes a record still being added. The loop then runs one SELECT per row, and a row
    // that cannot be read again keeps its old values.
    CancelEdit(*mData);
    for (size_t i = 0; i < mData->Rows.size(); ++i) ResyncRow(*mData, i);
}

// A missing field, no current record, a null and a value that does not convert all give 0, so a
// stored 0 looks the same. The other getters do likewise with false, 0.0 and empty text.
int TRecordSet::GetIntValue(const TString& field) const {
    int32_t value = 0;
    return ReadField(mData, field).ToInt32(value) ? value : 0;
}

bool TRecordSet::GetBoolValue(const TString& field) const {
    bool value = false;
    return ReadField(mData, field).ToBool(value) ? value : false;
}

float TRecordSet::GetFloatValue(const TString& field) const {
    float value = 0.0f;
    return ReadField(mData, field).ToFloat(value) ? value : 0.0f;
}

// A true boolean reads as "-1".
TString TRecordSet::GetStringValue(const TString& field) const {
    TString value;
    return ReadField(mData, field).ToText(value) ? value : TString();
}

void TRecordSet::SetIntValue(const TString& field, int value) {
    WriteField(mData, field, TDatabaseValue::FromInteger(value));
}

void TRecordSet::SetBoolValue(const TString& field, bool value) {
    WriteField(mData, field, TDatabaseValue::FromBool(value));
}

void TRecordSet::SetFloatValue(const TString& field, float value) {
    // The float is widened to a double, so 0.1f written to a text column is stored as
    // "0.100000001490116".
    WriteField(mData, field, TDatabaseValue::FromReal(value));
}

void TRecordSet::SetStringValue(const TString& field, const TString& value) {
    // The text must convert to the column's type. Both "abc" and an empty string leave an integer
    // field as it was, and an empty string does not store a null.
    WriteField(mData, field, TDatabaseValue::FromText(value));
}
