#pragma once
// TMixerIniSource: where the mixer finds "mixer.ini". The system's source
// fetches it through the resource manager and writes it back to the file the
// manager names; tests and tools install their own with TMixer::SetSource.
#include "TarnBase/Files/IniFile.h"

class TMixerIniSource {
public:
    virtual ~TMixerIniSource() = default;
    // The file's lines, or null when there is no mixer.ini. The mixer hands
    // what it got back to Release.
    virtual TIniFile* Fetch() = 0;
    virtual void Release(TIniFile* ini) = 0;
    // The full path of the plain file that holds mixer.ini: where it is
    // written back and where error lines are counted; empty when the file
    // is not a plain file (packed banks) or unknown.
    virtual TString GetPath() = 0;

    static TMixerIniSource& GetDefault();
};

// "mixer.ini" through the resource manager.
class TResourceMixerIniSource : public TMixerIniSource {
public:
    TIniFile* Fetch() override;
    void Release(TIniFile* ini) override;
    TString GetPath() override;
};
