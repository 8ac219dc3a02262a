#pragma once
// The ODBC layer under TDatabase and TRecordSet. The ODBC headers define
// Windows-style type names of their own, so they stay inside DatabaseOdbc.cpp;
// this header speaks only in the library's types and keeps handles as void*.
#include "TarnBase/General/Database/DatabaseValue.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

// The connection a TDatabase holds. Record sets opened over it keep a
// reference of their own, so the handles outlive whichever goes first.
struct TDatabaseConnection : public TBaseAllocator {
    void* Environment = nullptr;
    void* Connection = nullptr;
    bool Connected = false;
    int References = 1;
};

// Null when the driver manager gives no handles.
TDatabaseConnection* CreateDatabaseConnection();
void AddDatabaseConnectionReference(TDatabaseConnection* connection);
void ReleaseDatabaseConnection(TDatabaseConnection* connection);

// Opens the connection (closing an open one first) with no prompt.
bool OdbcConnect(TDatabaseConnection& connection, const char* connectionString);
void OdbcDisconnect(TDatabaseConnection& connection);

struct TOdbcColumn {
    TString Name;
    // Where the column comes from, as far as the driver tells; empty for
    // expressions or when it does not say.
    TString BaseTable;
    TString BaseColumn;
    TDatabaseValue::TType Type = TDatabaseValue::Text;
};
typedef TLibVector<TDatabaseValue> TOdbcRow;
struct TOdbcResult {
    bool HasRows = false; // false for statements that return no result set
    TLibVector<TOdbcColumn> Columns;
    TLibVector<TOdbcRow> Rows;
};
typedef TLibVector<TDatabaseValue> TOdbcParameters;

// Runs a statement with the values bound to its '?' markers in order and,
// when result is given, fetches every row of its first result set.
bool OdbcRun(TDatabaseConnection& connection, const char* sql, const TOdbcParameters& parameters, TOdbcResult* result);

// Runs one statement that must change exactly one row, inside a transaction
// that is rolled back when it changes none or several.
bool OdbcChangeOneRow(TDatabaseConnection& connection, const char* sql, const TOdbcParameters& parameters);

// A name quoted as an identifier of this connection's database; each part of
// a dotted name is quoted on its own.
TString OdbcQuoteIdentifier(TDatabaseConnection& connection, const char* name);

// The primary-key columns of a table, in key order; false when unknown.
bool OdbcPrimaryKeys(TDatabaseConnection& connection, const char* table, TLibVector<TString>& keys);

// Adds a system data source naming the driver and the database file (the
// driver's setup routine first, else the installer's own profile calls), then
// reads it back. True when the data source now names that driver and file.
bool OdbcAddSystemDataSource(const char* driver, const char* name, const char* fileKeyword, const char* file);
