#pragma once
// Helpers of the character animation tests: a character whose model comes
// from a text in a table (animations, bones) and a game clock stepped by hand.
#include "DravexGame/Characters/CharacterAnimLayers.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"

#include <map>
#include <string>

namespace animtest {

using namespace chartest;

// "idle", "walking" (reference speed 1.5), "running" (3.0) and a few bones.
inline const char* kWalkerModel = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n"
                                  "Bone=Bip01\nBone=Bip01 Spine\nBone=Bip01 L Thigh\nBone=Bip01 R Hand\n"
                                  "Animation=idle,2\n"
                                  "Animation=walking,1,0,1.5 1.5\n"
                                  "Animation=running,0.8,0,3.0 3.0\n";

// The character skeleton's seventeen named bones in the order of the
// game's bone table, so that a bone's table index is its index in the model.
inline const char* kSkeletonBones =
    "Bone=Bip01 Head\nBone=Bip01 HeadNub\nBone=Bip01 Neck\nBone=Bip01 Spine1\nBone=Bip01 Spine\n"
    "Bone=Bip01 R UpperArm\nBone=Bip01 L UpperArm\nBone=Bip01 R Forearm\nBone=Bip01 L Forearm\n"
    "Bone=Bip01 R Hand\nBone=Bip01 L Hand\nBone=Bip01 R Calf\nBone=Bip01 L Calf\nBone=Bip01 R Toe0Nub\n"
    "Bone=Bip01 L Toe0Nub\nBone=Bip01 R Foot\nBone=Bip01 L Foot\n";

// The sample minion's skeleton, in its own order: a table index is not its
// bone index ("Bip01 Spine" is its third bone, its fifth a thigh).
inline const char* kMinionBones = "Bone=Bip01\nBone=Bip01 Pelvis\nBone=Bip01 Spine\nBone=Bip01 Head\n"
                                  "Bone=Bip01 L Thigh\nBone=Bip01 R Thigh\nBone=Bip01 L Hand\nBone=Bip01 R Hand\n";

// Model files come from the table, by name.
inline void UseModelTable(const std::map<std::string, std::string>& models) {
    TElementClump::SetModelSource([&models](const char* name, std::string& text) {
        auto found = models.find(name);
        if (found == models.end()) return false;
        text = found->second;
        return true;
    });
}

inline TAnimationModel* ModelOf(const TEntCharacter* character) {
    return character->GetClump() ? character->GetClump()->GetAnimationModel() : nullptr;
}

class CharacterAnimFixture : public testing::Test {
protected:
    void SetUp() override {
        Win32FreezePerformanceCounter();
        GetGameTimer().SetRate(1.0f);
        GetGameTimer().SetTime(TTime::Zero);
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        UseModelTable(mModels);
        mModels["walker.gr2"] = kWalkerModel;
        AddCharacterDescription("Filename=walker.gr2\nAnimationType=M_M\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                "Attention=100\nEndurance=100\n");
    }
    void TearDown() override {
        DestroyAllEntities();
        GetATNManager()->ClearEvents();
        ReleaseEntityDescriptions();
        ReleaseWorldGrid();
        ResetKeywordLine();
        TElementClump::SetModelSource(nullptr);
        Win32ThawPerformanceCounter();
    }
    static void Frame(double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetGameTimer().Update();
    }
    TEntCharacter* Added(const TVector3& position = TVector3(0.0f, 0.0f, 0.0f)) {
        TEntCharacter* character = MakeCharacter(position);
        character->AddToGame(nullptr);
        return character;
    }
    static uint32_t ID(const char* name) { return TResource::StrToID(name); }

    std::map<std::string, std::string> mModels;
};

} // namespace animtest
