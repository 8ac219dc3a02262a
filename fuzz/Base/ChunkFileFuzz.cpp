// Chunked text files with a registered child chunk and a table: what is read
// is written out again and read back.
#include "TarnBase/Files/ChunkFile.h"
#include "TarnBase/Files/TextTable.h"
#include "fuzz/FuzzSupport.h"

#include <string>
#include <vector>

namespace {
class TLines : public TExtensibleChunkData {
public:
    explicit TLines(const char* name) { SetDataName(name); }
    uint32_t GetVersion() override { return 1; }
    TError ReadInitialise() override {
        mLines.clear();
        return kErrOk;
    }
    TError Read(TString& line, uint32_t) override {
        mLines.push_back(line.GetData());
        return kErrOk;
    }
    TError ReadTerminate() override { return kErrOk; }
    TError WriteInitialise() override { return kErrOk; }
    TError Write(TExtensibleFile* file) override {
        // A line the reader would take apart is refused by the writer, and
        // the whole write then fails.
        TError result(kErrOk);
        for (const std::string& line : mLines) {
            file->GetLineBuffer() = line.c_str();
            if (!file->WriteLine()) result = kErrFail;
        }
        return result;
    }
    TError WriteTerminate() override { return kErrOk; }
    std::vector<std::string> mLines;
};

void ReadFrom(TFileObj* source, TExtensibleChunkData* root) {
    TExtensibleFile file;
    file.SetSource(source);
    file.Read(root);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TLines root("Root");
    TLines child("Child");
    TFormattedAsciiTable table;
    table.SetDataName("Table");
    root.AddChildData(&child, false);
    root.AddChildData(&table, false);
    ReadFrom(input.Get(), &root);

    fuzz::TOutput output;
    TExtensibleFile writer;
    writer.SetSource(output.Get());
    if (!writer.Write(&root)) return 0;
    TLines again("Root");
    TLines againChild("Child");
    again.AddChildData(&againChild, false);
    // Read back. The lines are not compared: a broken tag line that the
    // reader splits (a start tag longer than its line buffer) is read as
    // pieces that the writer then writes as lines of their own.
    ReadFrom(output.Reread(), &again);
    return 0;
}
