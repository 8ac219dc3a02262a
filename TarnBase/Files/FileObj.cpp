/*
 * Gives file objects their default layer handling: detaching flushes a writing layer while its
 * inner file is still linked, then frees that file for another filter.
 */
#include "TarnBase/Files/FileObj.h"

#include "TarnBase/General/Strings/StringInt.h"

TError TFileObj::LastFileError(kErrOk);

void TFileObj::CloseLayer() {
    if (IsWriteable()) Flush();
    if (mInnerFile) mInnerFile->ClearLayered();
    mInnerFile = nullptr;
    ClearOpen();
}

const TFileObj::TFileName& TFileObj::GetFileName() {
    static const TFileName kNoName;
    return mInnerFile ? mInnerFile->GetFileName() : kNoName;
}

void TFileObj::MarkLayered(TFileObj* layer) { SetLayered(); }
