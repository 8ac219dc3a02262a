#pragma once
// TDatabase: a connection to a named ODBC data source that runs SQL and opens
// queries or whole tables into record sets (RecordSet.h). A data source that
// does not exist yet can be registered on the spot: the user picks the
// database file and it is added as a system data source of the configured
// driver (TDataSourceDriver, the SQLite driver unless set otherwise).
//
// No operation throws; each failure ends its operation with 0x10000.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Strings/StringInt.h"

class TRecordSet;
struct TDatabaseConnection;

// The driver new data sources are registered with, the attribute that names
// their database file, and how the file picker describes such files.
struct TDataSourceDriver {
    TString Driver = "SQLite3";
    TString FileAttribute = "Database";
    TString FileDescription = "SQLite Database";
    TString FileExtension = "db";
};

class TDatabase {
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Connects to the data source. When that fails and the user may be
    // asked, the user picks the database file, the data source is registered
    // and connecting is tried once more. A name holding ';', '=', a brace, a
    // bracket or a line break is refused (it would change the connection
    // string or the data-source profile), and so is an empty one.
    TError Connect(const TString& dataSource, bool mayAskUser);

    // Closes the record set, then opens it on the statement's results (all of
    // them fetched at once, so the record set moves freely and updates check
    // that the row is still as it was read).
    TError Query(const TString& sql, TRecordSet& recordSet);
    // The same over every row of one table.
    TError OpenTable(const TString& table, TRecordSet& recordSet);
    // Runs a statement and drops whatever it returns.
    TError Execute(const char* sql);

    static const TDataSourceDriver& GetDataSourceDriver();
    static void SetDataSourceDriver(const TDataSourceDriver& driver);

private:
    TError Open(const TString& sql, const TString& table, TRecordSet& recordSet);

    TDatabaseConnection* mConnection = nullptr;
};
