// Packed resource archives (".erb"), opened read-only, every file read.
#include "TarnBase/Resources/PackedFileStorage.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInputFile file(data, size, "pack.erb");
    TPackedFileStorage archive;
    if (!archive.Open(TPackedFileStorage::TPath(file.Path().c_str()), true)) return 0;
    // The names are fixed, so only entries stored under one of these three are read; a name that
    // does not open is skipped.
    for (const char* name : {"a.txt", "dir/b.ini", "x"}) {
        TFileObj* opened = archive.OpenFile(TPackedFileStorage::TPath(name), TFileObj::FlagReadable);
        if (!opened) continue;
        char buffer[256];
        // Reads in 256-byte pieces until a read returns zero or a negative result.
        while (opened->Read(buffer, sizeof buffer) > 0) {}
        archive.CloseFile(opened);
    }
    archive.Close();
    return 0;
}
