#pragma once
// TEntityDescription: the shared, read-only record of what all entities of
// one kind have in common, read from a description file (".desc") named by
// its description ID. The root block's keys:
//   ObjName=<name>            short name from "EntShortNames.txt"
//   Hotspot                   a new hotspot; its Hotspot... lines follow
//   Filename=[<skin>] <file>  a model file, for one layout skin or any
//   TextDescription=<key>     text from "EntTextDescs.txt"
//   Lighting=<name>, AmbientSound=<name>, InformationEntity=<name>
// Each description class reads its base class's block first; blocks end
// with "---". The first line of a list key (Hotspot, Filename, AmbientSound)
// in one read replaces what the description held.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TAnimationSet;
class TAsciiInFilter;
class TElementClump;
class TEntityElementClump;
class TModelRecord;
class THotspot;

class TEntityDescription : public TBaseAllocator {
public:
    struct TModelFile : public TBaseAllocator {
        TString mFileName;
        int32_t mSkin; // -1: any layout skin
    };

    TEntityDescription();
    TEntityDescription(const TEntityDescription&) = delete;
    TEntityDescription& operator=(const TEntityDescription&) = delete;

    // Virtual operations, in slot order.
    virtual TError ReadAscii(TAsciiInFilter& filter);
    virtual TError WriteAscii();
    virtual TString GetDirectory();
    virtual ~TEntityDescription();
    virtual int32_t GetType() const;
    virtual bool IsOfType(int32_t type) const;
    virtual void CopyFrom(const TEntityDescription& other);

    uint32_t GetHashID() const { return mDescriptionID; }
    uint32_t GetDescriptionID() const { return mDescriptionID; }
    void SetDescriptionID(uint32_t id) { mDescriptionID = id; }
    const TString& GetShortName() const { return mShortName; }
    const TString& GetTextDescription() const { return mTextDescription; }
    const TString& GetObjectName() const { return mObjectName; }
    const TLibVector<THotspot*>& GetHotspots() const { return mHotspots; }
    const TLibVector<TModelFile*>& GetModelFiles() const { return mModelFiles; }
    const TLibVector<uint32_t>& GetAmbientSounds() const { return mAmbientSounds; }
    uint32_t GetLighting() const { return mLighting; }
    // The set type (from GetType when read).
    int32_t GetEntityType() const { return mType; }

    // Fills the given clump (or a new one) from the model files; the clump or
    // null when no file made one. The first call also completes the hotspots
    // from the model's dummies and takes the model radius.
    TEntityElementClump* LoadModel(TEntityElementClump* clump);
    // Sets the model up once, then the first hotspot with the name ID.
    THotspot* FindHotspot(uint32_t nameID);
    float GetModelRadius();
    TAnimationSet* GetAnimationSet();
    uint32_t GetInformationEntity();
    // The description's model record, built on first use; null when its model
    // cannot be loaded.
    TModelRecord* GetModelInfo();
    TModelRecord* GetModelRecordIfBuilt() const { return mModelInfo; }
    // Deletes the record (a skin change); the next GetModelInfo builds it.
    void DropModelRecord();
    bool IsModelSetUp() const { return mModelSetUp; }

    // The ID text "%05d_%s" of the description ID and a name.
    TString MakeKeyText(const char* name) const;

protected:
    void ClearHotspots();
    void ClearModelFiles();
    void ReadFilename();
    void SetUpModelOnce();
    void AddDummyHotspots(TEntityElementClump* clump);

    TString mShortName;
    TString mTextDescription;
    TString mObjectName;
    TLibVector<THotspot*> mHotspots;
    TLibVector<TModelFile*> mModelFiles;
    TLibVector<uint32_t> mAmbientSounds;
    uint32_t mLighting;
    float mModelRadius;
    uint32_t mInformationEntity;
    uint32_t mDescriptionID;
    TModelRecord* mModelInfo;
    bool mModelSetUp;
    int32_t mType;
};

// A value "[<skin>] <name>": true when it has the brackets, with the skin
// name between them and the name after them (leading white space removed).
bool SplitSkinValue(const TString& value, TString& skin, TString& name);
// The layout skin of a name, ignoring case: 0 "Jungle", 1 "Desert", else -1.
int32_t LayoutSkinFromName(const TString& name);

// The text "<MISSING> (<key text>)" that stands for a name the tables lack.
TString MakeMissingText(const TString& keyText);
