// Writing a filled template: through a text filter, or into a new file.
#include "TarnBase/General/Strings/SimpleTemplate.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"

bool TSimpleTemplate::WriteToFile(TAsciiOutFilter& filter) {
    TText result;
    GetResult(result);
    filter << result;
    return true;
}

bool TSimpleTemplate::WriteFile(const char* path) {
    TRealFile file;
    if (!path || !file.Open(TText(path), TFileObj::FlagWriteable)) return false;
    TAsciiOutFilter filter;
    if (!filter.Open(&file)) return false; // a failed filter closes the file
    WriteToFile(filter);
    filter.Flush();
    filter.Close();
    return true;
}
