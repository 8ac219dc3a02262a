#include "DravexGame/Scripts/ATNAgentPending.h"

#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <strings.h>

namespace {

bool ValueIsTrue() {
    TKeywordString value = GetKeywordLine().ReadValue();
    value.TrimLeft(" \t").TrimRight(" \t\r\n");
    return strcasecmp(value.GetData(), "true") == 0;
}

} // namespace

void TATNAgent::Release() {
    if (--mRefCount == 0) delete this;
}

TError TATNAgent::ReadAscii(TAsciiInFilter& in) {
    for (;;) {
        switch (MatchKeyword(&in, 4, "NetworkID", "IsAgentActive", "IsAgentTerminated", "IsAgentDeleted")) {
        case 0: mNetworkID = GetKeywordLine().ReadValue().GetUnsignedInteger(); break;
        case 1: mActive = ValueIsTrue(); break;
        case 2: mTerminated = ValueIsTrue(); break;
        case 3: mDeleted = ValueIsTrue(); break;
        default: return TError(kErrOk);
        }
    }
}

void TATNAgent::WriteAscii(TAsciiOutFilter& out) const {
    out.SPrintf("NetworkID=%u\n", mNetworkID);
    out.SPrintf("IsAgentActive=%s\n", mActive ? "true" : "false");
    out.SPrintf("IsAgentTerminated=%s\n", mTerminated ? "true" : "false");
    out.SPrintf("IsAgentDeleted=%s\n", mDeleted ? "true" : "false");
}

void TATNAgent::StartNetwork(uint32_t networkID) {
    mNetworkID = networkID;
    mActive = true;
}

const TTime kStandInSlotNetworkRun = TTime::MakeSecondsFromInt(2);

void TATNAgent::RunFor(TTime length) { mEndTime = GetGameTimer().GetFrameTime() + length; }

bool TATNAgent::IsFinished() const {
    return mFinished || (mEndTime > TTime::Zero && GetGameTimer().GetFrameTime() >= mEndTime);
}

void TATNAgent::Terminate() {
    mDeleted = true;
    mTerminated = true;
    mActive = false;
    Release();
}
