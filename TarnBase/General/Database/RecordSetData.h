#pragma once
// The record a TRecordSet and its copies share: the rows its statement
// returned, the current position and the edit in progress.
#include "TarnBase/General/Database/DatabaseOdbc.h"

struct TRecordSetData : public TBaseAllocator {

    int References = 1;
    // The connection of the database that last opened it; null when closed.
    TDatabaseConnection* Link = nullptr;
    bool Open = false;
    TLibVector<TOdbcColumn> Columns;
    // The one table the columns come from; empty when rows cannot be changed.
    TString Table;
    // The columns that find a row again: its primary key, else every column
    // of the table.
    TLibVector<size_t> KeyColumns;
    TLibVector<TOdbcRow> Rows;
    size_t Current = 0;
    // The current record was deleted; the next move stays on the record that
    // took its place.
    bool CurrentDeleted = false;
    // The current record's new values and which of them were set.
    bool Editing = false;
    bool Adding = false;
    TOdbcRow Edit;
    TLibVector<bool> Changed;
};

void CloseRecordSetData(TRecordSetData& data);
// Runs the statement and keeps its rows; table names the table the statement
// reads whole (empty for a query). False, leaving the data closed, on failure.
bool OpenRecordSetData(TRecordSetData& data, TDatabaseConnection& connection, const char* sql, const char* table);
