/*
 * Holds what entities of one description share and fills it from keyword lines. ReadAscii also
 * records the type's ancestry in EntityTypeMatrix, and looks the names up in the string tables by
 * keys that contain the description ID, so the ID must be set before reading. The description owns
 * its hotspots, model files and model record and deletes them. The record is built when first
 * asked for, and the hotspot and radius queries set the model up first.
 */
#include "DravexGame/Entities/EntityDescription.h"

#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Visuals/Core/ModelRecord.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/StringTable.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"

namespace {

const char* const kWhiteSpace = " \t\r\n";

// Looks the key text up in a held table; the missing marker when it is not
// there.
TString LookUpName(const TStringTable* table, const TString& keyText) {
    const TString* found = FindString(table, TResource::StrToID(keyText.GetData()));
    return found ? TString(found->GetData()) : MakeMissingText(keyText);
}

} // namespace

// An unknown skin name gives -1, the same value ReadFilename stores for a file without a skin.
int32_t LayoutSkinFromName(const TString& name) {
    if (name.Compare("Jungle", false) == 0) return 0;
    if (name.Compare("Desert", false) == 0) return 1;
    return -1;
}

// Splits "[Desert] Hut": the brackets are at 0 and 7, so the skin is the 6 characters from 1 and
// the name is what follows 7, without leading white space. Both outputs are left alone when there
// is no complete pair of brackets.
bool SplitSkinValue(const TString& value, TString& skin, TString& name) {
    int open = value.FindSubstring("[");
    int close = open >= 0 ? value.FindSubstring("]", open + 1) : -1;
    if (close < 0) return false;
    skin = value.Middle(open + 1, close - open - 1);
    name = value.From(close + 1);
    name.TrimLeft(kWhiteSpace);
    return true;
}

TString MakeMissingText(const TString& keyText) {
    TString text;
    text.SPrintf("<MISSING> (%s)", keyText.GetData());
    return text;
}

TEntityDescription::TEntityDescription()
    : mLighting(TResource::StrToID("DEFAULT")), mModelRadius(0.0f), mInformationEntity(0), mDescriptionID(0),
      mModelInfo(nullptr), mModelSetUp(false), mType(0) {}

TEntityDescription::~TEntityDescription() {
    ClearHotspots();
    ClearModelFiles();
    delete mModelInfo;
}

// The ID is padded to five digits: 960 with "Freak" gives "00960_Freak", and a null name gives
// "00960_".
TString TEntityDescription::MakeKeyText(const char* name) const {
    TString text;
    text.SPrintf("%05d_%s", int(mDescriptionID), name ? name : "");
    return text;
}

void TEntityDescription::ClearHotspots() {
    for (THotspot* hotspot : mHotspots) delete hotspot;
    mHotspots.clear();
}

void TEntityDescription::ClearModelFiles() {
    for (TModelFile* file : mModelFiles) delete file;
    mModelFiles.clear();
}

TError TEntityDescription::ReadAscii(TAsciiInFilter& filter) {
    mType = GetType();
    // Fills this type's whole row from the virtual IsOfType. The range test keeps a type outside
    // the table from writing beyond it.
    if (mType >= 0 && mType < kEntityTypeCount)
        for (int32_t t = 0; t < kEntityTypeCount; ++t) EntityTypeMatrix[mType][t] = IsOfType(t) ? 1 : 0;

    // Each list is emptied at its first keyword in this read, not at the start. Reading again with
    // one Hotspot line replaces three old hotspots by one, while a read without such lines keeps
    // all three.
    bool firstHotspot = true, firstFilename = true, firstSound = true;
    for (;;) {
        int key = MatchKeyword(&filter, 8, "---", "ObjName", "Hotspot", "Filename", "TextDescription", "Lighting",
                               "AmbientSound", "InformationEntity");
        if (key < 0) break;
        // Taken before the switch, because reading a hotspot moves the filter on to further lines.
        TString value = GetKeywordLine().ReadValue();
        switch (key) {
        case 1:
            mObjectName = value;
            mShortName = LookUpName(GetHeldShortNames(), MakeKeyText(value.GetData()));
            break;
        case 2: {
            if (firstHotspot) ClearHotspots();
            firstHotspot = false;
            THotspot* hotspot = new THotspot;
            // The hotspot joins the list before it is read, so the description owns it however
            // that read ends.
            mHotspots.push_back(hotspot);
            hotspot->ReadAscii(filter);
            break;
        }
        case 3:
            if (firstFilename) ClearModelFiles();
            firstFilename = false;
            ReadFilename();
            break;
        case 4: mTextDescription = LookUpName(GetHeldTextDescriptions(), MakeKeyText(value.GetData())); break;
        case 5: mLighting = TResource::StrToID(value.GetData()); break;
        case 6:
            if (firstSound) mAmbientSounds.clear();
            firstSound = false;
            mAmbientSounds.push_back(TResource::StrToID(value.GetData()));
            break;
        case 7: mInformationEntity = TResource::StrToID(value.GetData()); break;
        // A separator does not end the record; only a line that matches no keyword does.
        default: // "---"
            break;
        }
    }
    return TError(kErrOk);
}

void TEntityDescription::ReadFilename() {
    TString value = GetKeywordLine().ReadValue();
    TModelFile* file = new TModelFile;
    TString skin;
    if (SplitSkinValue(value, skin, file->mFileName)) {
        file->mSkin = LayoutSkinFromName(skin);
    } else {
        file->mSkin = -1;
        file->mFileName = value;
    }
    mModelFiles.push_back(file);
}

TError TEntityDescription::WriteAscii() { return TError(kErrOk); }

// The folder, under the resource root, that description files are read from.
TString TEntityDescription::GetDirectory() { return TString("EntityDescriptions/"); }

int32_t TEntityDescription::GetType() const { return ET_Entity; }

bool TEntityDescription::IsOfType(int32_t type) const { return type == ET_Entity; }

// Model files and hotspots are copied object by object, since each description deletes its own.
// The object name, lighting, information entity and model record are not taken over.
void TEntityDescription::CopyFrom(const TEntityDescription& other) {
    mDescriptionID = other.mDescriptionID;
    mShortName = other.mShortName;
    ClearModelFiles();
    for (const TModelFile* file : other.mModelFiles) {
        TModelFile* copy = new TModelFile;
        copy->mFileName = file->mFileName;
        copy->mSkin = file->mSkin;
        mModelFiles.push_back(copy);
    }
    ClearHotspots();
    for (const THotspot* hotspot : other.mHotspots)
        mHotspots.push_back(new THotspot(hotspot->mName.GetData(), hotspot->mPosition, hotspot->mOrientation));
    mAmbientSounds = other.mAmbientSounds;
    mTextDescription = other.mTextDescription;
}

TModelRecord* TEntityDescription::GetModelInfo() {
    if (mModelInfo) return mModelInfo;
    mModelInfo = new TModelRecord;
    return BuildModelRecord(this, mModelInfo) ? mModelInfo : nullptr;
}

// The next GetModelInfo builds a new record. Pointers to the old one must not be used after this
// call.
void TEntityDescription::DropModelRecord() {
    delete mModelInfo;
    mModelInfo = nullptr;
}

TAnimationSet* TEntityDescription::GetAnimationSet() {
    TModelRecord* record = GetModelInfo();
    return record ? record->m_pAnimationSet : nullptr;
}

uint32_t TEntityDescription::GetInformationEntity() {
    if (mInformationEntity == 0) return 0;
    // The entity is handed out only while its local objective has status 1; 0 stands for none.
    return GetLocalObjectiveStatus(mInformationEntity) == 1 ? mInformationEntity : 0;
}

THotspot* TEntityDescription::FindHotspot(uint32_t nameID) {
    SetUpModelOnce();
    // If two hotspots share a name, the one read first is returned.
    for (THotspot* hotspot : mHotspots)
        if (hotspot->mNameID == nameID) return hotspot;
    return nullptr;
}

float TEntityDescription::GetModelRadius() {
    // The radius is 0 from construction, so the set-up has to run before it is returned.
    SetUpModelOnce();
    return mModelRadius;
}
