#include "TarnBase/General/Database/Database.h"

#include "TarnBase/General/Database/RecordSet.h"
#include "TarnBase/General/Database/RecordSetData.h"
#include "Platform/Win32/windows.h"

#include <cstring>
#include <string>

namespace {

TDataSourceDriver& DriverSetting() {
    static TDataSourceDriver driver;
    return driver;
}

// A data-source name goes into a connection string and becomes a section of
// the data-source profile: nothing in it may end or start either.
bool IsSafeDataSourceName(const char* name) { return *name && !std::strpbrk(name, ";={}[]\r\n"); }
bool IsSafeDataSourceFile(const char* file) { return *file && !std::strpbrk(file, ";={}\r\n"); }

// The file the user picked for the data source; empty when cancelled.
TString AskForDatabaseFile(const char* name, const TDataSourceDriver& driver) {
    char file[512] = {};
    TString initial;
    initial.SPrintf("%s.%s", name, static_cast<const char*>(driver.FileExtension));
    std::strncpy(file, initial, sizeof(file) - 1);
    TString title;
    title.SPrintf("Select database file for %s", name);
    // Pairs of a description and a pattern, each ended by a zero byte, the
    // list by a second one.
    std::string filter;
    filter += std::string(driver.FileDescription) + " (*." + std::string(driver.FileExtension) + ")";
    filter += '\0';
    filter += std::string("*.") + std::string(driver.FileExtension);
    filter += '\0';
    filter += "All files (*.*)";
    filter += '\0';
    filter += "*.*";
    filter += '\0';
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof(file);
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameA(&dialog)) return TString();
    return TString(file);
}

// Lets the user pick the database file and registers the data source for it.
// Returns the connection string that reaches it, or "" when nothing was
// registered. The string names the driver and file as well as the data source
// because the driver manager keeps its earlier look-up of the (then unknown)
// name for a while, and would not see the new entry yet.
TString RegisterDataSource(const char* name) {
    const TDataSourceDriver& driver = TDatabase::GetDataSourceDriver();
    TString file = AskForDatabaseFile(name, driver);
    if (file.IsEmpty() || !IsSafeDataSourceFile(file) ||
        !OdbcAddSystemDataSource(driver.Driver, name, driver.FileAttribute, file))
        return TString();
    TString connection;
    connection.SPrintf("DRIVER={%s};DSN=%s;%s=%s;UID=;PWD=", static_cast<const char*>(driver.Driver), name,
                       static_cast<const char*>(driver.FileAttribute), static_cast<const char*>(file));
    return connection;
}

} // namespace

TDatabase::TDatabase() : mConnection(CreateDatabaseConnection()) {}

TDatabase::~TDatabase() { ReleaseDatabaseConnection(mConnection); }

TError TDatabase::Connect(const TString& dataSource, bool mayAskUser) {
    if (!mConnection || !IsSafeDataSourceName(dataSource)) return kErrFail;
    TString connection;
    connection.SPrintf("DSN=%s;UID=;PWD=", static_cast<const char*>(dataSource));
    if (OdbcConnect(*mConnection, connection)) return kErrOk;
    if (!mayAskUser) return kErrFail;
    TString registered = RegisterDataSource(dataSource);
    if (!registered.IsEmpty()) connection = registered;
    return OdbcConnect(*mConnection, connection) ? kErrOk : kErrFail;
}

TError TDatabase::Open(const TString& sql, const TString& table, TRecordSet& recordSet) {
    recordSet.Close();
    if (!mConnection || !mConnection->Connected) return kErrFail;
    return OpenRecordSetData(*recordSet.mData, *mConnection, sql, table) ? kErrOk : kErrFail;
}

TError TDatabase::Query(const TString& sql, TRecordSet& recordSet) { return Open(sql, TString(), recordSet); }

TError TDatabase::OpenTable(const TString& table, TRecordSet& recordSet) {
    if (!mConnection || !mConnection->Connected || table.IsEmpty()) {
        recordSet.Close();
        return kErrFail;
    }
    TString sql("SELECT * FROM ");
    sql.Append(OdbcQuoteIdentifier(*mConnection, table));
    return Open(sql, table, recordSet);
}

TError TDatabase::Execute(const char* sql) {
    if (!mConnection || !sql) return kErrFail;
    return OdbcRun(*mConnection, sql, TOdbcParameters(), nullptr) ? kErrOk : kErrFail;
}

const TDataSourceDriver& TDatabase::GetDataSourceDriver() { return DriverSetting(); }

void TDatabase::SetDataSourceDriver(const TDataSourceDriver& driver) { DriverSetting() = driver; }
