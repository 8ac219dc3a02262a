#pragma once
// TCheckPoint: one stage of a loading run. Its stored duration (seconds the
// stage took when last measured) predicts how fast the loading bar moves;
// start and end are this run's measurements on the loading clock. Saved as
// one line of a timing file in its parameter string form,
// "TCheckPoint:id=<n>,sCheckPointName=<text>,fDuration=<seconds>".
#include "TarnBase/General/Runtime/Parameters.h"

class TCheckPoint : public TParameters {
    DECLARE_CLASS_ID(TCheckPoint)

public:
    TCheckPoint() = default;

    int mID = -1;           // stage number within its run; -1 until set
    TString mName;          // the text passed to CheckPoint
    float mDuration = 0.0f; // seconds, as last measured
    float mStart = 0.0f;    // seconds on the loading clock; 0 when not run yet
    float mEnd = 0.0f;      // 0 while running or not run

    // Both ends measured in this run.
    bool HasRun() const { return mStart > 0.0f && mEnd > 0.0f; }

protected:
    void RegisterParameters() override;
};
