// The character's developer overlay text, its console switches and
// commands, its spoken feedback and the table of named bones.
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameConsole.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/GUI/SelectionManager.h"

#include <cstdlib>
#include <strings.h>

// The switches all start off. GetDebugText tests the ones that add text and appends a part for
// each that is on.
TCVar<bool> DF_OnlySelected("DF_OnlySelected", "If true, show stats only for characters that are selected.", false);
TCVar<bool> DF_ShowCombatState("DF_ShowCombatState", "Enables display of combat state information.", false);
TCVar<bool> DF_AlwaysTripSensors("DF_AlwaysTripSensors", "Forces characters to trip sensors whenever possible.", false);
TCVar<bool> DF_TrapDetectSucceed("DF_TrapDetectSucceed", "Forces characters to detect traps always.", false);
// The help text names DF_TrapSucceed as it always has; the switch is
// DF_TrapDetectSucceed.
TCVar<bool> DF_TrapDetectFail("DF_TrapDetectFail",
                              "Forces characters never to detect traps, unless DF_TrapSucceed is set.", false);
TCVar<bool> DF_ShowMoveFlags("DF_ShowMoveFlags", "Shows the move flags for the character.", false);
TCVar<bool> DF_ShowNames("DF_ShowNames", "Enables display of character names.", false);
TCVar<bool> DF_ShowAction("DF_ShowAction", "Enables display of character actions.", false);
TCVar<bool> DF_ShowOrder("DF_ShowOrder", "Enables display of character orders.", false);
TCVar<bool> DF_ShowPosition("DF_ShowPosition", "Enables display of character positions.", false);
TCVar<bool> DF_ShowDropItem("DF_ShowDropItem", "Enables display of where characters will drop items.", false);
TCVar<bool> DF_ShowTarget("DF_ShowTarget", "Enables display of character's targets.", false);
TCVar<bool> DF_ShowFinalTime("DF_ShowFinalTime", "Enables display of character's time to final destination.", false);
TCVar<bool> DF_ShowATN("DF_ShowATN", "Display ATNs of agents.", false);
TCVar<bool> DF_ShowAccessLevel("DF_ShowAccessLevel", "Enables display of character access level.", false);

namespace {

// The index is the bit number in mMovementFlags, so the order must follow the flags. Flags of 65
// (bits 0 and 6) print "ItemForcesWalkSpeed Panicked ". Each word carries its own blank because it
// is appended without AppendWord.
const char* const kMoveFlagWords[] = {"ItemForcesWalkSpeed ",
                                      "RunningAway ",
                                      "EscortingCharacter ",
                                      "OnRedAlert ",
                                      "HighPriorityCommand ",
                                      "ChasedByInsects ",
                                      "Panicked ",
                                      "OnFire ",
                                      "Dancing ",
                                      "Waiting "};

// FindCharacterBoneIndex returns the row number, so moving a row changes the numbers callers get.
// A name may have at most 19 characters, as the closing zero takes the last byte; a new row also
// means a new bound in that search loop.
const char kBoneTable[17][20] = {
    "Bip01 Head",       "Bip01 HeadNub",   "Bip01 Neck",      "Bip01 Spine1", "Bip01 Spine",  "Bip01 R UpperArm",
    "Bip01 L UpperArm", "Bip01 R Forearm", "Bip01 L Forearm", "Bip01 R Hand", "Bip01 L Hand", "Bip01 R Calf",
    "Bip01 L Calf",     "Bip01 R Toe0Nub", "Bip01 L Toe0Nub", "Bip01 R Foot", "Bip01 L Foot"};

// X and one blank.
void AppendWord(TString& out, const char* text) {
    out.Append(text);
    out.Append(" ");
}

} // namespace

// Ignores case and returns the row in the table, not the bone's place in a model: "bip01 neck"
// gives 2. An unknown name gives -1. The name must not be null, since strcasecmp reads it.
int32_t FindCharacterBoneIndex(const char* name) {
    for (int32_t i = 0; i < 17; ++i)
        if (strcasecmp(name, kBoneTable[i]) == 0) return i;
    return -1;
}

// Each model lists its skeleton in its own order: the table only names the
// bone, which is then found on the model.
int32_t FindCharacterBone(const TAnimationModel* model, const char* name) {
    // The model is asked with the table's spelling, so the caller's upper or lower case makes no
    // difference to it. A null model gives -1, as an unknown name does.
    const int32_t index = FindCharacterBoneIndex(name);
    return index < 0 || !model ? -1 : model->GetBoneIndex(kBoneTable[index]);
}

// Appends to the text the base class has begun, and returns true if the base class or a switch
// here had something to show. A new part must set shown as well, or a caller that trusts the
// result may pass over the text.
bool TEntCharacter::GetDebugText(TString& out) {
    bool shown = TEntItem::GetDebugText(out);
    TString part;
    if (DF_ShowNames) {
        AppendWord(out, mName.GetData());
        shown = true;
    }
    // A character without a current action adds nothing here and leaves shown as it was.
    if (DF_ShowAction && GetCurrentAction()) {
        part = "Action: ";
        part.Append(GetCurrentAction()->GetDebugString().GetData());
        AppendWord(out, part.GetData());
        AppendWord(out, "NotAvailable");
        shown = true;
    }
    // The kind test is what makes the static_cast to TEntMinion valid, so it must stay ahead of
    // it.
    if (DF_ShowOrder && IsKindOf(ET_Minion)) {
        part = "Order: ";
        part.Append(static_cast<TEntMinion*>(this)->GetCurrentOrderName().GetData());
        AppendWord(out, part.GetData());
        shown = true;
    }
    if (DF_ShowPosition) {
        part.SPrintf("Pos: (%g,%g,%g)", double(mPosition.x), double(mPosition.y), double(mPosition.z));
        AppendWord(out, part.GetData());
        shown = true;
    }
    if (DF_ShowATN) {
        TString atn = GetATNManager()->GetEntityDebugText(this);
        // Only a text that is not empty counts as shown.
        if (!atn.IsEmpty()) {
            AppendWord(out, atn.GetData());
            shown = true;
        }
    }
    if (DF_ShowFinalTime) {
        part.SPrintf("FTime:%0.1f", double(GetRouteTimeLeft()));
        AppendWord(out, part.GetData());
        shown = true;
    }
    if (DF_ShowCombatState) {
        // Any state other than alert and attacking reads as "Normal".
        AppendWord(out, mCombatState == kCombatAlert       ? "Alert"
                        : mCombatState == kCombatAttacking ? "Attacking"
                                                           : "Normal");
        AppendWord(out, GetCombatPhaseName(mCombatPhase));
        // Adds just a blank, so two blanks part the combat phase from the chase sub-phase.
        AppendWord(out, "");
        AppendWord(out, GetChaseSubPhaseName(mChaseSubPhase));
        shown = true;
    }
    if (DF_ShowDropItem)
        for (TEntItem* item : mInventory) {
            // Hats are left out, as Die keeps hats on the body. A character carrying nothing else
            // shows no text from this switch.
            if (item->GetItemType() == ItemHat) continue;
            const TVector3& p = item->GetPosition();
            const TQuaternion& q = item->GetOrientation();
            // An item without a description prints its position behind an empty name.
            const char* name = item->GetDescription() ? item->GetDescription()->GetShortName().GetData() : "";
            part.SPrintf("%s(Pos(%g,%g,%g),Ori(%g,%g,%g,%g)) ", name, double(p.x), double(p.y), double(p.z),
                         double(q.x), double(q.y), double(q.z), double(q.w));
            out.Append(part.GetData());
            shown = true;
        }
    if (DF_ShowAccessLevel) {
        int level = GetAccessLevel();
        // Level 0 is basic and 1 is minion; every other value, 2 or -1 alike, reads as
        // "DravexAccess".
        out.Append(level == 0 ? "BasicAccess " : level == 1 ? "MinionAccess " : "DravexAccess ");
        shown = true;
    }
    if (DF_ShowMoveFlags) {
        // The bound must equal the number of words in kMoveFlagWords. With no flag set nothing is
        // appended, yet shown still becomes true.
        for (int bit = 0; bit < 10; ++bit)
            if (mMovementFlags & (1u << bit)) out.Append(kMoveFlagWords[bit]);
        shown = true;
    }
    return shown;
}

// A character has one feedback sound at a time: a new one stops the one before. An event without a
// sound returns early and leaves the old one playing.
void TEntCharacter::PlayFeedbackSound(int32_t event) {
    const TEntCharacterDescription* description = GetCharacterDescription();
    uint32_t sound = description ? description->GetFeedbackSound(event) : 0;
    if (!sound) return;
    TGameAudioSound& audio = GetGameAudioSound();
    if (mFeedbackSoundTag) audio.Stop(mFeedbackSoundTag);
    // The tag is kept so that FollowFeedbackSound can move the sound along with the character.
    mFeedbackSoundTag = audio.Play(sound, mPosition, 1.0f, 0.0f);
}

// Moves the sound to where the character is now, so it has to be called again as the character
// walks. Once the sound has ended the tag goes back to 0, and later calls return at once.
void TEntCharacter::FollowFeedbackSound() {
    if (!mFeedbackSoundTag) return;
    TGameAudioSound& audio = GetGameAudioSound();
    if (audio.IsStillPlaying(mFeedbackSoundTag))
        audio.UpdatePos(mFeedbackSoundTag, mPosition);
    else
        mFeedbackSoundTag = 0;
}

// Queues a salute for a free, conscious character of the local player that has the animation and
// holds nothing visible. Each return of false comes before the queue is touched, so a refusal
// leaves the current action alone.
bool TEntCharacter::TrySaluteCamera() {
    TPlayer* local = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    if (IsInteracting() || !HasNoVisibleHeldItem() || !IsConscious() || !local || GetPlayer() != local ||
        IsCaptured() || !HasAnimation(TResource::StrToID("salute")))
        return false;
    TCEntityAction* current = GetCurrentAction();
    // -1 stands for no action, so an idle character passes by all the type tests and may salute.
    int32_t type = current ? current->GetType() : -1;
    // The three movement actions are rebuilt from their targets to be taken up again later. A wait
    // needs no copy, and any other action is too important to break off, so the salute is refused.
    TCEntityAction* resume = nullptr;
    if (type == kActionMoveTo)
        resume = new TCEntityActionMoveTo(static_cast<TCEntityActionMoveTo*>(current)->GetTarget(), 0.0f);
    else if (type == kActionMoveNoChecks)
        resume = new TCEntityActionMoveNoChecks(static_cast<TCEntityActionMoveNoChecks*>(current)->GetTarget(), 0.0f);
    else if (type == kActionTurnToFace)
        resume = new TCEntityActionTurnToFace(static_cast<TCEntityActionTurnToFace*>(current)->GetTarget());
    else if (current && type != kActionWait)
        return false;
    // The copy resumes the movement after the salute, which stands first.
    if (resume) QueueActionNext(resume, 0);
    // Queued second but also at place 0, so it lands in front of the copy: the queue reads salute,
    // then movement.
    QueueActionNext(new TCEntityActionSaluteCamera, 0);
    // The old movement has to end for the salute to begin, and its copy carries the target on. A
    // wait is not cut short here.
    if (resume) FinishCurrentAction();
    return true;
}

// Starts a random variant and returns its id, or 0 when none was started. Agents, characters in
// combat and those with a visible item in hand get none.
uint32_t TEntCharacter::PlayRandomVariant(float timeLeft) {
    if (!HasNoVisibleHeldItem() || !IsCombatIdle() || IsKindOf(ET_Agent) || !mAnimation) return 0;
    TCharacterAnimator& animator = mAnimation->GetAnimator();
    // The animator is given the time left and may find no variant for it.
    const TStoredAnimation* variant = animator.RandomQueueAnimation(timeLeft);
    if (!variant) return 0;
    animator.PlayStoredAnimation(variant, 0);
    return variant->GetID();
}

namespace {

void Print(const TString& text) { TCCmd::Output(text); }

// The entity of the argument, or the first selected entity.
TEntity* CommandEntity(const TCCmd::TText& arguments) {
    char* end = nullptr;
    // strtoul leaves end at the start when it reads no digits, and only then does the selection
    // count. "12" looks up entity 12, even if another is selected; an empty argument takes the
    // selected character.
    unsigned long id = std::strtoul(arguments.GetData(), &end, 10);
    if (end != arguments.GetData()) return FindEntity(uint32_t(id));
    TEntity* selected = GetFirstSelectedEntity();
    return selected && selected->IsKindOf(ET_Character) ? selected : nullptr;
}

// dynamic_cast turns a null entity or one of another kind into null, so callers may pass what
// CommandEntity returned without a test of their own.
TAnimationModel* ModelOf(TEntity* entity) {
    auto* character = dynamic_cast<TEntCharacter*>(entity);
    return character && character->GetAnimation() ? character->GetAnimation()->GetModel() : nullptr;
}

void DumpAnis(TEntity* entity) {
    TAnimationModel* model = ModelOf(entity);
    if (!model) return;
    // Cannot be null here: ModelOf found a model, which it does only for a character.
    auto* character = dynamic_cast<TEntCharacter*>(entity);
    TString line;
    line.SPrintf("Dumping Anis for %s to Debug Output", character->GetName().GetData());
    Print(line);
    for (const TAnimationControl* control : model->GetControls()) {
        const TStoredAnimation* stored = control->mStored;
        TString state;
        // -1 marks a stored animation without a Granny control, which then reads as "is held at
        // end".
        float left = control->mControl ? GrannyGetControlDurationLeft(control->mControl) : -1.0f;
        // Granny takes a loop count of 0 as endless, so looping is tested before the time left. A
        // control that does not loop and has 1.5 seconds to go prints "has duration 1.500000
        // left".
        if (control->mControl && GrannyGetControlLoopCount(control->mControl) == 0)
            state = "is looping";
        else if (left >= 0.0f)
            state.SPrintf("has duration %f left", double(left));
        else
            state = "is held at end";
        float weight = control->mControl ? GrannyGetControlWeight(control->mControl) : 0.0f;
        line.SPrintf("%s: %s (%d) %s [weight: %f]\n", "NullSet",
                     stored ? stored->GetName().c_str() : "[Unknown animation]",
                     stored ? int(control->mAnimationID) : 0, state.GetData(), double(weight));
        Print(line);
    }
}

void ShowAnis(const TCCmd::TText& arguments) {
    if (TEntity* entity = CommandEntity(arguments)) DumpAnis(entity);
}

const char* CarryStateName(int32_t state) {
    switch (state) {
    case kCarriedPocket: return "CarriedPocket";
    case kCarriedVisible: return "CarriedVisible";
    case kCarriedHand: return "CarriedHand";
    default: return "Unknown";
    }
}

void ShowInventory(const TCCmd::TText& arguments) {
    auto* character = dynamic_cast<TEntCharacter*>(CommandEntity(arguments));
    // A character without a model prints nothing, not even the heading.
    if (!character || !ModelOf(character)) return;
    TString line;
    line.SPrintf("Inventory for %s", character->GetName().GetData());
    Print(line);
    for (TEntItem* item : character->GetInventory()) {
        line.SPrintf("%u(%s) - %s", item->GetEntityID(), CarryStateName(item->GetCarryState()),
                     item->GetTextDescription().GetData());
        Print(line);
        DumpAnis(item);
    }
}

void FireInTheDisco(const TCCmd::TText&) {
    // The list is held by value, so the loop does not depend on the game's own list staying
    // unchanged while the fires start.
    std::vector<TEntCharacter*> characters = GetAllCharacters();
    for (TEntCharacter* character : characters)
        if (!character->IsIncapacitated()) character->SetOnFire(true);
}

TGameCommand ShowAnisCommand("ShowAnis", "Displays animation info for a character. Syntax: ShowAnis <entityID>",
                             ShowAnis);
TGameCommand ShowInventoryCommand("ShowInventory",
                                  "Displays inventory for a character. Syntax: ShowInventory <entityID>",
                                  ShowInventory);
TGameCommand FireInTheDiscoCommand("FireInTheDisco", "Set's everyone on Fire. Syntax: FireInTheDisco", FireInTheDisco);

} // namespace
