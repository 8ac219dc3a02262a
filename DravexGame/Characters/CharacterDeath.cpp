// The death of a character: the knock-out of immortals, the count, the
// fall, the boast of the agents nearby, the fade of the body and what it
// leaves behind.
#include "DravexGame/Characters/Character.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>

namespace {

// Half a turn in radians, used to spin a death drop round its upright axis.
constexpr float kPi = 3.14159265358979f;
// Die leaves items of this type on the body and drops the rest.
constexpr int32_t kHatItemType = 8;

struct TDeathAnimIDs {
    uint32_t mDie = TResource::StrToID("die");
    uint32_t mDieBackwards = TResource::StrToID("die_backwards");
    uint32_t mDeadForwards = TResource::StrToID("dead_forwards");
    uint32_t mDeadBackwards = TResource::StrToID("dead_backwards");
};

// The ids are built on the first call, not at program start, so they do not depend on the order in
// which global objects are set up.
const TDeathAnimIDs& DeathAnimIDs() {
    static const TDeathAnimIDs ids;
    return ids;
}

// The local player counts the deaths of minions, agents and tourists.
void CountDeath(TEntCharacter* character) {
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    // Without a local player or its statistics the death goes uncounted.
    TEmpireStats* stats = local ? local->GetEmpireStats() : nullptr;
    if (!stats) return;
    auto* agent = dynamic_cast<TEntAgent*>(character);
    // The branches exclude each other, so one death raises one counter at most: 0 for a minion, 1
    // for an agent of the type group, 2 for a tourist.
    if (character->IsKindOf(ET_Minion))
        stats->AddToStat(0, 1);
    else if (agent && agent->IsInAgentTypeGroup())
        stats->AddToStat(1, 1);
    else if (agent && agent->IsTourist())
        stats->AddToStat(2, 1);
}

} // namespace

// Order matters here: the count and the prison event need the character still active, and the drop
// needs the body still there. Immortals leave early and reach none of it.
void TEntCharacter::Die() {
    TEntHoldingCell* cell = mIsCaptured ? GetImprisoningHoldingCell(this) : nullptr;
    bool inPrison = cell != nullptr;
    if (!IsMortal()) {
        // Immortals are knocked out instead: the next update incapacitates
        // them by Endurance. A captive agent not on its way to torture
        // breaks out.
        auto* agent = dynamic_cast<TEntAgent*>(this);
        if (agent && mIsCaptured && IsActive() && !mTortureObject) agent->SetAgentFlags(kAgentEscapeSucceeded);
        // Endurance is emptied while health stays a hair above zero, so it is endurance that
        // fails.
        mScales[kScaleEndurance] = 0.0f;
        mScales[kScaleHealth] = 0.001f;
        return;
    }
    Incapacitate(kScaleHealth);
    SetTag(kTagIgnore, true);
    ClearActions(2);
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        if (TMinionOrder* order = mIncapacitatedOrderID ? manager->FindOrder(int32_t(mIncapacitatedOrderID)) : nullptr)
            order->Cancel();
    // Cleared even when no order was found, so no stale id stays behind.
    mIncapacitatedOrderID = 0;
    // Walks from the back because dropping shrinks the list: of three items with a hat in the
    // middle, index 2 drops, 1 stays and 0 drops. The size is tested again in case one drop
    // removes several.
    for (size_t index = mInventory.size(); index-- > 0;)
        if (index < mInventory.size() && mInventory[index]->GetItemType() != int32_t(kHatItemType))
            DropInventoryItem(mInventory[index]);
    // SetActive(false) comes further down, so a second call on the same body neither counts nor
    // posts again.
    if (IsActive()) {
        CountDeath(this);
        if (inPrison) PostGameEvent(TGameEvent(EVENT_CHARACTER_DIED_IN_PRISON, this, nullptr));
    }
    // With no model to animate or no tile to lie on, the body goes at once, without boast or death
    // drop. Its inventory has already been dropped.
    if (!GetAnimation() || !GetAnimation()->GetModel() || !HasWorldGrid() || !WorldToTile(mPosition)) {
        SetActive(false);
        Destroy();
        return;
    }
    bool backwards = ChoosesBackwardsFall(inPrison);
    uint32_t fall = backwards ? DeathAnimIDs().mDieBackwards : DeathAnimIDs().mDie;
    // A body already lying in a dead pose is not made to fall again.
    if (!IsAnimationPlaying(DeathAnimIDs().mDeadForwards) && !IsAnimationPlaying(DeathAnimIDs().mDeadBackwards)) {
        StopAllAnimations();
        PlayAnimation(fall, 2);
    }
    SetActive(false);
    // The order manager owns the boast; outside a level there is none.
    if (IsKindOf(ET_Agent) && GetMinionOrderManager())
        new TCheerOrder(mPosition, 2.0f, 2.0f, TCheerOrder::kBoast, false);
    const TStoredAnimation* stored = FindAnimation(fall);
    float fallSeconds = stored ? stored->GetDuration() : 0.0f;
    // After a fall of 2 seconds the body fades from 2 to 5, or from 2 to 11 for a henchman.
    float fadeSeconds = IsKindOf(ET_Henchman) ? 9.0f : 3.0f;
    // Must come before the body's fade, which may destroy the body at once, since the drop is
    // placed from its position, heading and clump.
    LeaveDeathDrop(backwards, fallSeconds);
    // The fade destroys the body at its end (at once without the effects).
    CreateEntityFadeEffect(this, fallSeconds, fallSeconds + fadeSeconds, false, true);
}

// Forwards is the default. Outside a prison, backwards needs a blocked tile ahead, a free one
// behind and the animation; in a prison the animation alone decides.
bool TEntCharacter::ChoosesBackwardsFall(bool inPrison) const {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* tile = WorldToTile(mPosition);
    int octant = GetFacingOctant();
    TGridTile* ahead = tile ? grid.GetNeighbourTile(tile, octant) : nullptr;
    // Four octants on is the opposite direction: facing 6 gives (6 + 4) % 8 = 2.
    TGridTile* behind = tile ? grid.GetNeighbourTile(tile, (octant + 4) % 8) : nullptr;
    if (!inPrison && ahead && !ahead->IsSolid()) return false;
    if (!HasAnimation(DeathAnimIDs().mDieBackwards)) return false;
    return inPrison || (behind && !behind->IsSolid());
}

void TEntCharacter::LeaveDeathDrop(bool backwards, float fallSeconds) {
    uint32_t dropID = GetDeathDropDescriptionID();
    if (!dropID || !FindEntityDescription(dropID)) return;
    float heading = GetHeading();
    // Half the clump's radius towards the side of the fall: a radius of 1 gives 0.5 ahead, or -0.5
    // for a backwards fall.
    float reach = 0.5f * (GetClump() ? GetClump()->GetRadius() : 0.0f) * (backwards ? -1.0f : 1.0f);
    // Heading 0 points along +y, so sine goes with x and cosine with y.
    TVector3 spot(mPosition.x + reach * std::sin(heading), mPosition.y + reach * std::cos(heading), mPosition.z);
    TGridTile* tile = WorldToTile(spot);
    // A spot in a wall or off the grid moves to the centre of a free tile nearby; if there is
    // none, nothing is left behind.
    if (!tile || tile->IsSolid()) {
        TGridTile* free = GetWorldGrid().FindNearestFreeTile(spot, spot, 5);
        if (!free) return;
        spot = free->mCentre;
    }
    TQuaternion turn = mOrientation;
    // A forwards fall turns the drop half round; a backwards fall keeps the body's own
    // orientation.
    if (!backwards) turn = TQuaternion(TVector3(0.0f, 0.0f, 1.0f), kPi) * mOrientation;
    TEntity* drop = CreateEntity(dropID, spot, turn, NewEntityID());
    if (!drop) return;
    drop->AddToGame(GetPlayer());
    // Starts as the fall ends and lasts 3 seconds, for a henchman too, whose body fades for
    // longer.
    CreateEntityFadeEffect(drop, fallSeconds, fallSeconds + 3.0f, true, false);
}
