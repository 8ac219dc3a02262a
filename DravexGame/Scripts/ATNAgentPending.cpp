/*
 * Keeps an agent as flags, an end time and a network ID, with no steps of its own to run, beside a
 * table of known network names. The agent looks its name up at each call, so registering a network
 * after StartNetwork still gives the agent its name.
 */
#include "DravexGame/Scripts/ATNAgentPending.h"

#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <map>
#include <string>

#include <strings.h>

namespace {

bool ValueIsTrue() {
    TKeywordString value = GetKeywordLine().ReadValue();
    value.TrimLeft(" \t").TrimRight(" \t\r\n");
    return strcasecmp(value.GetData(), "true") == 0;
}

std::map<uint32_t, std::string>& Networks() {
    // Built on the first call, so it is ready whichever code registers a network first.
    static std::map<uint32_t, std::string> networks;
    return networks;
}

} // namespace

void RegisterATNNetwork(const char* name) {
    if (name && *name) Networks()[TResource::StrToID(name)] = name;
}

bool HasATNNetwork(uint32_t networkID) { return Networks().count(networkID) != 0; }

const char* FindATNNetworkName(uint32_t networkID) {
    auto it = Networks().find(networkID);
    // The text belongs to the table: ClearATNNetworks or a new registration of the same ID ends
    // its use.
    return it == Networks().end() ? nullptr : it->second.c_str();
}

void ClearATNNetworks() { Networks().clear(); }

const char* TATNAgent::GetNetworkName() const {
    const char* name = FindATNNetworkName(mNetworkID);
    return name ? name : "";
}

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
    // RunFor(2 s) at a frame time of 10 s sets the end to 12 s, and the agent counts as finished
    // from 12 s on.
    return mFinished || (mEndTime > TTime::Zero && GetGameTimer().GetFrameTime() >= mEndTime);
}

void TATNAgent::Terminate() {
    mDeleted = true;
    mTerminated = true;
    mActive = false;
    // May delete the agent, so no member is touched after it.
    Release();
}
