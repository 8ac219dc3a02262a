/*
 * Implements the data objects that networks exchange, with one streaming routine per class serving
 * both loading and saving. The binary and ASCII entry points wrap their file in an adapter and
 * hand it to the virtual Stream. Groups list themselves in a shared registry from construction to
 * destruction, so that after a load their IDs can be turned into held entities in one sweep. The
 * static type slots are filled and cleared from outside the objects, and type tests fall back on
 * run-time classes while a slot is null.
 */
#include "DravexGame/Scripts/ATNResources.h"

#include "DravexGame/GUI/WorldGuiController.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnAI/ATNData.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <map>

// IsSubclass tests follow the base named here, so each pair must match the C++ inheritance: the
// static casts in AsNumberResource and AsItemResource rest on it.
IMPLEMENT_RUNTIME_CLASS(TCATNResource, TATNObject)
IMPLEMENT_RUNTIME_CLASS(TCEntityGroupATNResource, TCATNResource)
IMPLEMENT_RUNTIME_CLASS(TCEntityATNResource, TCEntityGroupATNResource)
IMPLEMENT_RUNTIME_CLASS(TCCharacterGroupATNResource, TCEntityATNResource)
IMPLEMENT_RUNTIME_CLASS(TCCharacterATNResource, TCCharacterGroupATNResource)
IMPLEMENT_RUNTIME_CLASS(TCObjectATNResource, TCEntityATNResource)
IMPLEMENT_RUNTIME_CLASS(TCItemATNResource, TCEntityATNResource)
IMPLEMENT_RUNTIME_CLASS(TCTimerATNResource, TCATNResource)
IMPLEMENT_RUNTIME_CLASS(TCNumberATNResource, TCATNResource)
IMPLEMENT_RUNTIME_CLASS(TGUIControlATNResource, TCATNResource)

TATNObjectType* TCATNResource::sm_Type = nullptr;
// Each class hides its base's slot with its own, so its GetType override answers with its own
// type, or null while unbound.
TATNObjectType* TCEntityGroupATNResource::sm_Type = nullptr;
TATNObjectType* TCEntityATNResource::sm_Type = nullptr;
TATNObjectType* TCCharacterGroupATNResource::sm_Type = nullptr;
TATNObjectType* TCCharacterATNResource::sm_Type = nullptr;
TATNObjectType* TCObjectATNResource::sm_Type = nullptr;
TATNObjectType* TCItemATNResource::sm_Type = nullptr;
TATNObjectType* TCTimerATNResource::sm_Type = nullptr;
TATNObjectType* TCNumberATNResource::sm_Type = nullptr;
TATNObjectType* TGUIControlATNResource::sm_Type = nullptr;

namespace {

// More members than any group holds: the saved count is broken.
constexpr int32_t kMaxGroupSize = 1 << 20;

// Type name ID to the class's type slot, in the order of the class tree.
const std::map<uint32_t, TATNObjectType**>& TypeSlots() {
    // Built once, on the first call. It stores the addresses of the slots, not their values, so
    // binding and unbinding write through it.
    static const std::map<uint32_t, TATNObjectType**> slots = [] {
        std::map<uint32_t, TATNObjectType**> table;
        const std::pair<const char*, TATNObjectType**> entries[] = {
            {"Resource", &TCATNResource::sm_Type},           {"EntityGroup", &TCEntityGroupATNResource::sm_Type},
            {"Entity", &TCEntityATNResource::sm_Type},       {"CharacterGroup", &TCCharacterGroupATNResource::sm_Type},
            {"Character", &TCCharacterATNResource::sm_Type}, {"Object", &TCObjectATNResource::sm_Type},
            {"Item", &TCItemATNResource::sm_Type},           {"Timer", &TCTimerATNResource::sm_Type},
            {"Number", &TCNumberATNResource::sm_Type},       {"GUI Control", &TGUIControlATNResource::sm_Type}};
        for (const auto& entry : entries) table.emplace(TResource::StrToID(entry.first), entry.second);
        return table;
    }();
    return slots;
}

// Every live object of the group family, in the order they were made.
TLibVector<TCEntityGroupATNResource*>& GroupRegistry() {
    static TLibVector<TCEntityGroupATNResource*> registry;
    return registry;
}

// The other object is of the type (by the runtime's type test while the
// types are bound, by run-time class before).
bool IsOfType(TATNObject* other, TATNObjectType* type, TRuntimeClass* runtimeClass) {
    if (!other) return false;
    // Both sides need a bound type here; if either is null, the run-time class decides.
    if (type && other->GetType()) return other->GetType()->IsType(type);
    return other->GetRuntimeClass()->IsSubclass(runtimeClass);
}

// A group stores plain pointers, so this reference is what keeps a member alive. Each call needs
// one matching LetGo.
void Hold(TEntity* entity) {
    entity->AddRef();
    ++entity->mATNGroupCount;
}

void LetGo(TEntity* entity) {
    // The count goes down first, because Release may give up the last reference to the entity.
    --entity->mATNGroupCount;
    entity->Release();
}

} // namespace

// --- TCATNResource ---

TError TCATNResource::StreamThrough(TIOAdapter& io) {
    // Stream returns nothing; a failure travels in the adapter's bad flag and becomes the error
    // here.
    Stream(io);
    return io.IsBad() ? TError(kErrFail) : TError(kErrOk);
}

TError TCATNResource::ReadBinary(TFileObj& file) {
    TIOAdapter io(&file, false);
    return StreamThrough(io);
}

TError TCATNResource::WriteBinary(TFileObj& file) {
    TIOAdapter io(&file, true);
    return StreamThrough(io);
}

TError TCATNResource::ReadAscii(TAsciiInFilter& in) {
    TIOAdapter io(&in);
    return StreamThrough(io);
}

TError TCATNResource::WriteAscii(TAsciiOutFilter& out) {
    TIOAdapter io(&out);
    return StreamThrough(io);
}

// --- The group family ---

TCEntityGroupATNResource::TCEntityGroupATNResource() { GroupRegistry().push_back(this); }

TCEntityGroupATNResource::~TCEntityGroupATNResource() {
    // Null members took no reference, so there is nothing to give back for them.
    for (TEntity* member : mMembers)
        if (member) LetGo(member);
    TLibVector<TCEntityGroupATNResource*>& registry = GroupRegistry();
    // Without this, ResolveGroupResources would call into a destroyed group.
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

bool TCEntityGroupATNResource::IsEqual(TATNObject* other) {
    if (!IsOfType(other, TCEntityGroupATNResource::sm_Type, GetRuntimeClassStatic())) return false;
    auto* group = dynamic_cast<TCEntityGroupATNResource*>(other);
    // Order and repeats count: members A, B do not equal B, A.
    return group && group->mMembers == mMembers;
}

void TCEntityGroupATNResource::AddMember(TEntity* entity) {
    if (!entity) return;
    // Duplicates are accepted, and each occurrence takes its own hold.
    mMemberIDs.push_back(entity->GetEntityID());
    mMembers.push_back(entity);
    Hold(entity);
}

void TCEntityGroupATNResource::RemoveMember(TEntity* entity) {
    if (!entity) return;
    const uint32_t id = entity->GetEntityID();
    int held = 0;
    size_t kept = 0;
    for (size_t i = 0; i < mMembers.size(); ++i) {
        // A null member is matched by its ID, so an entry whose entity was not found goes too.
        // Removing entity A with ID 5 from IDs 5, 9, 5, 5 and members A, B, null, A leaves ID 9
        // and member B, with held at 2.
        if (mMembers[i] == entity || (!mMembers[i] && mMemberIDs[i] == id)) {
            held += mMembers[i] != nullptr;
            continue;
        }
        mMembers[kept] = mMembers[i];
        mMemberIDs[kept] = mMemberIDs[i];
        ++kept;
    }
    // Both lists are cut before any hold is released, so they no longer name the entity if the
    // last LetGo ends it.
    mMembers.resize(kept);
    mMemberIDs.resize(kept);
    while (held-- > 0) LetGo(entity);
}

TEntity* TCEntityGroupATNResource::GetMember(int index) const {
    return index >= 0 && index < GetSize() ? mMembers[size_t(index)] : nullptr;
}

uint32_t TCEntityGroupATNResource::GetMemberID(int index) const {
    // Bounded by the ID list, which is longer than the member list between loading and resolving.
    // Out of range gives 0, which names no entity.
    return index >= 0 && index < GetNumMemberIDs() ? mMemberIDs[size_t(index)] : 0;
}

void TCEntityGroupATNResource::ResolveMembers() {
    // IDs 0 and -1 name no entity: their members stay null, so that members
    // and IDs keep the same places.
    while (mMembers.size() < mMemberIDs.size()) {
        // The member count is the next unresolved place. A repeated call therefore adds nothing,
        // and a member that came out null is not looked up again.
        uint32_t id = mMemberIDs[mMembers.size()];
        TEntity* entity = id != 0 && id != 0xFFFFFFFFu ? FindEntity(id) : nullptr;
        mMembers.push_back(entity);
        if (entity) Hold(entity);
    }
}

void TCEntityGroupATNResource::Stream(TIOAdapter& io) {
    int32_t count = int32_t(mMemberIDs.size());
    io.StreamInt(count, "iGroupSize");
    // A count read from the file is checked before any ID is taken; zero is valid and gives an
    // empty group.
    if (!io.GetWriting() && (count < 0 || count > kMaxGroupSize)) {
        io.SetBad();
        return;
    }
    for (int32_t i = 0; i < count && !io.IsBad(); ++i) {
        if (io.GetWriting()) {
            io.StreamUnsignedInt(mMemberIDs[size_t(i)], "uEntityID");
            continue;
        }
        uint32_t id = 0;
        io.StreamUnsignedInt(id, "uEntityID");
        // Only the ID is stored; the member follows when ResolveMembers runs.
        mMemberIDs.push_back(id);
    }
}

TCEntityATNResource::TCEntityATNResource(uint32_t entityID) {
    // An ID no entity has is kept with a null member.
    AppendMemberID(entityID);
    ResolveMembers();
}

// --- Timer ---

void TCTimerATNResource::Reset(bool realtime, int32_t elapsedMilliseconds) {
    mRealtime = realtime;
    // Clock values are in microseconds, and mRealtime must be set first because GetNow picks the
    // clock by it. At 5000000 with 2000 ms elapsed, the start is 3000000. Widening before the
    // multiplication avoids 32-bit overflow above 2147483 ms.
    mStart = TTime(GetNow().GetValue() - int64_t(elapsedMilliseconds) * 1000);
    mPausedAt = TTime::Max;
}

TTime TCTimerATNResource::GetNow() const { return (mRealtime ? GetRealTimeTimer() : GetGameTimer()).GetFrameTime(); }

int32_t TCTimerATNResource::GetElapsedMilliseconds() const {
    // A paused timer is measured up to the moment of the pause, so its elapsed time stands still.
    TTime end = IsPaused() ? mPausedAt : GetNow();
    return int32_t((end.GetValue() - mStart.GetValue()) / 1000);
}

void TCTimerATNResource::SetPaused(bool paused) {
    // A second pause must not move the pause moment, and resuming a running timer must not
    // calculate with TTime::Max.
    if (paused == IsPaused()) return;
    TTime now = GetNow();
    if (paused) {
        mPausedAt = now;
        return;
    }
    // The start moves forward by the length of the pause. Started at 1000000, paused at 4000000
    // and resumed at 9000000, the timer gets start 6000000 and still shows 3000 ms.
    mStart = TTime(mStart.GetValue() + (now.GetValue() - mPausedAt.GetValue()));
    mPausedAt = TTime::Max;
}

void TCTimerATNResource::Stream(TIOAdapter& io) {
    int64_t now = GetNow().GetValue();
    // Ages are saved instead of clock values, so the timer can continue on a clock that reads
    // differently after loading. Start 4000000 and pause 9000000, saved at 10000000, become
    // 6000000 and 1000000; loaded at 500000 they give -5500000 and -500000, still 5000 ms elapsed.
    int64_t elapsed = now - mStart.GetValue();
    int64_t paused = IsPaused() ? now - mPausedAt.GetValue() : TTime::Max.GetValue();
    io.StreamInt64(elapsed, "timePassed");
    io.StreamInt64(paused, "timePaused");
    io.StreamBool(mRealtime, "m_bRealtime");
    if (io.GetWriting()) return;
    // Both ages were measured on the timer's own clock: they are re-based
    // once the clock is known.
    now = GetNow().GetValue();
    mStart = TTime(now - elapsed);
    mPausedAt = paused == TTime::Max.GetValue() ? TTime::Max : TTime(now - paused);
}

// --- Number and GUI control ---

bool TCNumberATNResource::IsEqual(TATNObject* other) {
    if (!IsOfType(other, TCNumberATNResource::sm_Type, GetRuntimeClassStatic())) return false;
    auto* number = dynamic_cast<TCNumberATNResource*>(other);
    return number && number->mValue == mValue;
}

void TCNumberATNResource::Stream(TIOAdapter& io) { io.StreamInt(mValue, "MyNumber"); }

bool TGUIControlATNResource::IsEqual(TATNObject* other) {
    if (!IsOfType(other, TGUIControlATNResource::sm_Type, GetRuntimeClassStatic())) return false;
    auto* control = dynamic_cast<TGUIControlATNResource*>(other);
    // Compares the names only, so the dialog need not be open.
    return control && control->mDialogName == mDialogName && control->mControlName == mControlName;
}

TControl* TGUIControlATNResource::GetControl() const {
    TWorldGuiController* controller = GetGameGuiController();
    // Looked up on each call and not kept, so no pointer outlives a closed dialog here.
    return controller ? controller->FindControl(uint32_t(mDialogName), uint32_t(mControlName)) : nullptr;
}

void TGUIControlATNResource::Stream(TIOAdapter& io) {
    io.StreamInt(mDialogName, "m_iDialogName");
    io.StreamInt(mControlName, "m_iControlName");
}

// --- Casts and load support ---

TCNumberATNResource* AsNumberResource(TATNObject* object) {
    return object && object->GetRuntimeClass()->IsSubclass(TCNumberATNResource::GetRuntimeClassStatic())
               ? static_cast<TCNumberATNResource*>(object)
               : nullptr;
}

TCItemATNResource* AsItemResource(TATNObject* object) {
    return object && object->GetRuntimeClass()->IsSubclass(TCItemATNResource::GetRuntimeClassStatic())
               ? static_cast<TCItemATNResource*>(object)
               : nullptr;
}

void BindATNResourceTypes(TATNData& data) {
    TLibVector<TRootObject*> types;
    data.CollectObjectsWithinType(TATNObjectType::GetRuntimeClassStatic(), types);
    for (TRootObject* object : types) {
        auto* type = static_cast<TATNObjectType*>(object);
        auto slot = TypeSlots().find(TResource::StrToID(type->GetName().GetData()));
        // Types with other names are passed over, and a slot whose name is not in the data keeps
        // its previous value.
        if (slot != TypeSlots().end()) *slot->second = type;
    }
}

void UnbindATNResourceTypes() {
    // Leaves no slot pointing at a type of data that is going away.
    for (const auto& slot : TypeSlots()) *slot.second = nullptr;
}

void ResolveGroupResources() {
    // The entities must exist by now, since an ID that is not found gets a lasting null member.
    for (TCEntityGroupATNResource* group : GroupRegistry()) group->ResolveMembers();
}
