/*
 * Carries playing animations across a save. Saving writes a text block for each control at full
 * weight; loading turns each block into a heap record in one shared pending list, tagged with the
 * entity's ID. Restoring later finds the records of one entity, restarts their animations, moves
 * the new controls to the saved speed, clock and loop state, and deletes the records. Loading must
 * therefore come before restoring, and the list owns whatever has not been restored or cleared.
 */
#include "DravexGame/Entities/PlayingAnimations.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cmath>

namespace {

// Freed at exit with the records still waiting.
struct TPendingList {
    ~TPendingList() {
        for (TPlayingAnimationRecord* record : mRecords) delete record;
    }
    std::vector<TPlayingAnimationRecord*> mRecords;
};

// A function-local static is built on first use, so the list is ready whenever the first record
// arrives.
TPendingList& Pending() {
    static TPendingList list;
    return list;
}

// Gives null for a null entity or one without a clump, which lets callers test one pointer before
// touching the entity.
TAnimationModel* AnimationModelOf(TEntity* entity) {
    return entity && entity->GetClump() ? entity->GetClump()->GetAnimationModel() : nullptr;
}

// The animation a control plays, by the model's controls.
uint32_t AnimationOfControl(const TAnimationModel* model, const granny_control* control) {
    for (const TAnimationControl* playing : model->GetControls())
        if (playing->mControl == control) return playing->mAnimationID;
    // Zero is what the saved line shows for a control the model does not list.
    return 0;
}

// The saved game fired the animation's events up to the saved position:
// they do not fire again as the restored control plays on.
void Apply(TAnimationControl* playing, const TPlayingAnimationRecord& record) {
    granny_control* control = playing ? playing->mControl : nullptr;
    if (!control) return;
    GrannySetControlSpeed(control, record.mSpeed);
    GrannySetControlRawLocalClock(control, record.mPosition);
    GrannySetControlLoopCount(control, record.mLoopCount);
    GrannySetControlLoopIndex(control, record.mLoopIndex);
    // Must follow the clock change, since it passes the events up to wherever the clock then
    // stands.
    TAnimationModel::PassEventsToClock(playing);
}

} // namespace

const std::vector<TPlayingAnimationRecord*>& GetPendingPlayingAnimations() { return Pending().mRecords; }

void ClearPendingPlayingAnimations() {
    // The vector holds plain pointers, so clearing it alone would leak the records.
    for (TPlayingAnimationRecord* record : Pending().mRecords) delete record;
    Pending().mRecords.clear();
}

void SavePlayingAnimations(TEntity* entity, TAsciiOutFilter& out) {
    TAnimationModel* model = AnimationModelOf(entity);
    if (!model) return;
    granny_model_instance* instance = model->GetModelInstance();
    TRecordText text(out);
    for (granny_model_control_binding* binding = GrannyModelControlsBegin(instance);
         binding != GrannyModelControlsEnd(instance); binding = GrannyModelControlsNext(binding)) {
        granny_control* control = GrannyGetControlFromBinding(binding);
        // Controls that are blending in or out are left out: a weight of 0.995 is saved, one of
        // 0.5 is not.
        if (std::fabs(GrannyGetControlWeight(control) - 1.0f) > 0.01f) continue;
        int32_t loopCount = GrannyGetControlLoopCount(control);
        float speed = GrannyGetControlSpeed(control);
        text << "PlayingAnimationData\n";
        text << "PlayingAnimation=" << int32_t(AnimationOfControl(model, control)) << '\n';
        if (loopCount != 1) text << "LoopCount=" << loopCount << '\n';
        if (loopCount != 1 && loopCount != 0) text << "LoopIndex=" << GrannyGetControlLoopIndex(control) << '\n';
        if (loopCount != 0 && !GrannyGetControlCompletionCheckFlag(control)) text << "HoldAtEnd\n";
        if (std::fabs(speed - 1.0f) > 0.01f) text << "Speed=" << speed << '\n';
        text << "Position=" << GrannyGetControlRawLocalClock(control) << '\n';
        text << "-----\n";
    }
}

void LoadPlayingAnimation(TEntity* entity, TAsciiInFilter& in) {
    auto* record = new TPlayingAnimationRecord;
    record->mEntityID = entity ? entity->GetEntityID() : 0;
    // The record joins the list before any key is read, so an early return still leaves it owned
    // and pending.
    Pending().mRecords.push_back(record);
    for (;;) {
        // The result is the keyword's place in the argument list, so the case numbers below must
        // change with its order; Position, the last, falls to the default.
        int key =
            MatchKeyword(&in, 7, "---", "PlayingAnimation", "LoopCount", "LoopIndex", "Speed", "HoldAtEnd", "Position");
        if (key <= 0) return;
        switch (key) {
        case 1: ReadKeywordInteger(record->mAnimationID); break;
        case 2:
            ReadKeywordInteger(record->mLoopCount);
            // The flag goes to PlayAnimation when the animation restarts, while the count itself
            // is set on the control by Apply.
            if (record->mLoopCount == 0) record->mFlags |= TPlayingAnimationRecord::LoopForever;
            break;
        case 3: ReadKeywordInteger(record->mLoopIndex); break;
        case 4: ReadKeywordFloat(record->mSpeed); break;
        case 5: record->mFlags |= TPlayingAnimationRecord::HoldAtEnd; break;
        default: ReadKeywordFloat(record->mPosition); break;
        }
    }
}

void RestorePlayingAnimations(TEntity* entity) {
    TAnimationModel* model = AnimationModelOf(entity);
    if (!model) return;
    auto& records = Pending().mRecords;
    // The index moves only past records of other entities; erasing a record brings the next one to
    // the same place.
    for (size_t i = 0; i < records.size();) {
        TPlayingAnimationRecord* record = records[i];
        if (record->mEntityID != entity->GetEntityID()) {
            ++i;
            continue;
        }
        uint32_t id = uint32_t(record->mAnimationID);
        // The animation is stopped and played anew so that Apply works on the control of this
        // fresh start.
        entity->StopAnimation(id);
        entity->PlayAnimation(id, record->mFlags);
        Apply(model->GetPlayingAnimation(id), *record);
        // What a character carries plays the same animation in step with it.
        if (auto* character = dynamic_cast<TEntCharacter*>(entity))
            for (TEntItem* item : character->GetInventory())
                if (TAnimationModel* itemModel = AnimationModelOf(item))
                    Apply(itemModel->GetPlayingAnimation(id), *record);
        records.erase(records.begin() + long(i));
        delete record;
    }
}
