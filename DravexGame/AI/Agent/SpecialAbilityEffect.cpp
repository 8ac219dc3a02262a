/*
 * Runs a super agent's timed abilities: one hides it, one arms it and draws trails behind its
 * limbs, and one upsets the player's base. Start copies the ability's duration into mTimer and
 * sets the ability up, Update counts down and returns true once the time is over, and Stop ends
 * the visuals and resets agent state. Load and Save carry the timers as text lines, and PostLoad
 * restores what needs the agent or other entities. Fades and trails belong to their managers, so
 * an effect that keeps one takes its own reference and gives it back.
 */
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"

#include "DravexGame/System/RecordText.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/SpecialEffects/BladeTrail.h"
#include "DravexGame/Visuals/SpecialEffects/EntityMovers.h"
#include "DravexGame/Entities/EntityClump.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cstdio>

namespace {

float FrameStep() { return GetGameTimer().GetFrameStepSeconds(); }

// Reads lines of the keys until one matches none; calls read(key index).
template <class F>
void ReadKeys(TAsciiInFilter& filter, std::initializer_list<const char*> keys, F read) {
    // Within one call the keys may come in any order, and a repeated one overwrites the earlier
    // value. A derived Load runs the base's loop before its own, so Timer has to come ahead of the
    // derived keys, as Save writes it.
    std::vector<const char*> list(keys);
    for (;;) {
        int key = MatchKeywordArray(list.data(), &filter, int(list.size()));
        if (key < 0) break;
        read(key);
    }
}

} // namespace

// --- Base ---

void TSpecialAbilityEffect::Start(TEntSuperAgent* agent) { mTimer = agent->GetAbilityDuration(); }

// With 0.02 seconds left and a frame of 0.03 the timer falls to -0.01 and the effect is over.
bool TSpecialAbilityEffect::Update(TEntSuperAgent*) {
    mTimer -= FrameStep();
    return mTimer <= 0.0f;
}

TError TSpecialAbilityEffect::Load(TAsciiInFilter& filter) {
    ReadKeys(filter, {"Timer"}, [&](int) { ReadKeywordFloat(mTimer); });
    return 0;
}

TError TSpecialAbilityEffect::Save(TAsciiOutFilter& out) {
    // The temporary that holds the text lives until the end of this statement, long enough for
    // SPrintf to read it.
    out.SPrintf("Timer=%s\n", ExactFloatText(mTimer).text);
    return 0;
}

// --- Invisibility ---

// Made from saved text only while the effect manager it runs on exists.
TARN_IMPLEMENT_CLASS_STATICS(TInvisibilityFadeEffect,
                             return GetSpecialEffectsGlobals() ? new TInvisibilityFadeEffect : nullptr;
                             , &TInvisibilityFadeEffect::CreateClassInstance)
IMPLEMENT_CLASS_DERIVATION_1(TInvisibilityFadeEffect, TEntityFadeEffect, "AI/Agent")

TInvisibilityFadeEffect::TInvisibilityFadeEffect(TEntity* entity)
    : TEntityFadeEffect(entity, 0.0f, 1.0f, 255, int32_t(kHiddenAlpha), false, false) {}

void TInvisibilityFadeEffect::ParametersUpdated() {
    TEntityFadeEffect::ParametersUpdated();
    LinkToRunningEffect();
}

// Lets a fade find its way back to the ability running on its entity, so that Stop and the
// destructor can end it. An entity that is no super agent, or runs another ability, is left alone.
void TInvisibilityFadeEffect::LinkToRunningEffect() {
    auto* agent = dynamic_cast<TEntSuperAgent*>(GetEntity());
    auto* effect = agent ? dynamic_cast<TInvisibilityEffect*>(agent->GetAbilityEffect()) : nullptr;
    if (effect) effect->SetFade(this);
}

TInvisibilityEffect::~TInvisibilityEffect() {
    // After Stop the fade is already null and this does nothing; it matters when the effect is
    // deleted while still running.
    SetFade(nullptr);
    EndGas();
}

void TInvisibilityEffect::SetFade(TEntityFadeEffect* fade) {
    if (fade) fade->AddRef();
    if (mFade) {
        // Finished before released, since the reference held here is what keeps the fade valid for
        // the call.
        mFade->SetFinished();
        mFade->Release();
    }
    mFade = fade;
}

void TInvisibilityEffect::Start(TEntSuperAgent* agent) {
    TSpecialAbilityEffect::Start(agent);
    ForgetTargetInAllCharacters(agent);
    agent->SetReflectionEnabled(false);
    agent->SetShadowEnabled(false);
    agent->SetAgentFlags(kInvisibleFlag);
    agent->AddBehaviourAction(kAssassinateAction, true);
    // The fade is an effect of the level's effect manager and the particles
    // are game tasks: outside a game there is nothing to show.
    if (GetSpecialEffectsGlobals())
        SetFade(new TInvisibilityFadeEffect(agent)); // the manager holds the creation reference
    if (!GetGameTaskManager()) return;
    StartSnow(agent);
}

// The snow drawn to the agent for the whole ability, and the cold gas that
// stays with the effect until it stops; both come out of the effect dummy
// (the agent's own position and upwards without a model).
void TInvisibilityEffect::StartSnow(TEntSuperAgent* agent) {
    TVector3 position = agent->GetPosition();
    TVector3 normal(0.0f, 0.0f, 1.0f);
    // The dummy index is checked against the model's count, as a model may have fewer dummies.
    if (TElementClump* clump = agent->GetClump(); clump && kEffectDummy < clump->GetNumDummies()) {
        GetDummyWorldPos(*clump, kEffectDummy, position);
        GetDummyWorldNormal(*clump, kEffectDummy, normal);
    }
    // Not kept: the effect interface's manager holds it.
    char parameters[128];
    // The duration is written with six decimals, 30 as fDuration=30.000000, so the snow carries
    // its own end; Stop has no handle to it.
    std::snprintf(parameters, sizeof parameters, "TSFXAttractor:,Attach=%d,sName=ILikeSnow,fKillDist=0.5,fDuration=%f",
                  int(kEffectDummy), double(agent->GetAbilityDuration()));
    if (TGameSFXInterface* attractor = CreateSFXFromString(parameters)) {
        attractor->SetEntity(agent);
        attractor->m_vPosition = position;
        attractor->Start();
    }
    // Ends a gas left from an earlier start before mGas is overwritten.
    EndGas();
    mGas = CreateSFXFromString("TSFXGas:ColdAssassin");
    if (!mGas) return;
    // Unlike the attractor the gas is kept, so the effect takes a reference of its own.
    mGas->AddRef();
    mGas->SetEntity(agent);
    mGas->m_iAttachDummy = kEffectDummy;
    mGas->m_vDirection = normal;
    mGas->m_vPosition = position;
    mGas->Start();
}

void TInvisibilityEffect::EndGas() { EndEffectHandle(mGas); }

void TInvisibilityEffect::Stop(TEntSuperAgent* agent) {
    // Ends the fade to hidden first, so it does not work against the one back to 255 below. That
    // one is a plain TEntityFadeEffect and so never links itself to a running ability.
    SetFade(nullptr);
    if (GetSpecialEffectsGlobals())
        new TEntityFadeEffect(agent, 0.0f, 1.0f, int32_t(TInvisibilityFadeEffect::kHiddenAlpha), 255, false, false);
    agent->SetReflectionEnabled(true);
    agent->SetShadowEnabled(true);
    agent->ClearAgentFlags(kInvisibleFlag);
    agent->RemoveBehaviourAction(kAssassinateAction);
    EndGas();
}

// Puts back the behaviour action only; a loaded fade links itself through LinkToRunningEffect.
void TInvisibilityEffect::PostLoad(TEntSuperAgent* agent) { agent->AddBehaviourAction(kAssassinateAction, true); }

// --- PreternaturalSpeed ---

namespace {

// One trail for each limb, spanned between two bones such as forearm and hand, white throughout
// and running from an alpha of 127 to 0.
const char* const kTrailParameters[] = {
    "TBladeTrail:sDummyName[0]=bip01 l forearm,sDummyName[1]=bip01 l "
    "hand,m_nQuads=10,m_leadColour=(255|255|255|127),m_trailColour=(255|255|255|0)",
    "TBladeTrail:sDummyName[0]=bip01 r forearm,sDummyName[1]=bip01 r "
    "hand,m_nQuads=10,m_leadColour=(255|255|255|127),m_trailColour=(255|255|255|0)",
    "TBladeTrail:sDummyName[0]=bip01 l calf,sDummyName[1]=bip01 l "
    "foot,m_nQuads=10,m_leadColour=(255|255|255|127),m_trailColour=(255|255|255|0)",
    "TBladeTrail:sDummyName[0]=bip01 r calf,sDummyName[1]=bip01 r "
    "foot,m_nQuads=10,m_leadColour=(255|255|255|127),m_trailColour=(255|255|255|0)",
};

} // namespace

// Destroying the weapon is left to Stop.
TPreternaturalSpeedEffect::~TPreternaturalSpeedEffect() { EndTrails(); }

void TPreternaturalSpeedEffect::Start(TEntSuperAgent* agent) {
    TSpecialAbilityEffect::Start(agent);
    mWeapon = CreateEntityAtOrigin(kWeaponDescriptionID, NewEntityID());
    if (mWeapon) mWeapon->AddToGame(agent->GetPlayer());
    ArmAndTrail(agent);
}

// The weapon goes into the hand, locked, and the four trails start.
void TPreternaturalSpeedEffect::ArmAndTrail(TEntSuperAgent* agent) {
    auto* weapon = dynamic_cast<TEntItem*>(mWeapon);
    if (weapon) {
        // After a load the agent may already carry the weapon, and then it is not put away and
        // added again; the combat state and the lock are set either way.
        if (weapon->GetCarrier() != agent) {
            agent->PutAwayHeldItems(true, false, kKeepNothing);
            agent->AddInventoryItem(weapon, 0, TEntItem::CarriedInHand);
        }
        agent->SetCombatState(1);
        agent->SetCurrentWeapon(weapon);
        agent->SetWeaponLocked(true);
    }
    if (!GetGameTaskManager()) return;
    for (const char* parameters : kTrailParameters) mTrails.push_back(new TBladeTrail(agent, parameters));
    for (TBladeTrail* trail : mTrails) trail->AddRef(); // the manager holds the creation reference
}

// A second call, as when the destructor follows Stop, finds an empty list.
void TPreternaturalSpeedEffect::EndTrails() {
    for (auto it = mTrails.rbegin(); it != mTrails.rend(); ++it) {
        if (!(*it)->IsFinished()) (*it)->SetFinished();
        (*it)->Release();
    }
    mTrails.clear();
}

void TPreternaturalSpeedEffect::Stop(TEntSuperAgent* agent) {
    // The lock goes before the weapon it holds in place.
    agent->SetWeaponLocked(false);
    if (mWeapon && !mWeapon->IsDestroyed()) mWeapon->Destroy();
    mWeapon = nullptr;
    EndTrails();
}

TError TPreternaturalSpeedEffect::Load(TAsciiInFilter& filter) {
    TSpecialAbilityEffect::Load(filter);
    // Only the id is kept at this point; PostLoad looks up the entity.
    ReadKeys(filter, {"Weapon"}, [&](int) { mWeaponID = ReadRecordUnsigned(); });
    return 0;
}

TError TPreternaturalSpeedEffect::Save(TAsciiOutFilter& out) {
    TSpecialAbilityEffect::Save(out);
    if (mWeapon) mWeapon->WriteIDKey(out, "Weapon");
    return 0;
}

// A loaded effect goes on with its saved timer and its own weapon; only the
// trails, which are not saved, are made again. A weapon that did not come
// back is replaced, so the agent always holds one.
void TPreternaturalSpeedEffect::PostLoad(TEntSuperAgent* agent) {
    // An id that leads to something other than an item counts as no weapon.
    mWeapon = mWeaponID ? dynamic_cast<TEntItem*>(FindEntity(mWeaponID)) : nullptr;
    mWeaponID = 0;
    if (!mWeapon) {
        // Start would set the timer back to the full duration: with 4.5 seconds left of 30 the
        // ability would run for 30 again.
        float timer = mTimer;
        Start(agent);
        mTimer = timer;
        return;
    }
    ArmAndTrail(agent);
}

// --- BaseMayhem ---

void TBaseMayhemEffect::Start(TEntSuperAgent* agent) {
    TSpecialAbilityEffect::Start(agent);
    mObjectTimer = kInterval;
    mAlertTimer = kInterval;
    // Reaches the agents captured at this moment; one captured later is not touched until Stop,
    // which resets those captured by then.
    TEntAgent::GetInstances().ForEach([](TEntAgent* captured) {
        if (captured->IsActive() && captured->IsCaptured()) captured->SetEscapeAttempts(12, 5.0f);
    });
}

void TBaseMayhemEffect::Stop(TEntSuperAgent*) {
    TEntAgent::GetInstances().ForEach([](TEntAgent* captured) {
        if (captured->IsActive() && captured->IsCaptured()) captured->InitEscapeAttempts();
    });
}

bool TBaseMayhemEffect::Update(TEntSuperAgent* agent) {
    // On the frame that ends the ability neither timer runs, so nothing more happens to the base.
    if (TSpecialAbilityEffect::Update(agent)) return true;
    float dt = FrameStep();
    mAlertTimer -= dt;
    if (mAlertTimer <= 0.0f) {
        // Set anew and not topped up, so a long frame causes one event and not several.
        mAlertTimer = kInterval;
        // Scales 16 random bits to 0, 1 or 2: 21845 * 3 = 65535 still gives 0, 21846 gives 1, and
        // the largest, 65535, gives 2.
        int32_t status = int32_t(((GetGameRandom().iRand32() & 0xFFFFu) * 3u) / 65536u);
        if (GetGameSession() && GetGameSession()->GetLocalPlayer())
            GetGameSession()->GetLocalPlayer()->SetAlertStatus(status);
        // Repeated at each alert, so an access level set in between lasts until the next one.
        TEntDoor::GetDoorTable().ForEach([](TEntDoor* door) { door->SetAccessLevel(0); });
    }
    mObjectTimer -= dt;
    if (mObjectTimer <= 0.0f) {
        mObjectTimer = kInterval;
        // The objects are gathered first and one is hit afterwards, so ApplyDamage does not run
        // while the table is being walked.
        std::vector<TEntObject*> objects;
        TEntObject::GetObjectTable().ForEach([&](TEntObject* object) { objects.push_back(object); });
        if (!objects.empty()) {
            // The 64-bit product cannot overflow for a long list, and the pick stays below its
            // size: of 200 objects, 32768 picks number 100 and 65535 number 199.
            size_t pick = size_t((uint64_t(objects.size()) * (GetGameRandom().iRand32() & 0xFFFFu)) / 65536u);
            // An inactive pick is not replaced; the round passes without damage.
            if (objects[pick]->IsActive()) objects[pick]->ApplyDamage(kObjectDamage, 0, 0, true);
        }
    }
    return false;
}

TError TBaseMayhemEffect::Load(TAsciiInFilter& filter) {
    TSpecialAbilityEffect::Load(filter);
    // The index follows this list, so 0 is the object timer and 1 the alert timer.
    ReadKeys(filter, {"ObjectTimer", "AlertTimer"},
             [&](int key) { ReadKeywordFloat(key == 0 ? mObjectTimer : mAlertTimer); });
    return 0;
}

TError TBaseMayhemEffect::Save(TAsciiOutFilter& out) {
    TSpecialAbilityEffect::Save(out);
    out.SPrintf("ObjectTimer=%s\nAlertTimer=%s\n", ExactFloatText(mObjectTimer).text, ExactFloatText(mAlertTimer).text);
    return 0;
}

// --- Factories ---

TSpecialAbilityEffect* CreateSpecialAbilityEffect(int32_t actionType) {
    // Chooses by action type, while the factory below chooses by the effect's own kind. Both
    // return null for an unknown number and leave the effect unstarted; a new effect needs a case
    // in each.
    switch (actionType) {
    case 43: return new TBaseMayhemEffect;
    case 46: return new TPreternaturalSpeedEffect;
    case 47: return new TInvisibilityEffect;
    default: return nullptr;
    }
}

TSpecialAbilityEffect* CreateSpecialAbilityEffectOfType(int32_t type) {
    switch (type) {
    case TSpecialAbilityEffect::KindInvisibility: return new TInvisibilityEffect;
    case TSpecialAbilityEffect::KindPreternaturalSpeed: return new TPreternaturalSpeedEffect;
    case TSpecialAbilityEffect::KindBaseMayhem: return new TBaseMayhemEffect;
    default: return nullptr;
    }
}
