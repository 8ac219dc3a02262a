/*
 * Runs SQL through the ODBC driver manager and turns what comes back into the library's own
 * values. A statement passes through one path: a scoped handle is allocated, parameters are bound,
 * the text is executed, and any wanted rows are copied out before the handle is freed, so no
 * caller holds an open cursor. Connection records are reference counted and start with one
 * reference for their creator; the last release disconnects and frees both handles. Driver
 * diagnostics are not read. The last part registers a data source and judges success by reading
 * the entry back.
 */
#include "TarnBase/General/Database/DatabaseOdbc.h"

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

SQLHDBC Dbc(TDatabaseConnection& connection) { return static_cast<SQLHDBC>(connection.Connection); }

// A statement handle freed when it goes out of scope (which also closes any
// cursor still open on it and drops unread results).
class TStatement {
public:
    // The handle stays null when the connection is closed or the driver refuses one. RunStatement
    // and OdbcPrimaryKeys test for that, so a closed connection ends in false rather than in a
    // call on a dead handle.
    explicit TStatement(TDatabaseConnection& connection) {
        if (connection.Connected && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Dbc(connection), &mHandle)))
            mHandle = nullptr;
    }
    ~TStatement() {
        if (mHandle) SQLFreeHandle(SQL_HANDLE_STMT, mHandle);
    }
    // A copy would free the same handle a second time.
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    SQLHSTMT Get() const { return mHandle; }

private:
    SQLHSTMT mHandle = nullptr;
};

// Decides how ReadValue fetches a column. Types without a case, such as dates and character data,
// are read as text. NUMERIC and DECIMAL are held as a double, with a double's precision.
TDatabaseValue::TType TypeOfSqlType(SQLSMALLINT type) {
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return TDatabaseValue::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL: return TDatabaseValue::Real;
    case SQL_BIT: return TDatabaseValue::Boolean;
    default: return TDatabaseValue::Text;
    }
}

// One text attribute of a column, counted from 1. A driver that does not support the attribute
// gives an empty string, which FindTable in the record set later reads as "origin not known".
TString ColumnText(SQLHSTMT statement, SQLUSMALLINT index, SQLUSMALLINT field) {
    char buffer[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(statement, index, field, buffer, sizeof(buffer), &length, nullptr)))
        return TString();
    return TString(buffer);
}

// ODBC counts columns from 1, so column i ends up at columns[i - 1]. One column that cannot be
// described fails the whole call, while a missing base table or base column only leaves that
// string empty.
bool DescribeColumns(SQLHSTMT statement, SQLSMALLINT count, TLibVector<TOdbcColumn>& columns) {
    columns.clear();
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(i), name, sizeof(name), &nameLength,
                                          &type, &size, &digits, &nullable)))
            return false;
        TOdbcColumn column;
        column.Name = reinterpret_cast<const char*>(name);
        column.Type = TypeOfSqlType(type);
        column.BaseTable = ColumnText(statement, static_cast<SQLUSMALLINT>(i), SQL_DESC_BASE_TABLE_NAME);
        column.BaseColumn = ColumnText(statement, static_cast<SQLUSMALLINT>(i), SQL_DESC_BASE_COLUMN_NAME);
        columns.push_back(column);
    }
    return true;
}

// The whole of a column as text, however long; false on a driver error.
bool ReadText(SQLHSTMT statement, SQLUSMALLINT index, bool& isNull, std::string& text) {
    char buffer[4096];
    isNull = false;
    text.clear();
    // Each SQLGetData call on the same column continues where the last one stopped. A value of
    // 5000 bytes first reports 5000 and gives 4095 bytes, then reports 905 and gives the rest,
    // which ends the loop.
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN result = SQLGetData(statement, index, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
        // The value was already handed out in full by the earlier calls, so the text gathered so
        // far is complete.
        if (result == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(result)) return false;
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return true;
        }
        // The terminator takes one byte of the buffer: 4095 bytes just fit, while 4096 are cut.
        // SQL_NO_TOTAL means the driver cannot tell how much is left, and the buffer is then taken
        // as full.
        bool truncated = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof(buffer));
        text.append(buffer, truncated ? sizeof(buffer) - 1 : static_cast<size_t>(indicator));
        if (!truncated) return true;
    }
}

// Reals are fetched as a double first. Everything else is fetched as text and converted
// afterwards, so that a value which does not suit its column type can still be kept as text.
bool ReadValue(SQLHSTMT statement, SQLUSMALLINT index, TDatabaseValue::TType type, TDatabaseValue& value) {
    if (type == TDatabaseValue::Real) {
        double real = 0.0;
        SQLLEN indicator = 0;
        if (SQL_SUCCEEDED(SQLGetData(statement, index, SQL_C_DOUBLE, &real, sizeof(real), &indicator))) {
            value = indicator == SQL_NULL_DATA ? TDatabaseValue() : TDatabaseValue::FromReal(real);
            return true;
        }
        // Not a number after all (a loosely typed column): take its text.
    }
    bool isNull = false;
    std::string text;
    if (!ReadText(statement, index, isNull, text)) return false;
    if (isNull) {
        value = TDatabaseValue();
        return true;
    }
    value = TDatabaseValue::FromText(text.c_str());
    // An INTEGER column's "42" becomes the integer 42 and a BIT column's "1" becomes true.
    if (type == TDatabaseValue::Integer || type == TDatabaseValue::Boolean) {
        // Keep the text when the column holds something that is no number.
        TDatabaseValue converted;
        if (value.ChangeType(type, converted)) value = converted;
    }
    return true;
}

// Reads the result to its end into memory. When a fetch fails midway the answer is false, but the
// rows read before it are still in the result, so callers must look at the return value first.
bool FetchAll(SQLHSTMT statement, TOdbcResult& result) {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count))) return false;
    result.HasRows = count > 0;
    result.Columns.clear();
    result.Rows.clear();
    // A statement such as UPDATE has no columns and opens no cursor, and fetching from it would be
    // an error.
    if (count == 0) return true;
    if (!DescribeColumns(statement, count, result.Columns)) return false;
    for (;;) {
        SQLRETURN fetched = SQLFetch(statement);
        if (fetched == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(fetched)) return false;
        TOdbcRow row(static_cast<size_t>(count));
        // Columns are read from left to right because ODBC drivers need not support SQLGetData in
        // any other order.
        for (SQLSMALLINT i = 0; i < count; ++i)
            if (!ReadValue(statement, static_cast<SQLUSMALLINT>(i + 1), result.Columns[i].Type, row[i])) return false;
        result.Rows.push_back(std::move(row));
    }
}

// Storage for bound parameters; it must live until the statement has run.
struct TBoundParameter {
    int64_t Integer = 0;
    double Real = 0.0;
    unsigned char Bit = 0;
    std::string Text;
    // SQL_NULL_DATA for a null, the byte length for text. ODBC ignores the length for fixed-size
    // types, so zero serves there.
    SQLLEN Indicator = 0;
};

// SQLBindParameter stores addresses, not values, and the driver reads them on execution. The slots
// are therefore all created up front: growing the vector inside the loop would move slots that are
// already bound.
bool BindParameters(SQLHSTMT statement, const TOdbcParameters& parameters, TLibVector<TBoundParameter>& bound) {
    bound.assign(parameters.size(), TBoundParameter());
    for (size_t i = 0; i < parameters.size(); ++i) {
        const TDatabaseValue& value = parameters[i];
        TBoundParameter& slot = bound[i];
        SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
        // These defaults are what a null is bound with: a VARCHAR of size 1 with no data, marked
        // null by its indicator.
        SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
        SQLPOINTER data = nullptr;
        SQLULEN size = 1;
        switch (value.GetType()) {
        case TDatabaseValue::Integer:
            slot.Integer = value.GetInteger();
            // The size is the number of decimal digits: the largest 64-bit integer,
            // 9223372036854775807, has 19.
            cType = SQL_C_SBIGINT, sqlType = SQL_BIGINT, data = &slot.Integer, size = 19;
            break;
        case TDatabaseValue::Boolean:
            slot.Bit = value.GetBool() ? 1 : 0;
            cType = SQL_C_BIT, sqlType = SQL_BIT, data = &slot.Bit;
            break;
        case TDatabaseValue::Real:
            slot.Real = value.GetReal();
            cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE, data = &slot.Real, size = 15;
            break;
        case TDatabaseValue::Text:
            slot.Text = static_cast<const char*>(value.GetText());
            slot.Indicator = static_cast<SQLLEN>(slot.Text.size());
            data = slot.Text.data();
            // A declared size of zero is refused by some drivers, so empty text is declared as 1
            // while its indicator still says 0 bytes.
            size = slot.Text.empty() ? 1 : slot.Text.size();
            break;
        case TDatabaseValue::Null: slot.Indicator = SQL_NULL_DATA; break;
        }
        if (!SQL_SUCCEEDED(SQLBindParameter(statement, number, SQL_PARAM_INPUT, cType, sqlType, size, 0, data,
                                            static_cast<SQLLEN>(slot.Text.size()), &slot.Indicator)))
            return false;
    }
    return true;
}

// The bound slots live only as long as this call. That is enough because SQLExecDirect reads them
// before it returns, but the handle must not be executed again without binding anew.
bool RunStatement(SQLHSTMT statement, const char* sql, const TOdbcParameters& parameters) {
    TLibVector<TBoundParameter> bound;
    if (!statement || !BindParameters(statement, parameters, bound)) return false;
    SQLRETURN result = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    // A searched change that touches no row answers "no data": still a success.
    return SQL_SUCCEEDED(result) || result == SQL_NO_DATA;
}

// The attribute is an integer, and ODBC takes it in the pointer argument itself rather than
// through an address.
bool SetAutoCommit(TDatabaseConnection& connection, bool on) {
    SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    return SQL_SUCCEEDED(
        SQLSetConnectAttr(Dbc(connection), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER));
}

// Characters that would end an attribute or start another, or (in a name)
// start a new section of the data-source profile.
bool IsSafeDataSourceName(const char* name) { return *name && !std::strpbrk(name, ";={}[]\r\n"); }
// Square brackets are allowed here, unlike in a name, because they mark a section only at the
// profile's section level: "/data/[old]/a.db" passes.
bool IsSafeDataSourceFile(const char* file) { return *file && !std::strpbrk(file, ";={}\r\n"); }

// A missing section or entry gives the empty default. A value longer than the buffer comes back
// cut, so it will not compare equal to the full text.
TString ReadDataSourceEntry(const char* name, const char* entry) {
    char buffer[1024] = {};
    SQLGetPrivateProfileString(name, entry, "", buffer, sizeof(buffer), "ODBC.INI");
    return TString(buffer);
}

} // namespace

TDatabaseConnection* CreateDatabaseConnection() {
    SQLHENV environment = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) return nullptr;
    SQLHDBC connection = nullptr;
    // The ODBC version has to be set on the environment before a connection handle can be
    // allocated from it.
    if (!SQL_SUCCEEDED(
            SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))) {
        SQLFreeHandle(SQL_HANDLE_ENV, environment);
        return nullptr;
    }
    TDatabaseConnection* record = new TDatabaseConnection;
    record->Environment = environment;
    record->Connection = connection;
    return record;
}

void AddDatabaseConnectionReference(TDatabaseConnection* connection) {
    if (connection) ++connection->References;
}

// The order matters: ODBC does not free a connection handle that is still connected, nor an
// environment that still owns a connection. The count is a plain int, so references must not be
// taken or dropped from several threads at once.
void ReleaseDatabaseConnection(TDatabaseConnection* connection) {
    if (!connection || --connection->References > 0) return;
    OdbcDisconnect(*connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection->Connection);
    SQLFreeHandle(SQL_HANDLE_ENV, connection->Environment);
    delete connection;
}

// A failed attempt leaves the record closed, even when it was connected before. Record sets that
// share the record see the new state too.
bool OdbcConnect(TDatabaseConnection& connection, const char* connectionString) {
    OdbcDisconnect(connection);
    SQLRETURN result =
        SQLDriverConnect(Dbc(connection), nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString)),
                         SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    connection.Connected = SQL_SUCCEEDED(result);
    return connection.Connected;
}

// Closes the session but keeps both handles, so the same record can be connected again.
void OdbcDisconnect(TDatabaseConnection& connection) {
    if (!connection.Connected) return;
    SQLDisconnect(Dbc(connection));
    connection.Connected = false;
}

// On a closed connection the handle is null and RunStatement answers false. Without a result
// argument, true only means that the statement ran, not that it touched a row.
bool OdbcRun(TDatabaseConnection& connection, const char* sql, const TOdbcParameters& parameters, TOdbcResult* result) {
    TStatement statement(connection);
    if (!RunStatement(statement.Get(), sql, parameters)) return false;
    return !result || FetchAll(statement.Get(), *result);
}

bool OdbcChangeOneRow(TDatabaseConnection& connection, const char* sql, const TOdbcParameters& parameters) {
    if (!connection.Connected || !SetAutoCommit(connection, false)) return false;
    bool changed = false;
    {
        // The inner block frees the statement before the transaction ends, so nothing is left open
        // on it at commit or rollback.
        TStatement statement(connection);
        SQLLEN rows = 0;
        // Exactly one row is required. A count of 0, of several, or of -1 (the driver cannot tell)
        // leads to a rollback.
        changed = RunStatement(statement.Get(), sql, parameters) &&
                  SQL_SUCCEEDED(SQLRowCount(statement.Get(), &rows)) && rows == 1;
    }
    SQLEndTran(SQL_HANDLE_DBC, Dbc(connection), changed ? SQL_COMMIT : SQL_ROLLBACK);
    // This must follow the end of the transaction, since switching autocommit on commits whatever
    // is still open.
    SetAutoCommit(connection, true);
    return changed;
}

// With a double quote as the quote character, dbo.Orders becomes "dbo"."Orders", and a quote
// inside a name is doubled so that it cannot end the identifier.
TString OdbcQuoteIdentifier(TDatabaseConnection& connection, const char* name) {
    char quote[8] = {};
    SQLSMALLINT length = 0;
    // A blank answer is how a driver says that it does not support quoted identifiers. The
    // standard double quote is used then, as it is without a connection.
    if (!connection.Connected ||
        !SQL_SUCCEEDED(SQLGetInfo(Dbc(connection), SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof(quote), &length)) ||
        quote[0] == ' ' || quote[0] == 0)
        std::strcpy(quote, "\"");
    std::string quoted;
    quoted += quote[0];
    for (const char* p = name; *p; ++p) {
        if (*p == '.') {
            quoted += quote[0];
            quoted += '.';
            quoted += quote[0];
            continue;
        }
        if (*p == quote[0]) quoted += quote[0];
        quoted += *p;
    }
    quoted += quote[0];
    return TString(quoted.c_str());
}

bool OdbcPrimaryKeys(TDatabaseConnection& connection, const char* table, TLibVector<TString>& keys) {
    keys.clear();
    TStatement statement(connection);
    if (!statement.Get()) return false;
    SQLRETURN result = SQLPrimaryKeys(statement.Get(), nullptr, 0, nullptr, 0,
                                      reinterpret_cast<SQLCHAR*>(const_cast<char*>(table)), SQL_NTS);
    if (!SQL_SUCCEEDED(result)) return false;
    TOdbcResult rows;
    // Rows are indexed up to position 4 below, so a shorter result is refused here.
    if (!FetchAll(statement.Get(), rows) || rows.Columns.size() < 5) return false;
    // Columns: catalogue, schema, table, column name, key sequence.
    TLibVector<std::pair<int64_t, TString>> ordered;
    for (const TOdbcRow& row : rows.Rows) {
        int64_t sequence = 0;
        TString column;
        // One unreadable key row fails the whole lookup, because a partial key could match several
        // rows.
        if (!row[4].ToInt64(sequence) || !row[3].ToText(column)) return false;
        ordered.emplace_back(sequence, column);
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : ordered) keys.push_back(entry.second);
    // A table without a primary key counts as unknown, which sends FindKeyColumns to its fallback.
    return !keys.empty();
}

bool OdbcAddSystemDataSource(const char* driver, const char* name, const char* fileKeyword, const char* file) {
    if (!IsSafeDataSourceName(name) || !IsSafeDataSourceFile(file)) return false;
    // The installer expects a list of zero-terminated strings closed by one more zero: DSN=Shop,
    // zero, Database=/data/shop.db, zero, zero. The zeros are appended as single characters
    // because appending an empty literal would add nothing.
    std::string attributes = std::string("DSN=") + name;
    attributes += '\0';
    attributes += std::string(fileKeyword) + "=" + file;
    attributes += '\0';
    attributes += '\0';
    if (!SQLConfigDataSource(nullptr, ODBC_ADD_SYS_DSN, driver, attributes.c_str())) {
        // Drivers without a setup routine (the SQLite driver among them) are
        // registered through the installer's own profile calls.
        UWORD mode = ODBC_BOTH_DSN;
        // The mode applies to the whole process, so it is saved here and put back after the
        // writes. The starting value is what gets restored if the query fails.
        SQLGetConfigMode(&mode);
        SQLSetConfigMode(ODBC_SYSTEM_DSN);
        // The section with its driver is written first, then the file entry is added to it.
        if (SQLWriteDSNToIni(name, driver)) SQLWritePrivateProfileString(name, fileKeyword, file, "odbc.ini");
        SQLSetConfigMode(mode);
    }
    // What the profile now holds decides, not the return codes above. The Driver entry has to be
    // present, and the file entry must equal the given path exactly.
    return !ReadDataSourceEntry(name, "Driver").IsEmpty() && ReadDataSourceEntry(name, fileKeyword) == file;
}
