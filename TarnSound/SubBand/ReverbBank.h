#pragma once
// TReverbBank: every reverb parameter set of "reverb.ini", in file order,
// found by name or ID, and written back for the reverb editor. The library
// has one, owned by the sound-effect manager.
//
// The file: a first line "TReverbBank file", a section "Reverbs" with the
// keys version, reverb_count and revision, then one section per set named
// by the set, holding the seven "Base_" keys. The version read from
// "Reverbs" applies to the sets that follow it.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnSound/SubBand/ReverbParameters.h"

class TReverbBank {
public:
    static constexpr int32_t WrittenVersion = 3;

    TReverbBank();
    ~TReverbBank();
    TReverbBank(const TReverbBank& other);
    TReverbBank& operator=(const TReverbBank& other);

    // ReadReverbs, then initialised.
    void Init();
    // When initialised: empties the bank and clears the flag.
    void Close();
    // Empties the bank and reads "reverb.ini" through the resource manager;
    // without one the bank stays empty.
    void ReadReverbs();
    // Raises the revision and rewrites the whole file the resource manager
    // holds for "reverb.ini"; false when it can't be opened for writing.
    bool WriteReverbs();

    // The first set of that name's ID (so case does not matter); an empty
    // name finds nothing.
    TReverbParameters* FindReverb(const TString& name);
    const TReverbParameters* FindReverb(const TString& name) const;
    TReverbParameters* FindReverb(uint32_t id);
    const TReverbParameters* FindReverb(uint32_t id) const;

    // Appends a copy of the set; removes the set at the index (the others
    // keep their order). Either may move the sets in storage.
    void AddReverb(const TReverbParameters& set) { mReverbs.push_back(set); }
    void RemoveReverb(int index) {
        if (index >= 0 && index < GetReverbCount()) mReverbs.erase(mReverbs.begin() + index);
    }
    int GetReverbCount() const { return static_cast<int>(mReverbs.size()); }
    TReverbParameters& GetReverb(int index) { return mReverbs[static_cast<size_t>(index)]; }
    const TReverbParameters& GetReverb(int index) const { return mReverbs[static_cast<size_t>(index)]; }
    int32_t GetRevision() const { return mRevision; }
    bool IsInitialised() const { return mInitialised; }

private:
    TLibVector<TReverbParameters> mReverbs;
    bool mInitialised;
    int32_t mRevision;
};
