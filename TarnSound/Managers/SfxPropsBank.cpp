/*
 * Reads a bank's header, then its records one by one, handing each finished record straight to the
 * host in force. LoadAscii keeps one filter over the file for the whole load, so the header reads
 * and each record's Load carry on from the same position, and every failure after opening leaves
 * through the filter's Fail.
 */
#include "TarnSound/Managers/SfxPropsBank.h"

#include <string>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnSound/Managers/SfxProperties.h"
#include "TarnSound/Managers/SfxPropsHost.h"

int TSfxPropsBank::LastVersionQueried = 0;
TSfxPropsBankFactory TSfxPropsBank::mFactory;

TResource* TSfxPropsBankFactory::Create() {
    TSfxPropsBank::LastVersionQueried = 0;
    return TResourceFactoryOf<TSfxPropsBankTraits>::Create();
}

namespace {
// The filter over the bank's file; it is taken off the file again however
// the load ends.
class TBankFilter : public TAsciiInFilter {
public:
    ~TBankFilter() override {
        if (mOpened) CloseLayer();
    }
    bool Open(TFileObj* file) override { return mOpened = TAsciiInFilter::Open(file); }

    TError Fail(const std::string& what) {
        const int line = int(GetLineNumber());
        ReportFileError(GetFileName(), line > 1 && !AtEOF() ? line - 1 : line, what.c_str());
        return kErrFail;
    }

private:
    bool mOpened = false;
};

constexpr int kTitleBufferSize = 255;
} // namespace

TError TSfxPropsBank::LoadAscii(TFileObj* file) {
    TBankFilter in;
    if (!file || !in.Open(file)) return kErrFail;
    char title[kTitleBufferSize];
    in.GetLine(title, kTitleBufferSize, '\n', nullptr);
    int version = 0;
    if (!TIniFile::GetNextIniInt(&version, in)) return in.Fail("the bank has no version line");
    int count = 0;
    if (!TIniFile::GetNextIniInt(&count, in)) return in.Fail("the bank has no record count");
    if (version < TSfxProperties::OldestVersion || version > TSfxProperties::NewestVersion)
        return in.Fail("unsupported bank version " + std::to_string(version));
    if (count < 0) return in.Fail("negative record count " + std::to_string(count));
    TSfxPropsHost& host = GetSfxPropsHost();
    for (int i = 0; i < count; ++i) {
        in.EatWhite();
        // A new record each pass, so entries missing from an older version keep their initial
        // values instead of the previous record's.
        TSfxProperties record;
        if (!record.Load(in, version)) {
            const std::string which = "record " + std::to_string(i + 1) + " of " + std::to_string(count);
            return in.Fail(in.AtEOF() ? "the bank ends inside " + which : which + " has an unreadable line");
        }
        host.AddProperties(record);
    }
    return kErrOk;
}
