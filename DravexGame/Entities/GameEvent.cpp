#include "DravexGame/Entities/GameEvent.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/EventSoundPlayer.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/EntityStatsState.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "DravexGame/System/GameConfig.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/Resources/Resource.h"

TCVar<bool> DF_LogAllMessages("DF_LogAllMessages",
                              "If true, messages will be logged to the player even if he already knows about them.",
                              false);

namespace {

const char* const kLoadedEventName = "<Loaded event ID>";

} // namespace

// --- TEventID ---

TEventID::TEventID(const char* name) {
    if (!name) return;
    mName = name;
    mID = TResource::StrToID(name);
}

TEventID MakeGlossaryEventID(uint32_t descriptionID) {
    // The names live for the whole run, one per description asked for.
    static TLibMap<uint32_t, TString> names;
    TString& name = names[descriptionID];
    if (name.IsEmpty()) name.SPrintf("EVENT_GLOSSARY_ENTITY_%05u", descriptionID);
    return TEventID(name.GetData());
}

// --- TGameEvent ---

TGameEvent::TGameEvent(const TEventID& event) : mEvent(event) {
    TGlossaryManager* glossary = GetGlossaryManager();
    if (glossary && glossary->GetEntryState(event.mID) == 0) mContextType = ContextGlossary;
}

TGameEvent::TGameEvent(const TEventID& event, const TVector3& position)
    : mEvent(event), mContextType(ContextPosition), mPosition(position) {}

TGameEvent::TGameEvent(const TEventID& event, TEntity* first, TEntity* second)
    : mEvent(event), mContextType(ContextEntities), mEntities{first, second} {
    for (TEntity* entity : mEntities)
        if (entity) entity->AddRef();
}

TGameEvent::TGameEvent(const TEventID& event, const TEntityDescription* first, const TEntityDescription* second)
    : mEvent(event), mContextType(ContextDescriptions), mDescriptionIDs{first ? first->GetDescriptionID() : 0u,
                                                                        second ? second->GetDescriptionID() : 0u} {}

TGameEvent::TGameEvent(const TGameEvent& other) : mEvent(other.mEvent), mContextType(other.mContextType) {
    CopyPayload(other);
}

TGameEvent& TGameEvent::operator=(const TGameEvent& other) {
    if (this == &other) return *this;
    ReleaseEntities();
    mEvent = other.mEvent;
    mContextType = other.mContextType;
    CopyPayload(other);
    return *this;
}

TGameEvent::~TGameEvent() { ReleaseEntities(); }

void TGameEvent::CopyPayload(const TGameEvent& other) {
    switch (mContextType) {
    case ContextPosition: mPosition = other.mPosition; break;
    case ContextEntities:
        for (int i = 0; i < 2; ++i) {
            mEntities[i] = other.mEntities[i];
            mLoadedEntityIDs[i] = other.mLoadedEntityIDs[i];
            if (mEntities[i]) mEntities[i]->AddRef();
        }
        break;
    case ContextDescriptions:
        mDescriptionIDs[0] = other.mDescriptionIDs[0];
        mDescriptionIDs[1] = other.mDescriptionIDs[1];
        break;
    default: break;
    }
}

void TGameEvent::ReleaseEntities() {
    if (mContextType != ContextEntities) return;
    for (TEntity*& entity : mEntities) {
        if (entity) entity->Release();
        entity = nullptr;
    }
}

TEntity* TGameEvent::GetContextEntity(int index) const {
    return mContextType == ContextEntities && (index == 0 || index == 1) ? mEntities[index] : nullptr;
}

uint32_t TGameEvent::GetContextEntityID(int index) const {
    if (TEntity* entity = GetContextEntity(index)) return entity->GetEntityID();
    // A loaded event keeps the ID until its references are resolved.
    return index == 0 || index == 1 ? mLoadedEntityIDs[index] : 0;
}

uint32_t TGameEvent::GetContextDescriptionID(int index) const {
    if (index != 0 && index != 1) return 0;
    if (mContextType == ContextDescriptions) return mDescriptionIDs[index];
    TEntity* entity = GetContextEntity(index);
    return entity && entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

bool TGameEvent::HasContext() const {
    if (mContextType == ContextNone) return false;
    if (mContextType == ContextEntities) return mEntities[0] != nullptr;
    return true;
}

void TGameEvent::Show() const {
    TWorldGuiController* controller = GetGameGuiController();
    if (mContextType == ContextGlossary) {
        if (TGlossaryManager* glossary = GetGlossaryManager()) glossary->OpenEntry(mEvent.mID);
        return;
    }
    if (!controller) return;
    if (mContextType == ContextPosition) {
        controller->PopToUIState(&GetDefaultUIState());
        controller->GetCamera().FocusOnPoint(mPosition);
        return;
    }
    TEntity* entity = GetContextEntity(0);
    if (!entity) return;
    const TEntityDescription* description = entity->GetDescription();
    if (description && description->GetEntityType() == ET_ActOfInfamy) {
        // The mission goes to the world map, which opens on it.
        controller->PopToUIState(&GetDefaultUIState());
        controller->PushUIState(&GetWorldMapUIState(), -1);
        SelectOnWorldMap(entity);
    } else if (entity->IsActive() && entity->IsInGame()) {
        GetEntityStatsState().SetEntity(entity, false);
        controller->GetCamera().FocusOnPoint(entity->GetPosition());
        controller->PushUIStateAbove(&GetEntityStatsState(), &GetDefaultUIState());
    }
}

void TGameEvent::Stream(TIOAdapter& adapter) {
    bool writing = adapter.GetWriting();
    uint32_t id = mEvent.mID;
    adapter.StreamUnsignedInt(id, "EventID");
    if (!writing) {
        ReleaseEntities();
        mEvent = TEventID(id, kLoadedEventName);
    }
    adapter.StreamInt(mContextType, "ContextType");
    switch (mContextType) {
    case ContextPosition: adapter.StreamVector3(mPosition, "Position"); break;
    case ContextEntities:
        for (int i = 0; i < 2; ++i) {
            uint32_t entityID = writing ? GetContextEntityID(i) : 0;
            adapter.StreamUnsignedInt(entityID, "EntityID");
            if (!writing) {
                mEntities[i] = nullptr;
                mLoadedEntityIDs[i] = entityID;
            }
        }
        break;
    case ContextDescriptions:
        adapter.StreamUnsignedInt(mDescriptionIDs[0], "DescID");
        adapter.StreamUnsignedInt(mDescriptionIDs[1], "DescID");
        break;
    default: break;
    }
}

void TGameEvent::PostLoad() {
    if (mContextType != ContextEntities) return;
    for (int i = 0; i < 2; ++i) {
        if (mEntities[i]) continue;
        FindEntityByID(mLoadedEntityIDs[i], &mEntities[i]);
        mLoadedEntityIDs[i] = 0;
        if (mEntities[i]) mEntities[i]->AddRef();
    }
}

// --- Posting ---

TGameEventSink* GetGameEventSink() {
    static TGameEventSink sink;
    return &sink;
}

void TGameEventSink::PostGameEvent(const TGameEvent& event) {
    TGameConfig* config = GetGameConfig();
    bool deliver = !GetWorldGrid().IsLoading() && !(config && config->GameTeardown);
    bool log = true;
    TGlossaryManager* glossary = GetGlossaryManager();
    if (glossary && !static_cast<const bool&>(DF_LogAllMessages))
        log = glossary->UnlockEntry(event.GetEvent().mID, false) != 2;
    if (!deliver) return;
    if (log) {
        TPlayer* player = GetGameSession()->GetLocalPlayer();
        if (player && player->HasMessageLog()) player->AddToMessageLog(event);
    }
    // Without the game systems there is no player, and the sound is dropped.
    if (TEventSoundPlayer* sounds = GetRunningEventSoundPlayer()) sounds->QueueEventSound(event);
    GetATNManager()->PostEvent(event);
}

void TGameEventSink::ClearPendingGameEvents() { GetATNManager()->ClearEvents(); }

void PostGameEvent(const TGameEvent& event) { GetGameEventSink()->PostGameEvent(event); }
