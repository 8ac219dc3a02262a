/*
 * Keeps one bank entry's description and converts it to and from its list-file record. Paths are
 * split so that directories and type names are held as numbers into the bank's string table, and
 * the getters join them again. Setting a path also updates its hash and makes the file name known
 * to the bank's storages, so paths should go through the setters. Without a bank, directories,
 * types and parameters cannot be stored or looked up.
 */
#include "TarnBase/Resources/ResourceEntryInfo.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceStorage.h"

namespace {
const TResourceEntryInfo::TText& EmptyText() {
    // Static because GetTypeName hands out a reference that must outlive the call.
    static const TResourceEntryInfo::TText empty;
    return empty;
}

// The directory part (up to and including the last "/") and the file part.
void SplitPath(const TResourceEntryInfo::TText& path, TResourceEntryInfo::TText& directory,
               TResourceEntryInfo::TText& file) {
    // The slash stays with the directory, so joining both parts gives the path back: "a/b.txt"
    // becomes "a/" and "b.txt". Without a slash the directory is empty.
    int slash = path.FindLastOccurence('/');
    directory = slash >= 0 ? path.Left(slash + 1) : TResourceEntryInfo::TText();
    file = slash >= 0 ? path.From(slash + 1) : path;
}
} // namespace

uint32_t TResourceEntryInfo::GetID() const { return TResource::StrToID(mName); }

const TResourceEntryInfo::TText& TResourceEntryInfo::GetTypeName() const {
    return mBank ? mBank->GetString(mType) : EmptyText();
}

void TResourceEntryInfo::SetType(const TText& type) {
    if (mBank) mType = mBank->InternString(type);
}

TParameterList* TResourceEntryInfo::GetParameterList() const {
    return (mBank && mParameters != kNoParameters) ? mBank->GetParameterListAt(mParameters) : nullptr;
}

void TResourceEntryInfo::SetSourcePath(const TText& path) {
    TText directory;
    SplitPath(path, directory, mSourceFile);
    if (mBank) mSourceDirectory = mBank->InternString(directory);
    // The hash covers the whole path, not just the file part; an empty path gets the marker
    // kNoHash.
    mSourceHash = path.IsEmpty() ? kNoHash : HashResourcePath(path);
    if (!path.IsEmpty() && mBank && mBank->GetSourceStorage()) mBank->GetSourceStorage()->AddFileName(path);
}

void TResourceEntryInfo::SetCompiledPath(const TText& path) {
    TText directory;
    SplitPath(path, directory, mCompiledFile);
    if (mBank) mCompiledDirectory = mBank->InternString(directory);
    mCompiledHash = path.IsEmpty() ? kNoHash : HashResourcePath(path);
    if (path.IsEmpty() || !mBank) return;
    // A compiled file may lie in either storage, as FlagCompiledInCompiledStorage tells, so both
    // learn the name.
    if (mBank->GetSourceStorage()) mBank->GetSourceStorage()->AddFileName(path);
    if (mBank->GetCompiledStorage()) mBank->GetCompiledStorage()->AddFileName(path);
}

TResourceEntryInfo::TText TResourceEntryInfo::GetSourceFilePath() const {
    return (mBank ? mBank->GetString(mSourceDirectory) : EmptyText()).Plus(mSourceFile);
}

TResourceEntryInfo::TText TResourceEntryInfo::GetCompiledFilePath() const {
    if (mCompiledFile.IsEmpty()) return TText();
    return (mBank ? mBank->GetString(mCompiledDirectory) : EmptyText()).Plus(mCompiledFile);
}

// Changes the entry when it has no compiled path: source "tex/a.png" with type "Image" gives
// "tex/a.png.Image.bin". Once a path is set, the type argument has no effect.
TResourceEntryInfo::TText TResourceEntryInfo::GetCompiledPath(const char* type) {
    if (mCompiledFile.IsEmpty()) {
        TText path = GetSourceFilePath();
        path.Append(".");
        path.Append(type ? type : GetTypeName().begin());
        path.Append(".bin");
        SetCompiledPath(path);
    }
    return GetCompiledFilePath();
}

int TResourceEntryInfo::GetConversionMode(TText* value) const {
    TParameterList* list = GetParameterList();
    if (!list) return 0;
    const TParameterList& parameters = *list;
    // "convertfrom" is tested first and wins when both options are present. With neither, value is
    // left untouched.
    if (const TText* from = parameters.GetParameter(TText("convertfrom"))) {
        if (value) *value = *from;
        return 1;
    }
    if (const TText* type = parameters.GetParameter(TText("sourcefiletype"))) {
        if (value) *value = *type;
        return 2;
    }
    return 0;
}

void TResourceEntryInfo::WriteAscii(TAsciiOutFilter& out) const {
    TText source = GetSourceFilePath();
    TText compiled = GetCompiledFilePath();
    // Empty texts would vanish between the line breaks: ":" stands for them.
    out << mName << (source.IsEmpty() ? TText(":") : source) << (compiled.IsEmpty() ? TText(":") : compiled)
        << GetTypeName();
    if (TParameterList* list = GetParameterList())
        list->WriteAscii(out);
    else
        out << 0u;
    // An entry compiled into the compiled storage is written without its two compiled flags: 0x07
    // becomes 0x01, while 0x03 stays 0x03.
    uint8_t flags = (mFlags & FlagCompiledInCompiledStorage) ? (mFlags & 0x09) : (mFlags & 0x0F);
    out << static_cast<unsigned int>(flags);
}

bool TResourceEntryInfo::ReadAscii(TAsciiInFilter& in, const char* where) {
    TText name, source, compiled, type;
    in >> name >> source >> compiled >> type;
    // The whole record is read before anything is checked, so a refused one still leaves the
    // filter behind its last field.
    TParameterList parameters;
    parameters.ReadAscii(in);
    unsigned int flags = 0;
    in >> flags;
    if (name.IsEmpty() || type.IsEmpty()) {
        ReportFileError(where, in.GetLineNumber(),
                        name.IsEmpty() ? "list entry without a name" : "list entry without a type");
        return false;
    }
    if (source.GetCharacter(0) == ':') source = "";
    if (compiled.GetCharacter(0) == ':') compiled = "";
    TText entryWhere;
    entryWhere.SPrintf("%s, entry \"%s\"", where, name.begin());
    // Both paths are checked before the first member changes, so a refused record leaves the entry
    // as it was.
    if (!CheckResourcePath(source, entryWhere) || !CheckResourcePath(compiled, entryWhere)) return false;
    mName = name;
    SetSourcePath(source);
    SetCompiledPath(compiled);
    SetType(type);
    if (parameters.GetParameterCount() > 0 && mBank) mParameters = mBank->InternParameterList(parameters);
    // Only the low four bits come from the file; the high four keep their value, so 0x50 read with
    // 3 gives 0x53.
    mFlags = static_cast<uint8_t>((mFlags & 0xF0) | (flags & 0x0F));
    return true;
}
