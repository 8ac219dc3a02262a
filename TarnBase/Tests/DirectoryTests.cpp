/*
 * Checks the path functions in tnfs and the TDirectory class against a real file system, in
 * scratch directories. The first tests work on path text; the later ones create, list, date, copy
 * and delete real entries. Both slash and backslash count as separators, and name lookups ignore
 * case even where the file system does not. Tests that use relative paths first move the process
 * into the scratch directory with TCurrentDir.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TarnBase/Files/Directory.h"
#include "TarnBase/Files/RealFile.h"
#include "TestSupport/ScratchDir.h"

using tnfs::TPath;

namespace {

// Runs the test body in `dir` as the current directory.
class TCurrentDir {
public:
    // The old directory is saved in the initializer, before the body changes it. The current
    // directory belongs to the whole process, so the destructor has to put it back. Tests declare
    // this object after the TScratchDir, so it is undone first.
    explicit TCurrentDir(const std::string& dir) : mOld(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~TCurrentDir() { std::filesystem::current_path(mOld); }

private:
    std::filesystem::path mOld;
};

// Converts to std::string so that the checks compare the characters and print them on failure.
std::string S(const TPath& p) { return p.GetData(); }

} // namespace

TEST(TnfsPath, SplitJoinAbsAndTerminate) {
    struct SplitCase {
        const char* path;
        const char* head;
        const char* tail;
    } splits[] = {{"a/b/c", "a/b", "c"}, {"a/b/", "a/b", ""},  {"/a", "/", "a"},
                  {"C:x", "C:", "x"},    {"name", "", "name"}, {"a\\\\b", "a", "b"}};
    // The cut is at the last separator, and a run of separators is dropped from the head. A root
    // slash or a drive with its colon stays in the head, so "/a" gives "/" and "a", and "C:x"
    // gives "C:" and "x".
    for (const SplitCase& c : splits) {
        auto parts = tnfs::path::Split(c.path);
        EXPECT_EQ(S(parts.first), c.head) << c.path;
        EXPECT_EQ(S(parts.second), c.tail) << c.path;
    }
    struct JoinCase {
        const char* a;
        const char* b;
        const char* joined;
    } joins[] = {{"a", "b", "a/b"}, {"C:", "/x", "C:/x"},  {"C:/a", "/b", "/b"},
                 {"a", "", "a/"},   {"C:", "x", "C:x"},    {"dir", "C:/x", "C:/x"},
                 {"", "b", "b"},    {"C:/", "/x", "C:/x"}, {"a/", "b", "a/b"}};
    // An absolute second path replaces the first, as in "C:/a" with "/b". A first path that is
    // just a drive is kept, so "C:" with "/x" gives "C:/x". An empty second path only adds the
    // separator, and "C:" with "x" gets none.
    for (const JoinCase& c : joins) EXPECT_EQ(S(tnfs::path::Join(c.a, c.b)), c.joined) << c.a << " + " << c.b;
    for (const char* p : {"/x", "\\x", "C:/x"}) EXPECT_TRUE(tnfs::path::IsAbs(p)) << p;
    // A drive without a separator after it is relative to that drive's current directory, so "C:x"
    // is not absolute.
    for (const char* p : {"C:x", "x", ""}) EXPECT_FALSE(tnfs::path::IsAbs(p)) << p;
    TPath empty;
    EXPECT_EQ(S(tnfs::path::Terminate(empty)), "/");
    TPath done("a\\");
    EXPECT_EQ(S(tnfs::path::Terminate(done)), "a\\");
}

TEST(TnfsPath, MakeAbsoluteFoldsDots) {
    TScratchDir dir;
    TCurrentDir here(dir.Path());
    TPath p("x/../y/./z");
    // x does not exist, so ".." is folded in the text alone. The expected value asks for the
    // current directory again, because the system may report it differently from dir.Path(), for
    // example when a link is involved.
    EXPECT_EQ(S(tnfs::path::MakeAbsolute(p)), std::filesystem::current_path().string() + "/y/z");
}

TEST(TDirectoryTest, PathsAreTerminatedAndWalked) {
    EXPECT_EQ(S(TDirectory("data").GetPath()), "data/");
    EXPECT_EQ(S(TDirectory("data\\").GetPath()), "data\\");
    TDirectory d("a/b/c");
    EXPECT_EQ(S(d.GetLeaf()), "c");
    TPath leaf;
    // The leaf handed back ends in a separator, unlike the result of GetLeaf.
    EXPECT_TRUE(d.MoveToParentDirectory(leaf));
    EXPECT_EQ(S(d.GetPath()), "a/b/");
    EXPECT_EQ(S(leaf), "c/");
    TDirectory top("c");
    // A single relative component has no parent in its text, so there is no leaf and the move
    // fails.
    EXPECT_TRUE(top.GetLeaf().IsEmpty());
    EXPECT_FALSE(top.MoveToParentDirectory());
    TDirectory rooted("/a");
    EXPECT_TRUE(rooted.MoveToParentDirectory());
    EXPECT_EQ(S(rooted.GetPath()), "/");
}

TEST(TnfsCreatePath, CreatesLevelsBelowAnExistingFirstComponent) {
    TScratchDir dir;
    TCurrentDir here(dir.Path());
    EXPECT_TRUE(tnfs::CreatePath("./a/b"));
    EXPECT_TRUE(std::filesystem::is_directory("a/b"));
    EXPECT_TRUE(tnfs::CreatePath("./a/b"));
    EXPECT_FALSE(tnfs::CreatePath("./c/d/")); // created, but the last step finds it present
    EXPECT_TRUE(std::filesystem::is_directory("c/d"));
    EXPECT_TRUE(tnfs::CreatePath("./c/d/"));
    // The first component is expected to exist and is not created, so nothing is made here. The
    // "./" in the calls above provides one that exists.
    EXPECT_FALSE(tnfs::CreatePath("e/f"));
    EXPECT_FALSE(std::filesystem::exists("e"));
}

TEST(TnfsCreateDirectoryOf, CreatesAFilesDirectoryChainRelativeOrAbsolute) {
    TScratchDir dir;
    TCurrentDir here(dir.Path());
    EXPECT_TRUE(tnfs::CreateDirectoryOf("e/f/log.txt")); // where CreatePath("e/f") stops
    EXPECT_TRUE(std::filesystem::is_directory("e/f"));
    EXPECT_TRUE(tnfs::CreateDirectoryOf((dir / "g\\h/x.log").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "g/h"));
    // A name without a directory part leaves nothing to create, which counts as success. The file
    // itself is not created.
    EXPECT_TRUE(tnfs::CreateDirectoryOf("bare.log"));
    EXPECT_FALSE(std::filesystem::exists("bare.log"));
    dir.WriteFile("file", "x");
    EXPECT_FALSE(tnfs::CreateDirectoryOf("file/x.log"));
}

TEST(TDirectoryTest, DeleteAllContentsRemovesReadOnlyEntriesButNotLinkTargets) {
    TScratchDir dir;
    dir.WriteFile("top/ro.txt", "x");
    dir.WriteFile("top/sub/deep/f.txt", "y");
    dir.WriteFile("outside/keep.txt", "z");
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "top/link").c_str()), 0);
    EXPECT_TRUE(tnfs::SetWriteable((dir / "top/ro.txt").c_str(), false));
    // On POSIX systems, entries cannot normally be removed from a directory without write
    // permission, so the deletion has to restore it on the way down.
    EXPECT_TRUE(tnfs::SetWriteable((dir / "top/sub/deep").c_str(), false));
    EXPECT_TRUE(tnfs::IsReadOnly((dir / "top/ro.txt").c_str()));
    TDirectory top((dir / "top").c_str());
    EXPECT_TRUE(top.DeleteAllContents());
    EXPECT_TRUE(top.DirExists());
    EXPECT_EQ(top.NumberOfFiles(), 2); // "." and ".."
    EXPECT_TRUE(std::filesystem::exists(dir / "outside/keep.txt"));
}

TEST(TDirectoryTest, EnumeratesSortedAndReportsEntries) {
    TScratchDir dir;
    dir.WriteFile("b.txt", "12345");
    dir.WriteFile("A.txt", "1");
    std::filesystem::create_directory(dir / "sub");
    TDirectory d(dir.Path().c_str());
    // The two text files, sub, "." and "..".
    EXPECT_EQ(d.NumberOfFiles(), 5);
    TLibVector<TPath> names;
    d.GetFiles("*.TXT", names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(S(names[0]), "A.txt");
    EXPECT_EQ(S(names[1]), "b.txt");
    int size = 0;
    // GetFiles leaves the enumeration on its last match, so size and path without a name refer to
    // b.txt until EndGetFile ends it.
    EXPECT_TRUE(static_cast<bool>(d.GetFileSize(size)));
    EXPECT_EQ(size, 5);
    EXPECT_EQ(S(d.FilePath()), dir / "b.txt");
    EXPECT_TRUE(d.EndGetFile());
    EXPECT_FALSE(static_cast<bool>(d.GetFileSize(size)));
    ASSERT_TRUE(d.GetFirstFile("s*"));
    EXPECT_TRUE(d.IsADirectory());
    EXPECT_FALSE(d.GetNextFile());
    EXPECT_EQ(d.GetFileSize("b.txt"), 5u);
    // A missing file gives 0, the same as an empty one.
    EXPECT_EQ(d.GetFileSize("missing"), 0u);
}

TEST(TDirectoryTest, SubdirectoriesFilesAndTimes) {
    TScratchDir dir;
    TDirectory d(dir.Path().c_str());
    EXPECT_FALSE(d.MoveToSubdirectory("nothere", false));
    // A copy, so that d stays in the scratch directory for the rest of the test.
    TDirectory forced = d;
    EXPECT_TRUE(forced.MoveToSubdirectory("nothere", true));
    EXPECT_EQ(S(forced.GetPath()), dir / "nothere/");

    EXPECT_TRUE(d.Touch("new.txt"));
    EXPECT_TRUE(d.Exists("NEW.TXT"));
    TFileTime written;
    EXPECT_TRUE(static_cast<bool>(d.GetFileTime("new.txt", written)));
    EXPECT_TRUE(written.IsEqual(TFileTime::Now(), 5000));

    TFileTime old(uint64_t(130000000000000000ull));
    EXPECT_TRUE(static_cast<bool>(d.SetFileTime("new.txt", old, tnfs::LastWriteTime)));
    EXPECT_TRUE(d.IsNewerThan("new.txt", TFileTime(uint64_t(1))));
    // The comparison is strict: a file with exactly the given time is not newer.
    EXPECT_FALSE(d.IsNewerThan("new.txt", old));
    EXPECT_FALSE(static_cast<bool>(d.GetFileTime("missing", written)));

    TRealFile* out = d.CreateWriteHandle("w.bin");
    ASSERT_NE(out, nullptr);
    out->Write("abc", 3);
    out->Close();
    // The caller owns the handle and deletes it after closing. A failed open returns null, as
    // shown below for the renamed file.
    delete out;
    EXPECT_TRUE(d.IsNewerThan("w.bin", d, "new.txt"));
    EXPECT_TRUE(d.Rename("w.bin", "r.bin"));
    EXPECT_EQ(d.CreateReadHandle("w.bin"), nullptr);
    TRealFile* in = d.CreateReadHandle("R.BIN");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->Length(), 3);
    in->Close();
    delete in;
    EXPECT_TRUE(d.Copy(d, "r.bin", "c.bin"));
    EXPECT_TRUE(tnfs::IsFile(d.FilePath("c.bin")));
    // With false as the last argument an existing target is not overwritten, and c.bin is there
    // from the copy above.
    EXPECT_FALSE(tnfs::Copy(d.FilePath("r.bin"), d.FilePath("c.bin"), false));
    EXPECT_TRUE(d.SetHidden("c.bin", true));
    EXPECT_TRUE(tnfs::IsHidden(d.FilePath("c.bin")));
    EXPECT_EQ(TDirectory::OpenNewDirectory(d.FilePath("c.bin")), nullptr);
}

TEST(Tnfs, TempFilenameCreatesAnEmptyFileHere) {
    TScratchDir dir;
    TCurrentDir here(dir.Path());
    TPath name = tnfs::TempFilename();
    ASSERT_FALSE(name.IsEmpty());
    EXPECT_EQ(S(name).substr(0, 5), ".\\tnt");
    EXPECT_TRUE(tnfs::IsFile(name));
    // The first file still exists, so the second call has to find another name.
    EXPECT_NE(S(tnfs::TempFilename()), S(name));
}
