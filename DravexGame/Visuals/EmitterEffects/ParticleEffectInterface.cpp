/*
 * Effect prototypes are read from ".pep" files into one list, and effects are made from them by
 * type id or by text. An effect's Start looks up its prototype, makes the emitter class named
 * there and sets it up; Process then moves that emitter along with the entity it is attached to.
 * The effects belong to one shared manager, which has to exist before an effect is constructed.
 * Effects and emitters point straight at the prototypes, so a reload rewrites these in place, and
 * shutdown takes the manager down before it deletes them. Console commands list, reload and save
 * the prototypes and set the particle limits.
 */
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/General/Runtime/Task.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#define EFFECT_INTERFACE_HEADER "Visuals/EmitterEffects/ParticleEffectInterface"

IMPLEMENT_CLASS_ID(TEffectInterfaceManager)
IMPLEMENT_CLASS_DERIVATION_1(TEffectInterfaceManager, TDynamicTaskManager, EFFECT_INTERFACE_HEADER)
IMPLEMENT_CLASS_ID(TEffectInterface)
IMPLEMENT_CLASS_DERIVATION_1(TEffectInterface, TGameSFXInterface, EFFECT_INTERFACE_HEADER)

#define DRAVEX_DEFINE_EFFECT_TYPE(name) const uint32_t SFX_##name = TResource::StrToID(#name);
DRAVEX_EFFECT_TYPES(DRAVEX_DEFINE_EFFECT_TYPE)
#undef DRAVEX_DEFINE_EFFECT_TYPE

namespace {

// Made on demand by EnsureManager and given up by ReleaseManager, so it can be null between the
// two.
TEffectInterfaceManager* g_Manager = nullptr;
// Owns the prototypes until ShutdownEffectInterface deletes them. Emitters keep plain pointers to
// them, so an entry must not be deleted while effects run.
std::vector<TSharedParticleParameters*> g_Parameters;
bool g_Reloading = false;

const TColour kRed(1.0f, 0.0f, 0.0f);
const TColour kGreen(0.0f, 1.0f, 0.0f);

TEffectInterfaceManager& EnsureManager() {
    if (!g_Manager) g_Manager = new TEffectInterfaceManager;
    return *g_Manager;
}

bool ContainsNoCase(const char* text, const char* part) {
    const size_t n = std::strlen(part);
    // An empty part matches any text, which is why SfxList without an argument lists everything.
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, part, n) == 0) return true;
    return n == 0;
}

bool EndsWithNoCase(const char* text, const char* end) {
    const size_t length = std::strlen(text), n = std::strlen(end);
    // The length test comes first, so the comparison cannot start before the text: "a.pep" is
    // compared from its second character.
    return length >= n && strcasecmp(text + length - n, end) == 0;
}

// The floor under a position: -100 off the grid or when the floor is not
// below the position raised by `above` (at an effect's start) or lies over
// the position (while it follows an entity). The grid's floor lies at 0.
float GroundHeightAt(const TVector3& position, float above, bool floorMayEqual) {
    if (!HasWorldGrid()) return -100.0f;
    // Half the position, rounded, picks the tile, so tiles lie two units apart: x = 4.8 gives tile
    // 2 and x = 5.2 gives tile 3.
    TGridTile* tile = GetWorldGrid().GetTile(int(std::lround(0.5f * position.x)), int(std::lround(0.5f * position.y)));
    const float floor = 0.0f;
    const float limit = position.z + above;
    // With `above` at 0.1, a height of -0.05 still finds the floor, as the limit is 0.05, while
    // -0.2 gives -100. At a height of exactly 0 with nothing added, floorMayEqual decides.
    return tile && (floor < limit || (floorMayEqual && floor == limit)) ? floor : -100.0f;
}

// The ".pep" loader: the class the file names is checked against the
// prototype base before anything is made.
class TEffectParameterLoader : public TResourceBankVisitor {
public:
    bool Visit(TResourceBank_I* bank, TResourceBankEntry_I* entry, TResource*) override {
        const char* name = entry->GetName().GetData();
        // Each path out of this visitor returns true, so a file that has to be rejected is logged
        // and passed over.
        if (!name || !EndsWithNoCase(name, ".pep")) return true;
        if (g_Reloading)
            for (TSharedParticleParameters* known : g_Parameters)
                if (strcasecmp(known->m_sFileName.GetData(), name) == 0) {
                    // The prototype is read again in place, which keeps the pointers held by
                    // running effects valid. It stays in the list even when the read fails.
                    if (!known->LoadAscii(name)) TracewellDebugPrintf("Effect prototype %s could not be read\n", name);
                    return true;
                }
        TString className;
        if (!ReadClassName(bank, entry, className)) {
            TracewellDebugPrintf("Effect prototype %s names no class\n", name);
            return true;
        }
        // The factory is given the required base class, and the static cast relies on that check.
        auto* parameters = static_cast<TSharedParticleParameters*>(
            TClassIDFactory::CreateClassAs(className.GetData(), TSharedParticleParameters::CLASS_ID));
        if (!parameters) {
            TracewellDebugPrintf("Effect prototype %s: \"%s\" is no particle parameter class\n", name,
                                 className.GetData());
            return true;
        }
        if (!parameters->LoadAscii(name)) {
            TracewellDebugPrintf("Effect prototype %s could not be read\n", name);
            // Not in the list yet, so nothing else would delete it.
            delete parameters;
            return true;
        }
        // Reloading and SfxSave find the prototype by this name.
        parameters->m_sFileName = name;
        AddEffectParameters(parameters);
        TracewellDebugPrintf("Effect prototype %s: %s:%s\n", name, parameters->m_sSFXClass.GetData(),
                             parameters->m_sEffectName.GetData());
        return true;
    }

private:
    // The value of the file's "ClassName=" line.
    static bool ReadClassName(TResourceBank_I* bank, TResourceBankEntry_I* entry, TString& className) {
        TResourceStorage_I* storage = nullptr;
        TResourceBank_I::TName path;
        bank->GetLoadFile(entry, storage, path);
        TFileObj* file =
            storage ? storage->OpenFile(path, TFileObj::FlagOpen | TFileObj::FlagReadable | TFileObj::FlagSequential)
                    : nullptr;
        if (!file) return false;
        std::string text;
        // A file object that could not be opened skips the read but still has to go back to the
        // storage through CloseFile.
        if (file->IsOpen()) {
            char buffer[4096];
            for (int count; (count = file->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(count));
        }
        storage->CloseFile(file);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // The last line may lack its line break; `start` then lands past the end of the text
            // and the loop stops.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            // The first line that begins with the word, in any case, decides the result: without
            // an equals sign or a value the search fails and later lines are not tried.
            if (strncasecmp(line.c_str(), "ClassName", 9) != 0) continue;
            size_t equals = line.find('=');
            if (equals == std::string::npos) return false;
            // Blanks after the equals sign are skipped, and those at the end are gone already:
            // "ClassName = TFoo" followed by a carriage return gives "TFoo".
            size_t first = line.find_first_not_of(" \t", equals + 1);
            className = first == std::string::npos ? "" : line.substr(first).c_str();
            return !className.IsEmpty();
        }
        return false;
    }
};

void LoadEffectParameterFiles(TResourceBank_I* bank) {
    // Set anew for each bank. Once one bank has filled the list, the next counts as a reload even
    // at startup, so a file name met twice updates the first prototype and adds no second one.
    g_Reloading = !g_Parameters.empty();
    TEffectParameterLoader loader;
    bank->ForEachEntry(loader);
}

} // namespace

// ---- The manager ---------------------------------------------------------------

TEffectInterfaceManager::TEffectInterfaceManager() : mTaskList(GetGameTaskList()) {
    if (mTaskList) mTaskList->AddChild(this);
}

void TEffectInterfaceManager::Detach() {
    // The effects go before the manager leaves the task list. The destructor calls Detach again,
    // and the cleared pointer keeps it from being removed twice.
    DestroyAll();
    if (mTaskList) mTaskList->RemoveChild(this);
    mTaskList = nullptr;
}

void TEffectInterfaceManager::TaskCreated(TDynamicTask* task) {
    // Each task holds a reference to the manager, so the manager outlives its last effect even
    // after ReleaseManager has let go of it.
    AddRef();
    TDynamicTaskManager::TaskCreated(task);
}

void TEffectInterfaceManager::TaskDestroyed(TDynamicTask* task) {
    TDynamicTaskManager::TaskDestroyed(task);
    // Has to come last, since it may drop the final reference and destroy the manager.
    Release();
}

void TEffectInterfaceManager::Discard(TDynamicTask* task) {
    // Taken out of the children first, so the list keeps no pointer to a task that the Release
    // below may destroy.
    mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), static_cast<TTask*>(task)), mChildren.end());
    task->SetFinished();
    task->Release();
}

TEffectInterfaceManager::~TEffectInterfaceManager() { Detach(); }

TEffectInterfaceManager* GetEffectInterfaceManager() { return g_Manager; }

// ---- TEffectInterface ----------------------------------------------------------

TEffectInterface::TEffectInterface() : TGameSFXInterface(EnsureManager()) { m_uEffectType = 0; }

TEffectInterface::~TEffectInterface() {
    MarkEffectHandleDone();
    // Drops the effect's reference without finishing the emitter, which the particle system still
    // holds.
    if (m_pEmitter) m_pEmitter->Release();
    m_pEmitter = nullptr;
    if (m_pEntity) m_pEntity->Release();
}

void TEffectInterface::RegisterParameters() {
    // The type name is kept under the key ":"; ParametersUpdated turns it into the id used for
    // look-ups.
    RegisterParameter(":", m_sEffectType);
    RegisterParameter("Attach", m_iAttachDummy);
    RegisterParameter("sAttach", m_sAttachDummy);
    RegisterParameter("vDir", m_vDirection);
}

void TEffectInterface::ParametersUpdated() {
    // Zero stands for no chosen type, and CreateEmitter then looks for a prototype by class.
    m_uEffectType = m_sEffectType.IsEmpty() ? 0 : TResource::StrToID(m_sEffectType.GetData());
}

void TEffectInterface::SetEntity(TEntity* entity) {
    // The new entity is counted before the old one is released, so setting the same entity again
    // cannot drop its last reference.
    if (entity) entity->AddRef();
    if (m_pEntity) m_pEntity->Release();
    m_pEntity = entity;
}

void TEffectInterface::FinishIfUnattached() {
    // An effect without an entity has nothing to follow: it ends right after Start and leaves the
    // emitter to the particle system.
    if (m_pEntity) return;
    if (m_pEmitter) m_pEmitter->Release();
    m_pEmitter = nullptr;
    SetFinished();
}

void TEffectInterface::CreateEmitter() {
    // Without a type the first loaded prototype for this effect's class is taken, and its id is
    // kept for later.
    if (m_uEffectType == 0)
        for (TSharedParticleParameters* parameters : g_Parameters)
            if (parameters->m_uSFXClassID == GetClassID()) {
                m_uEffectType = parameters->m_uEffectNameID;
                break;
            }
    m_pEffectParameters = FindEffectParameters(m_uEffectType);
    // SetFinished is virtual, so a derived effect such as the lightning also lets its targets go
    // when no emitter can be made.
    if (!m_pEffectParameters || !ParticleSystemManager) {
        SetFinished();
        return;
    }
    auto* emitter = static_cast<TParticleEmitterBase*>(
        TClassIDFactory::CreateClassAs(m_pEffectParameters->m_sEmitterClass.GetData(), TParticleEmitterBase::CLASS_ID));
    if (!emitter) {
        SetFinished();
        return;
    }
    m_fGroundHeight = GroundHeightAt(m_vPosition, 0.1f, false);
    // The emitter shares the prototype and copies nothing. This must be set before Setup, where
    // TLightningEmitter looks for its own parameters.
    emitter->m_pParameters = m_pEffectParameters;
    m_sEffectType = m_pEffectParameters->m_sEffectName;
    emitter->SetPosition(m_vPosition);
    emitter->SetDirection(m_vDirection);
    if (auto* game = dynamic_cast<TDVParticleEmitter*>(emitter)) game->m_fFloorHeight = m_fGroundHeight;
    // The dummy's name is looked up only while no index is set, and only on an entity that has a
    // model.
    if (m_iAttachDummy == -1 && !m_sAttachDummy.IsEmpty() && m_pEntity && m_pEntity->GetClump())
        m_iAttachDummy = m_pEntity->GetClump()->GetDummyIndex(m_sAttachDummy.GetData());
    // The particle system holds the creation reference; this is the effect's.
    emitter->AddRef();
    m_pEmitter = emitter;
}

void TEffectInterface::Start() {
    CreateEmitter();
    if (m_pEmitter) m_pEmitter->Setup();
    FinishIfUnattached();
}

void TEffectInterface::Process() {
    // An emitter that has ended by itself is no longer moved; one that was stopped by a suspension
    // still is looked after here.
    if (m_pEntity && !(m_pEmitter && m_pEmitter->IsFinished() && !m_bSuspended)) {
        TEntityElementClump* clump = m_pEntity->GetClump();
        if (!m_pEntity->IsActive() || !clump) {
            SetFinished();
            return;
        }
        if (!clump->IsInWorld()) {
            if (m_pEmitter) {
                // Remembers that the emitter was stopped because the model left the world, so the
                // stop can be undone when it comes back.
                m_bSuspended = true;
                m_pEmitter->m_bStopped = true;
            }
        } else {
            if (m_bSuspended) {
                // Scenery in its blueprint state stays suspended even though its model is in the
                // world.
                if (m_pEntity->IsKindOf(ET_Scenery) && IsObjectInBlueprintState(m_pEntity)) return;
                if (m_pEmitter) {
                    // An emitter that has finished in the meantime must be restarted as a task;
                    // clearing its stop flag would not be enough.
                    if (ParticleSystemManager && m_pEmitter->IsFinished())
                        ParticleSystemManager->RestartTask(m_pEmitter);
                    m_pEmitter->m_bStopped = false;
                }
                m_bSuspended = false;
            }
            // A model without the dummy keeps the effect at its entity.
            if (m_iAttachDummy < 0 || m_iAttachDummy >= clump->GetNumDummies()) {
                m_vPosition = m_pEntity->GetPosition();
            } else {
                // The dummy where the model stands now.
                GetDummyWorldPos(*clump, m_iAttachDummy, m_vPosition);
                GetDummyWorldNormal(*clump, m_iAttachDummy, m_vDirection);
            }
            const float ground = GroundHeightAt(m_vPosition, 0.0f, true);
            // The floor can only go down while the effect lives: after one step off the grid it is
            // -100, and min(-100, 0) keeps it there.
            m_fGroundHeight = ground > -100.0f ? std::min(m_fGroundHeight, ground) : -100.0f;
            if (m_pEmitter) {
                m_pEmitter->SetPosition(m_vPosition);
                m_pEmitter->SetDirection(m_vDirection);
                if (auto* game = dynamic_cast<TDVParticleEmitter*>(m_pEmitter)) game->m_fFloorHeight = m_fGroundHeight;
            }
        }
    }
    // Derived classes are left out and decide for themselves when they end.
    if (m_pEmitter && m_pEmitter->IsFinished() && GetClassID() == TEffectInterface::CLASS_ID) SetFinished();
}

TString TEffectInterface::GetInstanceName() {
    TString name = TGameSFXInterface::GetInstanceName();
    TEntityDescription* description = m_pEntity ? m_pEntity->GetDescription() : nullptr;
    if (description && !description->GetObjectName().IsEmpty())
        name = name.Plus(",").Plus(description->GetObjectName().GetData());
    return name;
}

// ---- Creation ------------------------------------------------------------------

TSharedParticleParameters* FindEffectParameters(uint32_t effectType) {
    // The first match wins, so of two prototypes with the same effect name the one loaded earlier
    // is used.
    for (TSharedParticleParameters* parameters : g_Parameters)
        if (parameters->m_uEffectNameID == effectType) return parameters;
    return nullptr;
}

const std::vector<TSharedParticleParameters*>& GetEffectParameterList() { return g_Parameters; }

// The list takes ownership and deletes with `delete`, so the prototype has to come from `new`.
void AddEffectParameters(TSharedParticleParameters* parameters) { g_Parameters.push_back(parameters); }

void EndEffectHandle(TGameSFXInterface*& effect) {
    if (!effect) return;
    effect->MarkEffectHandleDone();
    effect->SetFinished();
    // Lets the entity go at once, even if someone else still holds a reference to the effect.
    effect->SetEntity(nullptr);
    effect->Release();
    effect = nullptr;
}

TGameSFXInterface* CreateSFXByType(uint32_t effectType) {
    TSharedParticleParameters* parameters = FindEffectParameters(effectType);
    if (!parameters) return nullptr;
    // The effect's constructor is about to register with the manager.
    EnsureManager();
    auto* effect = static_cast<TGameSFXInterface*>(
        TClassIDFactory::CreateClassAs(parameters->m_sSFXClass.GetData(), TGameSFXInterface::CLASS_ID));
    // The constructor left the type at 0; with it set, Start finds the same prototype again. A
    // caller that keeps the pointer adds its own reference, as CreateLightning does.
    if (effect) effect->m_uEffectType = effectType;
    return effect;
}

TGameSFXInterface* CreateSFXFromString(const char* text) {
    if (!text) return nullptr;
    TString stripped(text);
    TParameters::StripBadChars(stripped);
    const int colon = stripped.FindAny(":");
    // The text before the first colon names the class, and without a colon all of it does. The
    // stripped copy serves only for this; the parameters are read from the original text.
    const TString className = colon < 0 ? stripped : stripped.Left(colon);
    EnsureManager();
    auto* effect = static_cast<TGameSFXInterface*>(
        TClassIDFactory::CreateClassAs(className.GetData(), TGameSFXInterface::CLASS_ID));
    if (!effect) return nullptr;
    effect->LoadStringA(TString(text));
    if (FindEffectParameters(effect->m_uEffectType)) return effect;
    // Effects that need no parameter set name no type; those that are no
    // TEffectInterface (the ripple) carry no type name at all.
    auto* attachable = dynamic_cast<TEffectInterface*>(effect);
    if (!attachable || attachable->m_sEffectType.IsEmpty()) return effect;
    // A type was named but has no prototype, so the effect could not make an emitter.
    g_Manager->Discard(effect);
    return nullptr;
}

// ---- The prototypes ------------------------------------------------------------

void LoadAllEffectParameterFiles() {
    TResourceManager_I& manager = GetResourceManager();
    for (int i = 0; i < manager.GetNumBanks(); ++i)
        if (TResourceBank_I* bank = manager.GetBankByIndex(i)) LoadEffectParameterFiles(bank);
}

namespace {
void ReleaseManager() {
    TEffectInterfaceManager* manager = g_Manager;
    // Cleared before the effects are destroyed, so GetEffectInterfaceManager returns null while
    // they go.
    g_Manager = nullptr;
    if (!manager) return;
    manager->Detach();
    manager->Release();
}
} // namespace

void InitEffectInterface() {
    // A repeated call drops the running effects but keeps the prototypes, which the load below
    // then rereads in place.
    ReleaseManager();
    EnsureManager();
    LoadAllEffectParameterFiles();
}

void ShutdownEffectInterface() {
    // The effects have to go first, because they and their emitters point at the prototypes
    // deleted next.
    ReleaseManager();
    for (TSharedParticleParameters* parameters : g_Parameters) delete parameters;
    g_Parameters.clear();
}

// ---- Console commands ----------------------------------------------------------

namespace {

TString Argument(const TCCmd::TText& arguments) {
    TString text(arguments);
    text.Trim(" \t");
    return text;
}

class TSfxListCommand : public TCCmd {
public:
    TSfxListCommand() : TCCmd("SfxList", "List all matching classesSyntax: SfxList <substring>") {}
    void Execute(const TText& arguments) override {
        const TString filter = Argument(arguments);
        std::vector<std::string> lines;
        for (TSharedParticleParameters* parameters : g_Parameters) {
            TString line;
            line.SPrintf("%s:%s", parameters->m_sSFXClass.GetData(), parameters->m_sEffectName.GetData());
            // The filter is matched against class and name together, so either one can be searched
            // for.
            if (ContainsNoCase(line.GetData(), filter.GetData())) lines.push_back(line.GetData());
        }
        std::sort(lines.begin(), lines.end(),
                  [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        for (const std::string& line : lines) ConsoleMsg(TConsoleText(line.c_str()));
        if (lines.empty()) ConsoleMsgColour(TConsoleText().SPrintf("No classes match %s", filter.GetData()), kRed);
    }
};

class TSfxReloadCommand : public TCCmd {
public:
    TSfxReloadCommand()
        : TCCmd("SfxReload",
                "reload all pep files, and optionally regenerate resource listSyntax: SfxReload [ResList]") {}
    void Execute(const TText& arguments) override {
        TResourceManager_I& manager = GetResourceManager();
        // The banks are rescanned before loading, so that files added since the last scan are
        // found too.
        if (ContainsNoCase(arguments.GetData(), "reslist"))
            for (int i = 0; i < manager.GetNumBanks(); ++i)
                if (TResourceBank_I* bank = manager.GetBankByIndex(i)) bank->Rescan();
        LoadAllEffectParameterFiles();
    }
};

class TSfxSaveCommand : public TCCmd {
public:
    TSfxSaveCommand() : TCCmd("SfxSave", "Save pep file.Syntax: SfxSave [Name.pep|EffectName]") {}
    void Execute(const TText& arguments) override {
        const TString name = Argument(arguments);
        TSharedParticleParameters* found = nullptr;
        // An argument with ".pep" in it is compared with whole file names in any case; anything
        // else is taken as an effect name and looked up by its id.
        if (ContainsNoCase(name.GetData(), ".pep")) {
            for (TSharedParticleParameters* parameters : g_Parameters)
                if (strcasecmp(parameters->m_sFileName.GetData(), name.GetData()) == 0) {
                    found = parameters;
                    break;
                }
        } else {
            found = FindEffectParameters(TResource::StrToID(name.GetData()));
        }
        TConsoleText message;
        if (!found)
            message.SPrintf("No PEP files match %s", name.GetData());
        else if (found->SaveAscii(found->m_sFileName.GetData()))
            message.SPrintf("Saved %s.", name.GetData());
        else
            message.SPrintf("Failed to save %s. Is it readonly -> check it out", name.GetData());
        ConsoleMsgColour(message, kRed);
    }
};

class TSfxLimitsCommand : public TCCmd {
public:
    TSfxLimitsCommand()
        : TCCmd("SfxLimits", "Set the paritcle system limitsSyntax: SfxLimits [.psl file|string arguements]") {}
    void Execute(const TText& arguments) override {
        if (!ParticleSystemManager) return;
        const TString argument = Argument(arguments);
        if (ContainsNoCase(argument.GetData(), ".psl")) {
            if (LoadParticleLimits(argument.GetData()))
                ConsoleMsgColour(TConsoleText("Loaded .PSL file"), kGreen);
            else
                ConsoleMsgColour(TConsoleText("Failed to load .PSL file"), kRed);
            // A file name must not go on to be parsed as a limits string below.
            return;
        }
        ParticleSystemManager->m_Limits.LoadStringA(argument);
    }
};

TSfxListCommand g_SfxListCommand;
TSfxReloadCommand g_SfxReloadCommand;
TSfxSaveCommand g_SfxSaveCommand;
TSfxLimitsCommand g_SfxLimitsCommand;

} // namespace
