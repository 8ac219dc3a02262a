// The sound tests' file reader. The library's own TAsyncFileIO singleton is
// destroyed by an exit handler, after the main thread's thread-local records
// of the Win32 layer are gone, and its Terminate then waits on a lock through
// a freed record. Until that is mended, this binary installs a reader of its
// own in the singleton's slot and keeps it for the whole process (it stays
// reachable, so it is not a leak).
#include "TarnBase/Files/AsyncFileIO.h"

namespace {

const bool gInstalled = [] {
    if (!TAsyncFileIOSingleton::rObject) TAsyncFileIOSingleton::rObject = new TAsyncFileIO;
    return true;
}();

} // namespace
