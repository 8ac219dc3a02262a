#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Win32/windows.h"
#include "TestSupport/ScratchDir.h"

namespace {

// Keeps the names in the order the search delivers them, so callers can check sorting. When
// nothing matches it returns at once, which leaves the error of FindFirstFileA for the caller to
// read.
std::vector<std::string> Scan(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled data with the first match, so the name is taken before the
    // next one is asked for.
    do names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    // Tells a search that ran out of names from one that broke off with a failure.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);
    return names;
}

} // namespace

TEST(Win32ResolvePath, FindsComponentsWithoutRegardToCase) {
    TScratchDir dir;
    dir.WriteFile("data/sub/file.txt", "x");
    // The answer carries the spelling found on disk and forward slashes, whatever the caller
    // wrote.
    EXPECT_EQ(Win32ResolvePath((dir.Path() + "\\DATA\\Sub\\File.TXT").c_str()), dir / "data/sub/file.txt");
    // Missing components are kept as written; a trailing separator stays.
    EXPECT_EQ(Win32ResolvePath((dir.Path() + "\\Data\\New\\").c_str()), dir / "data/New/");
}

// The three names can stand side by side because the file system tells case apart. Abc is there
// exactly as asked; aBC is not, and capitals sort before small letters in byte order, so ABC comes
// before Abc and abc.
TEST(Win32ResolvePath, PrefersTheExactNameThenTheFirstInByteOrder) {
    TScratchDir dir;
    dir.WriteFile("abc", "1");
    dir.WriteFile("ABC", "2");
    dir.WriteFile("Abc", "3");
    EXPECT_EQ(Win32ResolvePath((dir.Path() + "/Abc").c_str()), dir / "Abc");
    EXPECT_EQ(Win32ResolvePath((dir.Path() + "/aBC").c_str()), dir / "ABC");
}

namespace {
// Sets a folder's modification time `secondsAgo` in the past, as if it was
// last changed then.
void AgeFolder(const std::string& path, int secondsAgo) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    // utimensat takes the access time first and the modification time second; both get the same
    // value here.
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
} // namespace

// A folder's listing, once read for a name of another case, answers later
// names until the folder changes.
TEST(Win32ResolvePath, KnownListingsFollowChangesToTheFolder) {
    TScratchDir dir;
    dir.WriteFile("data/unit.ini", "x");
    std::string data = dir / "data";
    // An old time makes the folder look long unchanged. The later calls use 1800 and 900 seconds,
    // so the folder's time differs from the one seen before, as it would after a real change.
    AgeFolder(data, 3600);
    EXPECT_EQ(Win32ResolvePath((data + "/UNIT.INI").c_str()), data + "/unit.ini");
    EXPECT_EQ(Win32ResolvePath((data + "/unit.ini").c_str()), data + "/unit.ini");
    // A name absent from the listing comes back as written, not as an error.
    EXPECT_EQ(Win32ResolvePath((data + "/Missing.ini").c_str()), data + "/Missing.ini");

    dir.WriteFile("data/Other.ini", "y"); // a new name
    EXPECT_EQ(Win32ResolvePath((data + "/OTHER.INI").c_str()), data + "/Other.ini");
    AgeFolder(data, 1800);
    EXPECT_EQ(Win32ResolvePath((data + "/other.ini").c_str()), data + "/Other.ini");

    // The spelling unit.ini was a correct answer until now; a remembered listing that is not read
    // again would still give it.
    ASSERT_TRUE(std::filesystem::remove(data + "/unit.ini")); // a name replaced by another case
    dir.WriteFile("data/UNIT.ini", "z");
    AgeFolder(data, 900);
    EXPECT_EQ(Win32ResolvePath((data + "/unit.ini").c_str()), data + "/UNIT.ini");
    // A name just made in a folder read moments ago is found as well.
    dir.WriteFile("data/New.ini", "n");
    EXPECT_EQ(Win32ResolvePath((data + "/NEW.INI").c_str()), data + "/New.ini");
    EXPECT_EQ(Win32ResolvePath((data + "/new.INI").c_str()), data + "/New.ini");
}

// A folder found under another case is remembered for the names looked for
// in it, and found again when a folder of the written case is made, or the
// found one goes or is renamed.
TEST(Win32ResolvePath, KnownFoldersFollowChangesAboveThem) {
    TScratchDir dir;
    dir.WriteFile("data/saves/a.lay", "x");
    AgeFolder(dir.Path(), 3600);
    AgeFolder(dir / "data", 3600);
    std::string written = dir.Path() + "/DATA/Saves/";
    // The second round repeats the same questions, so an answer from memory has to equal the one
    // first found on disk. The file b.tmp does not exist, yet its folder is still resolved and the
    // name is added as written.
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(Win32ResolvePath((written + "b.tmp").c_str()), dir / "data/saves/b.tmp");
        EXPECT_EQ(Win32ResolvePath((written + "A.LAY").c_str()), dir / "data/saves/a.lay");
    }

    // Another case made beside the found one, first in byte order, and the
    // written case itself.
    dir.WriteFile("Data/Saves/c.lay", "y");
    // Both Data and data now fit DATA without being equal to it, and Data wins because it sorts
    // first.
    EXPECT_EQ(Win32ResolvePath((written + "b.tmp").c_str()), dir / "Data/Saves/b.tmp");
    dir.WriteFile("DATA/Saves/c.lay", "y");
    // An exact match beats byte order, so the folder just made takes over from Data.
    EXPECT_EQ(Win32ResolvePath((written + "b.tmp").c_str()), dir / "DATA/Saves/b.tmp");
    std::filesystem::remove_all(dir / "DATA");
    std::filesystem::remove_all(dir / "Data");
    // With both newer folders gone the answer must return to data, not point into a removed
    // folder.
    EXPECT_EQ(Win32ResolvePath((written + "a.lay").c_str()), dir / "data/saves/a.lay");

    AgeFolder(dir.Path(), 1800);
    AgeFolder(dir / "data", 1800);
    EXPECT_EQ(Win32ResolvePath((written + "a.lay").c_str()), dir / "data/saves/a.lay");
    // Renaming saves and making SAVES change data but not the folder above it, so looking at the
    // top folder alone would miss both.
    std::filesystem::rename(dir / "data/saves", dir / "data/old");
    dir.WriteFile("data/SAVES/d.lay", "z");
    EXPECT_EQ(Win32ResolvePath((written + "D.lay").c_str()), dir / "data/SAVES/d.lay");
    // Below a missing folder nothing is looked up.
    EXPECT_EQ(Win32ResolvePath((dir.Path() + "/Data/None/X.lay").c_str()), dir / "data/None/X.lay");
}

TEST(Win32ResolvePath, MapsDriveLettersToTheirRoots) {
    TScratchDir dir;
    dir.WriteFile("Game/Data.bin", "x");
    // The letter's case does not matter: the root is set with c, used as C: and c:, and cleared
    // with C.
    Win32SetDriveRoot('c', dir.Path().c_str());
    EXPECT_EQ(Win32ResolvePath("C:\\game\\DATA.BIN"), dir / "Game/Data.bin");
    EXPECT_EQ(Win32ResolvePath("c:/"), dir.Path() + "/");
    // Without this, later tests in the process would resolve C: into this test's folder.
    Win32SetDriveRoot('C', nullptr);
}

TEST(Win32Find, ScansSortedWithDotEntriesFirst) {
    TScratchDir dir;
    // Created out of order, so the sorting seen below must come from the search itself.
    for (const char* name : {"b.txt", "A.txt", "c.dat", "!first"}) dir.WriteFile(name, "");
    std::filesystem::create_directory(dir / "Sub");
    // Byte order puts capitals before small letters, so Sub precedes b.txt. The dot entries come
    // ahead of everything, even of !first, although ! sorts before a dot.
    std::vector<std::string> all = {".", "..", "!first", "A.txt", "Sub", "b.txt", "c.dat"};
    // The pattern *.* also matches names without a dot, such as Sub, and therefore gives the same
    // list as a single star.
    EXPECT_EQ(Scan(dir.Path() + "\\*.*"), all);
    EXPECT_EQ(Scan(dir.Path() + "\\*"), all);
    EXPECT_EQ(Scan(dir.Path() + "\\*.TXT"), (std::vector<std::string>{"A.txt", "b.txt"}));
    EXPECT_EQ(Scan(dir.Path() + "\\?.dat"), (std::vector<std::string>{"c.dat"}));
    EXPECT_TRUE(Scan(dir.Path() + "\\*.none").empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Win32Wildcard, MatchesLikeWindows) {
    // A question mark stands for exactly one character, so a?c refuses ac, while a star takes any
    // number. The pattern has to cover the whole name, which is why *.txt refuses a.txt.bak. In
    // x*y*z against xaybz the stars take a and b.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true}, {"*.txt", "A.TXT", true},      {"a?c", "abc", true},     {"a?c", "ac", false},
        {"*b*", "abc", true},   {"*.txt", "a.txt.bak", false}, {"x*y*z", "xaybz", true}, {"", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Win32MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Win32File, ReadOnlyFilesRefuseWritesAndDeletion) {
    TScratchDir dir;
    dir.WriteFile("ro.txt", "data");
    // Spelled in another case than the file on disk, so the calls below also have to find it by
    // its other name.
    std::string name = dir / "RO.TXT";
    ASSERT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributesA(name.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA(name.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Deletion is refused as long as the attribute is set; clearing it is what lets the next call
    // succeed.
    ASSERT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(name.c_str()));
    EXPECT_EQ(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32File, HandlesReadWriteSeekAndSize) {
    TScratchDir dir;
    std::string name = dir / "f.bin";
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
    EXPECT_EQ(n, 5u);
    // Reading from offset 1 of five bytes leaves four, so a request for eight succeeds with n = 4
    // and the text "ello".
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
    char buf[8] = {};
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "ello");
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr)); // at the end: success, nothing read
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    // SetEndOfFile cuts the file at the file pointer, so moving to 2 first turns five bytes into
    // two.
    SetFilePointer(h, 2, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 2u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(CreateFileA((dir / "missing").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Opening an existing file to read: names of another case and folders are
// handled as by any other open, and the size is read again unless the
// handle shares writing with nobody.
TEST(Win32File, OpeningToReadFindsOtherCaseRefusesFoldersAndSizesBySharing) {
    TScratchDir dir;
    dir.WriteFile("Data/Unit.ini", "abc");
    HANDLE other = CreateFileA((dir.Path() + "\\data\\UNIT.INI").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(other, nullptr), 3u);
    EXPECT_TRUE(CloseHandle(other));

    // A plain open refuses a folder with access denied; FILE_FLAG_BACKUP_SEMANTICS is what makes
    // the next open succeed.
    EXPECT_EQ(CreateFileA((dir / "Data").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE folder = CreateFileA((dir / "Data").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(folder));

    std::string name = dir / "Data/Unit.ini";
    // Both handles share reading and writing, so the writer can open the file while this one stays
    // open.
    HANDLE shared =
        CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(shared, INVALID_HANDLE_VALUE);
    HANDLE writer = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    SetFilePointer(writer, 0, nullptr, FILE_END);
    EXPECT_TRUE(WriteFile(writer, "de", 2, &n, nullptr));
    // The file grew from 3 to 5 bytes through the other handle, so a size remembered since this
    // one was opened would be wrong.
    EXPECT_EQ(GetFileSize(shared, nullptr), 5u);
    EXPECT_TRUE(CloseHandle(writer));
    EXPECT_TRUE(CloseHandle(shared));
}

// The file pointer is remembered by the handle; reads and writes at an
// offset of their own leave it where it was.
TEST(Win32File, FilePointerFollowsEveryMove) {
    TScratchDir dir;
    std::string name = dir / "p.bin";
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    // A move by zero from FILE_CURRENT changes nothing and returns the position, here 10 after the
    // ten bytes written.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "0123");
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    // The read takes its position from the structure: from offset 8 two of the ten bytes remain,
    // "89". The handle's own pointer is still 4 afterwards, so the plain read that follows starts
    // there and gets "456789".
    OVERLAPPED at = {};
    at.Offset = 8;
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, &at));
    EXPECT_EQ(std::string(buf, n), "89");
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u);
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "456789");
    // Three before the end of ten bytes is 7. Writing two bytes there replaces the 7 and the 8,
    // moves the pointer to 9 and leaves the last digit in place.
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    ASSERT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 9u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "0123456ab9");
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Win32File, SymbolicLinksAreRemovedNotFollowed) {
    TScratchDir dir;
    dir.WriteFile("target/keep.txt", "x");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    // A link to a folder reports both attributes, so code that walks folders can recognise it
    // before descending.
    DWORD attributes = GetFileAttributesA((dir / "link").c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // The target still holds a file, so removing the link must leave the folder and its contents
    // alone.
    EXPECT_TRUE(RemoveDirectoryA((dir / "link").c_str()));
    EXPECT_TRUE(std::filesystem::exists(dir / "target/keep.txt"));
}

TEST(Win32FileTime, CalendarConversionsRoundTrip) {
    // The third field is the day of the week and is given as 0 here. The conversion ignores it,
    // and the way back works out 1 from the date.
    SYSTEMTIME st{2004, 5, 0, 17, 13, 45, 2, 123};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2004);
    EXPECT_EQ(back.wMonth, 5);
    EXPECT_EQ(back.wDay, 17);
    EXPECT_EQ(back.wDayOfWeek, 1); // a Monday
    EXPECT_EQ(back.wMilliseconds, 123);
    // 2003 is no leap year, so 29 February does not exist and the conversion refuses it.
    SYSTEMTIME bad{2003, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    // The low half comes first in FILETIME, so this sets the top bit of the 64-bit value, which is
    // beyond the accepted range.
    FILETIME top{0, 0x80000000u};
    EXPECT_FALSE(FileTimeToSystemTime(&top, &back));
}

TEST(Win32FileTime, LocalShiftFollowsTheZoneBothWays) {
    const char* saved = std::getenv("TZ");
    // Copied before setenv, which may invalidate the text getenv returned; afterwards saved only
    // tells whether the variable existed.
    std::string previous = saved ? saved : "";
    // POSIX zone strings count westward, so the minus sign means east of UTC.
    setenv("TZ", "UTC-2", 1); // two hours east of UTC, no summer time
    tzset();
    SYSTEMTIME st{2004, 5, 0, 17, 13, 45, 2, 123};
    FILETIME utc, local, back;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    // Joins the halves into one number, because a difference taken on each half would lose the
    // borrow between them.
    auto units = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME counts units of 100 nanoseconds, 10,000,000 to a second, so two hours are
    // 72,000,000,000 units.
    EXPECT_EQ(units(local) - units(utc), 2ull * 3600 * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(units(back), units(utc));
    FILETIME start{0, 0}; // 1601 local time lies before 1601 UTC here
    // Going back to UTC subtracts two hours from zero, which an unsigned time cannot hold.
    EXPECT_FALSE(LocalFileTimeToFileTime(&start, &back));
    EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, &local));
    EXPECT_FALSE(LocalFileTimeToFileTime(&local, nullptr));
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library takes up the restored zone when tzset runs.
    tzset();
}
