// TDatabase and TRecordSet over the real driver manager and the SQLite ODBC
// driver. Every test process gets its own ODBC configuration (ODBCSYSINI and
// ODBCINI pointing into a temporary directory) and every test its own data
// source over its own SQLite file, so tests run side by side.
#include "TarnBase/General/Database/Database.h"
#include "TarnBase/General/Database/DatabaseValue.h"
#include "TarnBase/General/Database/RecordSet.h"
#include "Platform/Win32/windows.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The process's ODBC configuration directory, made before the first ODBC call
// and removed when the process ends.
struct TOdbcDirectory {
    TScratchDir Dir;
    std::string Path = Dir.Path();
    TOdbcDirectory() {
        std::ofstream(Path + "/odbcinst.ini")
            << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" << kSqliteDriver << "\n";
        setenv("ODBCSYSINI", Path.c_str(), 1);
        setenv("ODBCINI", (Path + "/odbc-user.ini").c_str(), 1);
    }
};

const std::string& OdbcDirectory() {
    static const TOdbcDirectory directory;
    return directory.Path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The driver manager reads the configuration's place when its first handle is
// made, so the fixture sets it up before its database member is built.
struct TOdbcConfigured {
    TOdbcConfigured() { OdbcDirectory(); }
};

class DatabaseTest : public testing::Test, private TOdbcConfigured {
protected:
    void SetUp() override {
        ASSERT_EQ(access(kSqliteDriver, R_OK), 0) << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        const std::string& directory = OdbcDirectory();
        ASSERT_FALSE(directory.empty());
        static int counter = 0;
        mName = "DravexTest" + std::to_string(++counter);
        mFile = directory + "/" + mName + ".db";
        std::ofstream(mFile).close(); // an empty file is an empty SQLite database
        std::ofstream(directory + "/odbc.ini", std::ios::app)
            << "[" << mName << "]\nDriver=SQLite3\nDatabase=" << mFile << "\n";
        TDatabase::SetDataSourceDriver(TDataSourceDriver());
        Win32ClearFileDialogScript();
    }
    void TearDown() override { Win32ClearFileDialogScript(); }

    // A connected database with a units table of two rows.
    void ConnectWithUnits() {
        ASSERT_EQ(mDb.Connect(mName.c_str(), false).GetCode(), 0);
        ASSERT_EQ(mDb.Execute("CREATE TABLE units (id INTEGER PRIMARY KEY, name TEXT, hp INTEGER, speed REAL, "
                              "alive BIT)")
                      .GetCode(),
                  0);
        ASSERT_EQ(mDb.Execute("INSERT INTO units VALUES (1, 'Guard', 100, 1.5, 1)").GetCode(), 0);
        ASSERT_EQ(mDb.Execute("INSERT INTO units VALUES (2, 'Valet', NULL, NULL, NULL)").GetCode(), 0);
    }

    int CountRows(const char* sql) {
        TRecordSet count;
        if (mDb.Query(sql, count).GetCode() != 0) return -1;
        return count.GetIntValue("n");
    }

    std::string mName;
    std::string mFile;
    TDatabase mDb;
};

TEST_F(DatabaseTest, RecordsAddedThroughARecordSetReadBackThroughAQuery) {
    ASSERT_EQ(mDb.Connect(mName.c_str(), false).GetCode(), 0);
    ASSERT_EQ(mDb.Execute("CREATE TABLE minions (id INTEGER PRIMARY KEY, name TEXT, level INTEGER, "
                          "wage REAL, loyal BIT)")
                  .GetCode(),
              0);

    TRecordSet table;
    ASSERT_EQ(mDb.OpenTable("minions", table).GetCode(), 0);
    EXPECT_FALSE(table.HasRecordsRemaining());
    const struct {
        int id;
        const char* name;
        int level;
        float wage;
        bool loyal;
    } rows[] = {
        {1, "Builder", 3, 12.5f, true},
        {2, "Technician", -7, 0.25f, false},
        {3, "", 0, 1e6f, true},
    };
    for (const auto& row : rows) {
        table.AddNew();
        table.SetIntValue("id", row.id);
        table.SetStringValue("name", row.name);
        table.SetIntValue("LEVEL", row.level); // field names match without regard to case
        table.SetFloatValue("wage", row.wage);
        table.SetBoolValue("loyal", row.loyal);
        table.Update();
    }

    TRecordSet query;
    ASSERT_EQ(mDb.Query("SELECT * FROM minions ORDER BY id", query).GetCode(), 0);
    for (const auto& row : rows) {
        ASSERT_TRUE(query.HasRecordsRemaining());
        EXPECT_EQ(query.GetIntValue("id"), row.id);
        EXPECT_STREQ(query.GetStringValue("name"), row.name);
        EXPECT_EQ(query.GetIntValue("level"), row.level);
        EXPECT_FLOAT_EQ(query.GetFloatValue("wage"), row.wage);
        EXPECT_EQ(query.GetBoolValue("loyal"), row.loyal);
        query.MoveToNext();
    }
    EXPECT_FALSE(query.HasRecordsRemaining());
    // The empty name was stored as an empty text, not as null.
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM minions WHERE name = ''"), 1);

    // OpenTable opens the whole table.
    TRecordSet whole;
    ASSERT_EQ(mDb.OpenTable("minions", whole).GetCode(), 0);
    int seen = 0;
    for (; whole.HasRecordsRemaining(); whole.MoveToNext()) ++seen;
    EXPECT_EQ(seen, 3);
}

TEST_F(DatabaseTest, NullAndUnknownFieldsReadAsEmptyValues) {
    ConnectWithUnits();
    TRecordSet rs;
    ASSERT_EQ(mDb.Query("SELECT * FROM units WHERE id = 2", rs).GetCode(), 0);
    ASSERT_TRUE(rs.HasRecordsRemaining());
    EXPECT_STREQ(rs.GetStringValue("name"), "Valet");
    for (const char* field : {"hp", "speed", "alive", "no_such_field"}) {
        SCOPED_TRACE(field);
        EXPECT_STREQ(rs.GetStringValue(field), "");
        EXPECT_EQ(rs.GetIntValue(field), 0);
        EXPECT_FALSE(rs.GetBoolValue(field));
        EXPECT_EQ(rs.GetFloatValue(field), 0.0f);
    }
    // Past the last record nothing is current.
    rs.MoveToNext();
    EXPECT_FALSE(rs.HasRecordsRemaining());
    EXPECT_STREQ(rs.GetStringValue("name"), "");
}

TEST_F(DatabaseTest, FieldsConvertBetweenTypes) {
    ConnectWithUnits();
    TRecordSet rs;
    ASSERT_EQ(mDb.Query("SELECT * FROM units WHERE id = 1", rs).GetCode(), 0);
    EXPECT_STREQ(rs.GetStringValue("hp"), "100");
    EXPECT_STREQ(rs.GetStringValue("speed"), "1.5");
    EXPECT_EQ(rs.GetIntValue("speed"), 2);  // 1.5 rounds half to even
    EXPECT_EQ(rs.GetIntValue("alive"), -1); // true is -1 as a number
    EXPECT_STREQ(rs.GetStringValue("alive"), "-1");
    EXPECT_EQ(rs.GetIntValue("name"), 0); // "Guard" is no number
    EXPECT_FALSE(rs.GetBoolValue("name"));

    // Written values take the field's type; one that does not convert leaves
    // the field as it was.
    TRecordSet table;
    ASSERT_EQ(mDb.OpenTable("units", table).GetCode(), 0);
    table.SetStringValue("hp", "250");
    table.SetStringValue("speed", "fast");
    table.SetBoolValue("name", true);
    table.Update();
    EXPECT_EQ(table.GetIntValue("hp"), 250);
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM units WHERE id = 1 AND hp = 250 AND typeof(hp) = 'integer' "
                        "AND speed = 1.5 AND name = '-1'"),
              1);
}

TEST(DatabaseValueTest, ConversionsFollowTheVariantRules) {
    typedef TDatabaseValue V;
    const struct {
        V value;
        bool intOk;
        int32_t asInt;
        bool boolOk;
        bool asBool;
        const char* asText;
    } cases[] = {
        {V::FromText(" 42 "), true, 42, true, true, " 42 "},
        {V::FromText("2.5"), true, 2, true, true, "2.5"},
        {V::FromText("-3.5"), true, -4, true, true, "-3.5"},
        {V::FromText("1e3"), true, 1000, true, true, "1e3"},
        {V::FromText("TRUE"), false, 0, true, true, "TRUE"},
        {V::FromText("false"), false, 0, true, false, "false"},
        {V::FromText("0x10"), false, 0, false, false, "0x10"},
        {V::FromText("nan"), false, 0, false, false, "nan"},
        {V::FromText(""), false, 0, false, false, ""},
        {V::FromText("3000000000"), false, 0, true, true, "3000000000"},
        {V::FromInteger(-2147483648LL), true, INT32_MIN, true, true, "-2147483648"},
        {V::FromInteger(2147483648LL), false, 0, true, true, "2147483648"},
        {V::FromReal(0.5), true, 0, true, true, "0.5"},
        {V::FromReal(1e20), false, 0, true, true, "1E+20"},
        {V::FromBool(true), true, -1, true, true, "-1"},
        {V::FromBool(false), true, 0, true, false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asText);
        int32_t asInt = 0;
        bool asBool = false;
        TString asText;
        EXPECT_EQ(c.value.ToInt32(asInt), c.intOk);
        if (c.intOk) {
            EXPECT_EQ(asInt, c.asInt);
        }
        EXPECT_EQ(c.value.ToBool(asBool), c.boolOk);
        if (c.boolOk) {
            EXPECT_EQ(asBool, c.asBool);
        }
        ASSERT_TRUE(c.value.ToText(asText));
        EXPECT_STREQ(asText, c.asText);
    }
    float asFloat = 0.0f;
    EXPECT_FALSE(V::FromReal(1e300).ToFloat(asFloat));
    EXPECT_TRUE(V::FromBool(true).ToFloat(asFloat));
    EXPECT_EQ(asFloat, -1.0f);
    // Null converts to nothing.
    int32_t asInt = 7;
    TString asText;
    EXPECT_FALSE(V().ToInt32(asInt));
    EXPECT_FALSE(V().ToFloat(asFloat));
    EXPECT_FALSE(V().ToText(asText));
    EXPECT_EQ(asInt, 7);
}

TEST_F(DatabaseTest, UnknownDataSourceAsksOnceAndFailsWhenCancelled) {
    TDatabase db;
    Win32PushFileDialogAnswer(nullptr);
    EXPECT_EQ(db.Connect("NoSuchSource", true).GetCode(), 0x10000);
    auto log = Win32FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].confirmed);
    EXPECT_EQ(log[0].title, "Select database file for NoSuchSource");
    EXPECT_EQ(log[0].flags, static_cast<DWORD>(OFN_FILEMUSTEXIST));
    EXPECT_EQ(log[0].maxFile, 512u);
    ASSERT_EQ(log[0].filters.size(), 2u);
    EXPECT_EQ(log[0].filters[0].first, "SQLite Database (*.db)");
    EXPECT_EQ(log[0].filters[0].second, "*.db");
    EXPECT_EQ(log[0].filters[1].first, "All files (*.*)");
    EXPECT_EQ(log[0].filters[1].second, "*.*");
    EXPECT_EQ(ReadFile(OdbcDirectory() + "/odbc.ini").find("[NoSuchSource]"), std::string::npos);

    // Without asking there is no dialog at all.
    Win32ClearFileDialogScript();
    EXPECT_EQ(db.Connect("NoSuchSource", false).GetCode(), 0x10000);
    EXPECT_TRUE(Win32FileDialogLog().empty());
    EXPECT_EQ(db.Execute("CREATE TABLE t (x)").GetCode(), 0x10000);
}

TEST_F(DatabaseTest, PickedFileIsRegisteredAsASystemDataSource) {
    // The file picker follows the configured driver's description.
    TDataSourceDriver driver;
    driver.FileDescription = "Base Database";
    driver.FileExtension = "base";
    TDatabase::SetDataSourceDriver(driver);
    std::string file = OdbcDirectory() + "/" + mName + "-picked.base";
    std::ofstream(file).close();
    std::string source = mName + "Picked";

    TDatabase db;
    Win32PushFileDialogAnswer(file.c_str());
    ASSERT_EQ(db.Connect(source.c_str(), true).GetCode(), 0);
    auto log = Win32FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].filters[0].first, "Base Database (*.base)");
    EXPECT_EQ(log[0].filters[0].second, "*.base");
    std::string ini = ReadFile(OdbcDirectory() + "/odbc.ini");
    EXPECT_NE(ini.find("[" + source + "]\nDriver=SQLite3\nDatabase=" + file + "\n"), std::string::npos) << ini;

    // The connection reaches the picked file.
    ASSERT_EQ(db.Execute("CREATE TABLE picked (x INTEGER)").GetCode(), 0);
    ASSERT_EQ(db.Execute("INSERT INTO picked VALUES (7)").GetCode(), 0);
    std::ofstream(OdbcDirectory() + "/odbc.ini", std::ios::app)
        << "[" << mName << "Check]\nDriver=SQLite3\nDatabase=" << file << "\n";
    TDatabase check;
    ASSERT_EQ(check.Connect((mName + "Check").c_str(), false).GetCode(), 0);
    TRecordSet rs;
    ASSERT_EQ(check.Query("SELECT x FROM picked", rs).GetCode(), 0);
    EXPECT_EQ(rs.GetIntValue("x"), 7);
}

TEST_F(DatabaseTest, DataSourceRegistrationRefusesNamesAndFilesThatWouldInject) {
    TDatabase db;
    const char* names[] = {"", "x;DRIVER={SQLite3}", "x=y", "x{", "x}", "x\nDriver=SQLite3", "x\r", "[x]"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Win32ClearFileDialogScript();
        Win32PushFileDialogAnswer(mFile.c_str());
        EXPECT_EQ(db.Connect(name, true).GetCode(), 0x10000);
        EXPECT_TRUE(Win32FileDialogLog().empty());
    }

    const std::string bad[] = {"/tmp/a;Driver=x.db", "/tmp/a=b.db", "/tmp/{a}.db", "/tmp/a\nDSN=evil.db"};
    for (const std::string& file : bad) {
        SCOPED_TRACE(file);
        Win32ClearFileDialogScript();
        Win32PushFileDialogAnswer(file.c_str());
        EXPECT_EQ(db.Connect("DravexRefused", true).GetCode(), 0x10000);
        EXPECT_EQ(Win32FileDialogLog().size(), 1u);
    }
    std::string ini = ReadFile(OdbcDirectory() + "/odbc.ini");
    EXPECT_EQ(ini.find("DravexRefused"), std::string::npos);
    EXPECT_EQ(ini.find("evil"), std::string::npos);
}

TEST_F(DatabaseTest, FailedQueryLeavesTheRecordSetClosed) {
    TRecordSet never;
    EXPECT_FALSE(never.HasRecordsRemaining());
    EXPECT_EQ(never.GetIntValue("id"), 0);
    never.MoveToNext(); // no effect, no crash
    never.Update();
    never.Delete();

    ConnectWithUnits();
    TRecordSet rs;
    ASSERT_EQ(mDb.Query("SELECT * FROM units ORDER BY id", rs).GetCode(), 0);
    ASSERT_TRUE(rs.HasRecordsRemaining());
    // A new query replaces what was open.
    ASSERT_EQ(mDb.Query("SELECT * FROM units WHERE id = 2", rs).GetCode(), 0);
    EXPECT_EQ(rs.GetIntValue("id"), 2);

    EXPECT_EQ(mDb.Query("SELECT * FROM no_such_table", rs).GetCode(), 0x10000);
    EXPECT_FALSE(rs.HasRecordsRemaining());
    EXPECT_STREQ(rs.GetStringValue("name"), "");
    EXPECT_EQ(mDb.OpenTable("no_such_table", rs).GetCode(), 0x10000);
    EXPECT_FALSE(rs.HasRecordsRemaining());
    EXPECT_EQ(mDb.Execute("NOT SQL AT ALL").GetCode(), 0x10000);
    // A statement that returns no rows runs, and leaves nothing open.
    EXPECT_EQ(mDb.Query("UPDATE units SET hp = 1 WHERE id = 1", rs).GetCode(), 0);
    EXPECT_FALSE(rs.HasRecordsRemaining());
    EXPECT_EQ(CountRows("SELECT hp AS n FROM units WHERE id = 1"), 1);

    // Queries on a database that is not connected fail the same way.
    TDatabase unconnected;
    EXPECT_EQ(unconnected.Query("SELECT 1 AS n", rs).GetCode(), 0x10000);
    EXPECT_EQ(unconnected.OpenTable("units", rs).GetCode(), 0x10000);
}

TEST_F(DatabaseTest, TableNamesAreTakenAsNames) {
    ConnectWithUnits();
    TRecordSet rs;
    EXPECT_EQ(mDb.OpenTable("units; DROP TABLE units", rs).GetCode(), 0x10000);
    ASSERT_EQ(mDb.Execute("CREATE TABLE \"odd \"\"name\" (x INTEGER)").GetCode(), 0);
    ASSERT_EQ(mDb.Execute("INSERT INTO \"odd \"\"name\" VALUES (5)").GetCode(), 0);
    ASSERT_EQ(mDb.OpenTable("odd \"name", rs).GetCode(), 0);
    EXPECT_EQ(rs.GetIntValue("x"), 5);
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM units"), 2);
}

TEST_F(DatabaseTest, UpdateDeleteAndResyncKeepTheRecordSetInStepWithTheDatabase) {
    ConnectWithUnits();
    TRecordSet table;
    ASSERT_EQ(mDb.OpenTable("units", table).GetCode(), 0);

    // Someone else renames the first unit: renaming it from the stale copy
    // finds the field changed, is dropped, and the other change stays.
    ASSERT_EQ(mDb.Execute("UPDATE units SET name = 'Boss', hp = 5 WHERE id = 1").GetCode(), 0);
    table.SetStringValue("name", "Stale");
    table.Update();
    EXPECT_STREQ(table.GetStringValue("name"), "Guard");
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM units WHERE id = 1 AND name = 'Boss'"), 1);
    // A field nobody else touched is still changed.
    table.SetFloatValue("speed", 2.0f);
    table.Update();
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM units WHERE id = 1 AND name = 'Boss' AND speed = 2"), 1);
    table.ResyncCurrent();
    EXPECT_STREQ(table.GetStringValue("name"), "Boss");
    EXPECT_EQ(table.GetIntValue("hp"), 5);

    // An edit is saved when moving on.
    table.SetIntValue("hp", 9);
    table.MoveToNext();
    EXPECT_EQ(CountRows("SELECT hp AS n FROM units WHERE id = 1"), 9);

    // Deleting the second unit: it stays current (and empty) until the move.
    ASSERT_EQ(table.GetIntValue("id"), 2);
    table.Delete();
    EXPECT_TRUE(table.HasRecordsRemaining());
    EXPECT_EQ(table.GetIntValue("id"), 0);
    table.MoveToNext();
    EXPECT_FALSE(table.HasRecordsRemaining());
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM units"), 1);

    // A new record that is deleted before Update never reaches the database.
    table.AddNew();
    table.SetIntValue("id", 3);
    table.Delete();
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM units"), 1);

    // ResyncAll reads every record again.
    ASSERT_EQ(mDb.OpenTable("units", table).GetCode(), 0);
    ASSERT_EQ(mDb.Execute("UPDATE units SET name = 'Renamed'").GetCode(), 0);
    table.ResyncAll();
    EXPECT_STREQ(table.GetStringValue("name"), "Renamed");
}

TEST_F(DatabaseTest, ChangesReachExactlyOneRowOfOneTable) {
    ASSERT_EQ(mDb.Connect(mName.c_str(), false).GetCode(), 0);
    ASSERT_EQ(mDb.Execute("CREATE TABLE loot (item TEXT, amount INTEGER)").GetCode(), 0);
    ASSERT_EQ(mDb.Execute("INSERT INTO loot VALUES ('gold', 1), ('gold', 1), ('gems', NULL)").GetCode(), 0);
    TRecordSet table;
    ASSERT_EQ(mDb.Query("SELECT * FROM loot", table).GetCode(), 0);
    // Two identical rows: an update cannot tell them apart and is refused.
    table.SetIntValue("amount", 50);
    table.Update();
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM loot WHERE amount = 1"), 2);
    // A unique row (found by its null as well) is changed.
    table.MoveToNext();
    table.MoveToNext();
    table.SetIntValue("amount", 3);
    table.Update();
    EXPECT_EQ(CountRows("SELECT amount AS n FROM loot WHERE item = 'gems'"), 3);

    // Rows of a join belong to no one table: nothing is added or changed.
    ASSERT_EQ(mDb.Execute("CREATE TABLE vaults (item TEXT, vault INTEGER)").GetCode(), 0);
    ASSERT_EQ(mDb.Execute("INSERT INTO vaults VALUES ('gold', 4)").GetCode(), 0);
    TRecordSet join;
    ASSERT_EQ(mDb.Query("SELECT loot.item, loot.amount, vaults.vault FROM loot JOIN vaults "
                        "ON loot.item = vaults.item",
                        join)
                  .GetCode(),
              0);
    join.SetIntValue("amount", 99);
    join.Update();
    EXPECT_EQ(join.GetIntValue("amount"), 1);
    join.AddNew();
    join.Update();
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM loot"), 3);
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM loot WHERE amount = 99"), 0);

    // Nor do rows of a table joined with itself.
    TRecordSet self;
    ASSERT_EQ(mDb.Query("SELECT a.amount, b.amount FROM loot a, loot b WHERE a.item = 'gems'", self).GetCode(), 0);
    self.SetIntValue("amount", 99);
    self.Update();
    EXPECT_EQ(CountRows("SELECT COUNT(*) AS n FROM loot WHERE amount = 99"), 0);
}

TEST_F(DatabaseTest, CopiesShareOneRecordSetThatOutlivesItsDatabase) {
    TRecordSet rs;
    {
        TDatabase db;
        ASSERT_EQ(db.Connect(mName.c_str(), false).GetCode(), 0);
        ASSERT_EQ(db.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER)").GetCode(), 0);
        ASSERT_EQ(db.Execute("INSERT INTO t VALUES (1, 10), (2, 20)").GetCode(), 0);
        ASSERT_EQ(db.OpenTable("t", rs).GetCode(), 0);
        TRecordSet copy(rs);
        copy.MoveToNext();
        EXPECT_EQ(rs.GetIntValue("v"), 20);
        TRecordSet assigned;
        assigned = rs;
        EXPECT_EQ(assigned.GetIntValue("id"), 2);
    } // the copies and the database go first; the record set stays open
    rs.SetIntValue("v", 21);
    rs.Update();
    EXPECT_EQ(rs.GetIntValue("v"), 21);
    rs.Close();
    EXPECT_FALSE(rs.HasRecordsRemaining());
    TDatabase db;
    ASSERT_EQ(db.Connect(mName.c_str(), false).GetCode(), 0);
    TRecordSet check;
    ASSERT_EQ(db.Query("SELECT v FROM t WHERE id = 2", check).GetCode(), 0);
    EXPECT_EQ(check.GetIntValue("v"), 21);
}

} // namespace
