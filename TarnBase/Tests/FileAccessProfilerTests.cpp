// The file access profiler: records made from disk and from resource
// locations, the access log, cluster arithmetic and the CSV reports.
#include "TarnBase/Files/FileAccessProfiler.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/ResourceDataLocation.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef TFileProfiler P;

// Resources: "hero.tga" is a file of its own, "walk.anm" lies 100 bytes into
// "pack.erb".
class TFakeLocator : public TResourceDataLocator_I {
public:
    // Must be set before the first lookup and carries no closing slash, since the paths below add
    // their own.
    std::string dir;
    bool GetResourceDataLocation(uint32_t id, TName& path, uint64_t& offset, uint32_t& size) override {
        if (id == TResource::StrToID("hero.tga")) {
            path = (dir + "/hero.tga").c_str();
            offset = 0;
            size = 40;
            return true;
        }
        if (id == TResource::StrToID("walk.anm")) {
            path = (dir + "/pack.erb").c_str();
            offset = 100;
            size = 25;
            return true;
        }
        // For an unknown ID the output arguments are left as they were, so a caller may read them
        // only after a true result.
        return false;
    }
    TName& GetResourceFileName(TName& out, uint32_t id) override {
        // Only walk.anm has a name here. Other IDs, hero.tga included, give an empty string, so
        // the caller has to supply their name or do without.
        return out = id == TResource::StrToID("walk.anm") ? "walk.anm" : "";
    }
};

// Whether the host file system gives the file's place on the volume.
bool HostMapsClusters(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    // A fiemap ends in an array of extents without a size of its own, so the buffer adds room for
    // one. It is aligned for the 64-bit fields and zeroed, which also makes the query start at
    // byte 0.
    alignas(8) unsigned char buffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buffer);
    map->fm_length = FIEMAP_MAX_OFFSET;
    // The test files have only just been written and may still wait in memory without a place on
    // the volume. The sync flag has them written out before the map is read.
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    // Since there is room for one extent, a count of 1 means at least one and says nothing about
    // fragmentation. The flags rule out extents whose physical address is unknown or can't be
    // turned into a cluster number: data stored inline, unaligned or encoded.
    const bool mapped = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents == 1 &&
                        !(map->fm_extents[0].fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DATA_INLINE |
                                                         FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_ENCODED));
    ::close(fd);
    return mapped;
}

// Gives each test a scratch directory with three files, a locator that knows two resources and a
// new profiler that isn't logging yet. The current directory, the locator and the sector size are
// process-wide, so SetUp changes them and TearDown has to put them back.
class FileProfiler : public testing::Test {
protected:
    void SetUp() override {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(mDir.Path()); // the reports go to the current directory
        mDir.WriteFile("hero.tga", std::string(40, 'h'));
        mDir.WriteFile("pack.erb", std::string(500, 'p'));
        mDir.WriteFile("model.tga.bin", std::string(64, 'm'));
        mLocator.dir = mDir.Path();
        // The locator is installed by address, so mLocator must stay alive until TearDown puts the
        // previous one back.
        mPreviousLocator = SetResourceDataLocator(&mLocator);
        Win32SetSectorSize(4096);
        mProfiler = new TFileProfiler;
    }
    void TearDown() override {
        // The profiler goes first, while the locator and the current directory it worked with are
        // still in place.
        delete mProfiler;
        Win32SetSectorSize(0);
        SetResourceDataLocator(mPreviousLocator);
        std::filesystem::current_path(mPrevious);
    }
    // Keeps only lines closed by a newline: "a\nb" gives just "a". The row counts in the tests
    // therefore also prove that the last row is terminated. Empty lines are kept.
    std::vector<std::string> Lines(const std::string& leaf) {
        std::vector<std::string> lines;
        std::string text = mDir.ReadFile(leaf), line;
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return lines;
    }
    std::string Model() { return mDir / "model.tga.bin"; }

    TScratchDir mDir;
    std::filesystem::path mPrevious;
    TFakeLocator mLocator;
    TResourceDataLocator_I* mPreviousLocator = nullptr;
    TFileProfiler* mProfiler = nullptr;
};

TEST_F(FileProfiler, RecordsComeFromDiskAndFromResourceLocations) {
    uint32_t hero = TResource::StrToID("hero.tga");
    // some/dir doesn't exist below the current directory. The record can still be made because the
    // ID derived from the last part of the path is known to the locator, which supplies the real
    // file.
    EXPECT_EQ(mProfiler->AddFile(0, "some/dir/hero.tga"), hero); // the ID made from the name
    ASSERT_NE(mProfiler->GetFileRecord(hero), nullptr);
    EXPECT_EQ(mProfiler->GetFileRecord(hero)->size, 40u);
    EXPECT_FALSE(mProfiler->GetFileRecord(hero)->insideContainer);

    uint32_t walk = TResource::StrToID("walk.anm");
    EXPECT_EQ(mProfiler->AddFile(walk, nullptr), walk); // the name is asked of the locator
    const P::TFileRecord* inside = mProfiler->GetFileRecord(walk);
    // Nobody asked for pack.erb. Adding walk.anm also records the container, under the ID made
    // from its own file name.
    const P::TFileRecord* pack = mProfiler->GetFileRecord(TResource::StrToID("pack.erb"));
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(pack, nullptr);
    // A resource inside a container gets a path that treats the container as a directory.
    EXPECT_EQ(std::string(inside->path.GetData()), mDir / "pack.erb/walk.anm");
    EXPECT_TRUE(inside->insideContainer);
    EXPECT_EQ(inside->size, 25u);
    EXPECT_EQ(inside->parent, pack);
    // The 500 bytes are the container's size on disk; the locator only ever reports the 25 bytes
    // of the resource inside it.
    EXPECT_EQ(pack->size, 500u);

    // Neither the locator nor the disk knows this file. AddFile answers 0 and stores nothing, even
    // though the caller gave an ID.
    EXPECT_EQ(mProfiler->AddFile(12345, "unknown.dat"), 0u);
    EXPECT_EQ(mProfiler->GetFileRecord(12345), nullptr);
    // The runs are the host file system's extents where it keeps them; a
    // file without runs has no fragments and every cluster is 0.
    const P::TFileRecord* record = mProfiler->GetFileRecord(hero);
    if (HostMapsClusters("hero.tga")) {
        ASSERT_EQ(mProfiler->GetNumFrags(hero, nullptr), 1);
        EXPECT_NE(record->runs[0].firstCluster, 0);
        EXPECT_EQ(record->clusters, 1u);
        // Byte 10 lies in the first cluster of the first run, so the answer is that run's first
        // cluster with nothing added.
        EXPECT_EQ(mProfiler->GetCluster(hero, 10).QuadPart, record->runs[0].firstCluster);
    } else {
        EXPECT_EQ(mProfiler->GetNumFrags(hero, nullptr), 0);
        EXPECT_EQ(mProfiler->GetCluster(hero, 10).QuadPart, 0);
    }
    // An unknown ID gives cluster 0 as well, so 0 alone doesn't tell a missing record from a file
    // without a map.
    EXPECT_EQ(mProfiler->GetCluster(777, 0).QuadPart, 0);
}

// The fixture never calls StartLogging, so these calls must leave no trace: no log entries, no
// load time, and not even a file record.
TEST_F(FileProfiler, NothingIsRecordedWhileLoggingIsOff) {
    mProfiler->OpenFile(5, Model().c_str(), P::SysAsync);
    mProfiler->ReadFile(5, 0, 10, P::SysAsync);
    mProfiler->CloseFile(5, P::SysAsync);
    mProfiler->ImportFile(TResource::StrToID("hero.tga"), P::SysImport);
    EXPECT_TRUE(mProfiler->GetAccessLog().empty());
    EXPECT_EQ(mProfiler->GetFileRecord(5), nullptr);
    EXPECT_EQ(mProfiler->GetFileRecord(TResource::StrToID("hero.tga")), nullptr);
    EXPECT_EQ(mProfiler->GetLoadTimer(), TTime::Zero);
}

TEST_F(FileProfiler, AccessLogAndLoadTimer) {
    mProfiler->StartLogging();
    mProfiler->OpenFile(5, Model().c_str(), P::SysAsync);
    mProfiler->ReadFile(5, 8, 16, P::SysAsync);
    mProfiler->ReadFile(6, 0, 1, P::SysAsync); // unknown file: not recorded
    mProfiler->CloseFile(5, P::SysAsync);
    mProfiler->OpenFile(5, Model().c_str(), P::SysAsync);

    const TLibVector<P::TAccessRecord>& log = mProfiler->GetAccessLog();
    // Five calls leave four entries, because the read of file 6, which was never opened, is
    // dropped.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].type, P::AccessOpen);
    EXPECT_EQ(log[1].type, P::AccessRead);
    EXPECT_EQ(log[1].offset, 8);
    EXPECT_EQ(log[1].byteCount, 16);
    EXPECT_EQ(log[2].type, P::AccessClose);
    const P::TFileRecord* record = mProfiler->GetFileRecord(5);
    ASSERT_NE(record, nullptr);
    // Accesses count opens: two opens give 2, and the read between them adds nothing.
    EXPECT_EQ(record->accesses, 2);
    EXPECT_EQ(record->size, 64u);
    // Only the completed open and close pair counts. The second open has no close yet and adds no
    // time.
    EXPECT_EQ(mProfiler->GetLoadTimer(), log[2].time - log[0].time);

    // A file opened without an ID and unknown to the resources files under the
    // ID made from its name.
    mProfiler->OpenFile(0, Model().c_str(), P::SysImport);
    // Records are kept by ID and not by path, so the same file now has two: one under 5 and one
    // under the ID of its name.
    ASSERT_NE(mProfiler->GetFileRecord(TResource::StrToID("model.tga.bin")), nullptr);
    EXPECT_EQ(mProfiler->GetFileRecord(0), nullptr);

    mProfiler->StopLogging();
    mProfiler->StartLogging(); // a new log; the records stay
    EXPECT_TRUE(mProfiler->GetAccessLog().empty());
    EXPECT_NE(mProfiler->GetFileRecord(5), nullptr);
}

TEST_F(FileProfiler, ClusterLengthAndTypeText) {
    if (mProfiler->GetClusterSize() != 4096) GTEST_SKIP() << "the host's clusters are not 4 KB";
    // The length is rounded up to whole clusters: 4096 bytes still fit in one, and 4097 need a
    // second.
    EXPECT_EQ(mProfiler->GetClusterLength(1), 1);
    EXPECT_EQ(mProfiler->GetClusterLength(4096), 1);
    EXPECT_EQ(mProfiler->GetClusterLength(4097), 2);

    // The expected texts follow one rule: drop a closing .bin, whatever its case, then take what
    // comes after the first dot, or the whole name if there is no dot. So a.b.tga.bin gives b.tga
    // and plain.bin gives plain. Letter case is kept.
    struct {
        const char* name;
        const char* type;
    } cases[] = {{"stem.tga.bin", "tga"},  {"stem.wav", "wav"}, {"STEM.DDS.BIN", "DDS"},
                 {"a.b.tga.bin", "b.tga"}, {"noext", "noext"},  {"plain.bin", "plain"}};
    for (const auto& c : cases) EXPECT_STREQ(P::GetFileTypeString(P::TName(c.name)).GetData(), c.type) << c.name;
}

TEST_F(FileProfiler, LoadTimeLogsAreNumberedAndSkipReopenedImports) {
    uint32_t hero = TResource::StrToID("hero.tga");
    mProfiler->StartLogging();
    mProfiler->ImportFile(hero, P::SysImport); // opened later: no import row
    mProfiler->OpenFile(5, Model().c_str(), P::SysAsync);
    mProfiler->CloseFile(5, P::SysAsync);
    mProfiler->OpenFile(hero, nullptr, P::SysImport);
    mProfiler->CloseFile(hero, P::SysImport);
    mProfiler->ImportFile(TResource::StrToID("walk.anm"), P::SysImport); // never opened

    // Each call looks for a free number, so the second writes _001 beside _000. The combined log
    // counts separately and starts at _000 again.
    mProfiler->WriteLogfile_LoadTime();
    mProfiler->WriteLogfile_LoadTime();
    mProfiler->WriteLogfile_ImportsAndLoads();
    EXPECT_TRUE(std::filesystem::exists(mDir / "LoadTimeLog_000.csv"));
    EXPECT_TRUE(std::filesystem::exists(mDir / "LoadTimeLog_001.csv"));
    EXPECT_FALSE(std::filesystem::exists(mDir / "LoadTimeLog_002.csv"));

    const std::string header = "Filename,Filepath,Type,ResID,System,StartTime,EndTime,LoadTime,LoadTimeMs,Filesize";
    std::vector<std::string> loads = Lines("LoadTimeLog_000.csv");
    // The header and the two opened files. Imports that were never opened don't appear in this
    // report.
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0], header);
    // A result of 0 from rfind with position 0 means "starts with". The comparison ends before the
    // time columns, whose values change from run to run.
    EXPECT_EQ(loads[1].rfind("model.tga.bin," + mDir.Path() + "/,tga,5,Async,", 0), 0u) << loads[1];
    EXPECT_EQ(loads[1].substr(loads[1].rfind(',')), ",64");
    EXPECT_EQ(loads[2].rfind("hero.tga," + mDir.Path() + "/,tga," + std::to_string(hero) + ",Import,", 0), 0u);

    std::vector<std::string> all = Lines("LoadAndImportLog_000.csv");
    // The header, the two loads and the import of walk.anm. A separate row for the import of
    // hero.tga would make it five.
    ASSERT_EQ(all.size(), 4u);
    std::string walkRow = all[3];
    EXPECT_EQ(walkRow.rfind("walk.anm," + mDir.Path() + "/pack.erb/,anm," +
                                std::to_string(TResource::StrToID("walk.anm")) + ",Import,",
                            0),
              0u)
        << walkRow;
    // The last four columns are EndTime, LoadTime, LoadTimeMs and Filesize. An import without an
    // open has no end, and its size is written as 0 although the resource has 25 bytes.
    EXPECT_EQ(walkRow.substr(walkRow.size() - 8), ",0,0,0,0");
}

TEST_F(FileProfiler, DataReports) {
    mProfiler->StartLogging();
    mProfiler->OpenFile(5, Model().c_str(), P::SysAsync);
    mProfiler->ReadFile(5, 0, 16, P::SysAsync);
    mProfiler->ReadFile(5, 16, 16, P::SysAsync);
    mProfiler->CloseFile(5, P::SysAsync);
    mProfiler->DumpDataCSV();

    // Where the file system keeps an extent map the model has one run of one
    // cluster, somewhere on the volume; elsewhere its row says it has none.
    const bool mapped = HostMapsClusters("model.tga.bin");
    const int64_t cluster = mapped ? mProfiler->GetFileRecord(5)->runs.at(0).firstCluster : 0;
    // The reports split the 64-bit cluster number into an unsigned low half and a signed high
    // half: 0x100000002 is written as low 2 and high 1.
    const std::string lo = std::to_string(static_cast<uint32_t>(cluster));
    const std::string hi = std::to_string(static_cast<int32_t>(cluster >> 32));
    std::vector<std::string> info = Lines("Async_FileInfo.csv");
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0], "ID,Name,Path,Accesses,Size,SizeOnDisc,Fragments,ClusterHi,ClusterLo");
    const std::string row = "5,model.tga.bin," + mDir.Path() + "/,1,64,";
    if (mapped) {
        EXPECT_NE(cluster, 0);
        // The 64 bytes fill part of one cluster, so the size on disc is a full cluster and there
        // is one fragment.
        EXPECT_EQ(info[1], row + std::to_string(mProfiler->GetClusterSize()) + ",1," + hi + "," + lo);
    } else {
        EXPECT_EQ(info[1], row + "0,0,,,no cluster map from the file system");
    }
    std::vector<std::string> raw = Lines("Async_RawAccessInfo.csv");
    ASSERT_EQ(raw.size(), 5u);
    EXPECT_EQ(raw[0], "Time,Type,ID,Offset,NumBytes,ClusterLo,ClusterHi");
    // Row 2 is the first read, after the header and the open. This report puts the low half of the
    // cluster before the high half, the reverse of the file info report.
    EXPECT_EQ(raw[2].substr(raw[2].find(',')), ",2,5,0,16," + lo + "," + hi);
    std::vector<std::string> cooked = Lines("Async_CookedAccessInfo.csv");
    // Only reads get a row here, so open and close are left out: a header and two reads.
    ASSERT_EQ(cooked.size(), 3u);
    EXPECT_EQ(cooked[0], "StartTime,LoadTime,Seekdistance,ReadBytes,Filesize,StartCluster,FileCluster,Filename");
    std::string second = cooked[2];
    // Cuts off StartTime, and the next line skips LoadTime, since both vary. The rest is fixed:
    // the seek distance is 0 because the second read starts at byte 16, where the first ended, and
    // both cluster columns name the file's only cluster.
    second = second.substr(second.find(',') + 1);
    EXPECT_EQ(second.substr(second.find(',')), ",0,16,64," + lo + "," + lo + ",model.tga.bin");
}

// The cache's figures are the host's page cache: it always holds something;
// no working-set limits exist.
TEST_F(FileProfiler, CacheParametersComeFromThePageCache) {
    // The last two start at 9 so that the zeros expected below prove they were written and not
    // merely left alone.
    uint32_t values[5] = {0, 0, 0, 9, 9};
    ASSERT_TRUE(mProfiler->UtilGetDiskCacheParams(values[0], values[1], values[2], values[3], values[4]));
    EXPECT_GT(values[0], 0u);
    EXPECT_GE(values[1], values[0]);
    EXPECT_EQ(values[3], 0u);
    EXPECT_EQ(values[4], 0u);
}

// Flushing asks the system to empty the file cache and reports its answer.
// The system's flush is replaced here: it would drop the host's whole page
// cache for every other process.
TEST_F(FileProfiler, FlushAsksTheSystemToEmptyTheFileCache) {
    int asked = 0;
    // Puts the system's own flush back however the test ends. It is declared after asked and so
    // destroyed first, which matters because the replacement holds a reference to asked.
    struct TFlushScope {
        ~TFlushScope() { Win32SetFileCacheFlush(nullptr); }
    } restore;
    for (const auto& [status, flushed] :
         {std::pair<NTSTATUS, bool>{0, true}, std::pair<NTSTATUS, bool>{static_cast<NTSTATUS>(0xC0000022u), false}}) {
        SCOPED_TRACE(status);
        // The init-capture copies status into a variable of its own, because C++17 doesn't let a
        // lambda capture a structured binding directly.
        Win32SetFileCacheFlush([&asked, status = status] {
            ++asked;
            return status;
        });
        const int before = asked;
        EXPECT_EQ(mProfiler->UtilFlushDiskCache(), flushed);
        // Exactly one request is made in both cases, so a failed flush is reported and not tried
        // again.
        EXPECT_EQ(asked, before + 1);
    }
}

} // namespace
