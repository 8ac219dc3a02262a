#pragma once
// Shared set-up for the entity model's tests: descriptions made from text and
// entered in the description set, entities made from them, and everything
// taken down again after each test (entities destroyed, descriptions
// removed, the scripts' queue and the message logs emptied, the ID counter
// reset).
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/DepotPoints.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace enttest {

// A memory file holding text, read through an ascii filter.
class TTextSource {
public:
    explicit TTextSource(const std::string& text) {
        mFile.Open(4, 0);
        mFile.Write(text.data(), int(text.size()));
        mFile.Close();
        mFile.Open(2, 0);
        mFilter.Open(&mFile);
        ResetKeywordLine();
    }
    ~TTextSource() {
        if (mFilter.IsOpen()) mFilter.CloseLayer();
    }
    TAsciiInFilter& Filter() { return mFilter; }

private:
    TManagedFileBuf mFile;
    TAsciiInFilter mFilter;
};

// Text written through an ascii filter into a memory file.
class TTextSink {
public:
    TTextSink() {
        mFile.Open(4, 0);
        mFilter.Open(&mFile);
    }
    ~TTextSink() {
        if (mFilter.IsOpen()) mFilter.CloseLayer();
    }
    TAsciiOutFilter& Filter() { return mFilter; }
    std::string Text() {
        mFilter.Flush();
        int length = mFile.Length();
        std::string text(size_t(length), '\0');
        mFile.Seek(0, TFileObj::SeekStart);
        mFile.Read(text.data(), length);
        return text;
    }

private:
    TManagedFileBuf mFile;
    TAsciiOutFilter mFilter;
};

// The game timer on a frozen clock, stepped by hand from time 0.
class TGameTimeStepper {
public:
    TGameTimeStepper() {
        Win32FreezePerformanceCounter();
        GetGameTimer().SetTime(TTime::Zero);
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
    }
    ~TGameTimeStepper() { Win32ThawPerformanceCounter(); }
    void Step(double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetGameTimer().Update();
    }
};

// The session as a level leaves it: the lightweight players 0, 1001 and
// 1002, then the level's full player 1, the local player.
inline void EnsureFullLocalPlayer() {
    TGameSession* session = GetGameSession();
    if (session->GetPlayers().empty()) session->CreatePlayers();
    // Tests before this one may have left a lightweight player local:
    // every entity test starts with a full local player.
    TPlayer* local = session->GetLocalPlayer();
    if (local && local->IsFull()) return;
    for (TPlayer* player : session->GetPlayers())
        if (player->IsFull()) {
            session->SetLocalPlayer(player);
            return;
        }
    local = new TPlayer(1, true);
    session->AddPlayer(local);
    session->SetLocalPlayer(local);
}

class TEntityFixture : public testing::Test {
protected:
    void SetUp() override {
        ResetEntityIDCounter();
        GetEntityDescriptions()->ForEach([this](TEntityDescription* d) { mDescriptionsBefore.insert(d); });
        EnsurePlayers();
    }
    void TearDown() override {
        DestroyAllEntities();
        if (mOpenArea) {
            GetDepotPoints().clear();
            delete mOpenArea;
            mOpenArea = nullptr;
        }
        if (mMadeGrid) GetWorldGrid().Reset();
        GetATNManager()->ClearEvents();
        for (TEntityDescription* description : mDescriptions) {
            GetEntityDescriptions()->Remove(description);
            delete description;
        }
        RemoveDescriptionsEnteredElsewhere();
        for (TPlayer* player : GetGameSession()->GetPlayers())
            if (player->GetMessageLog()) player->GetMessageLog()->Clear();
        ResetEntityIDCounter();
        ResetKeywordLine();
    }

    // A description read from "ObjType=<type>\n" + text, entered in the set
    // under the ID.
    TEntityDescription* AddDescription(uint32_t id, const char* type, const std::string& text = "") {
        TTextSource source(std::string("ObjType=") + type + "\n" + text);
        std::string fileName = std::to_string(id) + "_Test.desc";
        TEntityDescription* description = ReadEntityDescription(source.Filter(), fileName.c_str());
        EXPECT_NE(description, nullptr) << type;
        if (!description) return nullptr;
        GetEntityDescriptions()->Insert(description);
        mDescriptions.push_back(description);
        return description;
    }

    TEntity* Make(uint32_t descriptionID, const TVector3& position = TVector3(0.0f, 0.0f, 0.0f)) {
        return CreateEntity(descriptionID, position, kIdentityOrientation, NewEntityID());
    }

    TPlayer* Player(int32_t id) { return GetGameSession()->FindPlayer(id); }

    // A strong room of the description for the player with its briefcase
    // pickup and the number of free tiles, on a 16 x 16 grid (made when there
    // is none), holding the money.
    TEntStrongRoom* MakeStrongRoom(uint32_t descriptionID, TPlayer* player, int tiles, int32_t money) {
        if (!GetWorldGrid().HasGrid()) {
            GetWorldGrid().CreateGrid(16, 16);
            mMadeGrid = true;
        }
        if (!FindEntityDescription(TEntStrongRoom::kGoldStackDescription))
            AddDescription(TEntStrongRoom::kGoldStackDescription, "GoldStack");
        if (!FindEntityDescription(TEntStrongRoom::kPickupDescription))
            AddDescription(TEntStrongRoom::kPickupDescription, "Object");
        auto* room = dynamic_cast<TEntStrongRoom*>(Make(descriptionID));
        if (!room) return nullptr;
        room->AddToGame(player);
        // The first tile holds the briefcase pickup the money passes through.
        bool pickup = false;
        for (int i = 0; i < GetWorldGrid().GetNumTiles() && (tiles > 0 || !pickup); ++i) {
            TGridTile* tile = GetWorldGrid().GetTileByIndex(i);
            if (tile->mRoom || tile->mOccupant) continue;
            room->AddTile(tile);
            if (!pickup) {
                TEntity* object = Make(TEntStrongRoom::kPickupDescription, tile->mCentre);
                object->AddToGame(player);
                tile->mOccupant = object;
                pickup = true;
                continue;
            }
            --tiles;
        }
        room->UpdateContents();
        room->DepositMoney(0, money);
        return room;
    }
    bool mMadeGrid = false;

    // An open grid of floor in one walking area, so that every tile reaches
    // every other, with a depot's drop-off point on the first tile: slots'
    // hotspots on it are usable and minions from the depot reach them.
    void OpenGrid(int width = 16, int height = 16) {
        GetWorldGrid().CreateGrid(width, height);
        mMadeGrid = true;
        mOpenArea = new TGridArea(nullptr);
        for (int i = 0; i < width * height; ++i) mOpenArea->AddTile(GetWorldGrid().GetTileByIndex(i));
        GetDepotPoints().push_back({nullptr, GetWorldGrid().GetTileByIndex(0)->mCentre, true});
    }
    TGridArea* mOpenArea = nullptr;

    static void EnsurePlayers() { EnsureFullLocalPlayer(); }

    // Descriptions a test entered through the world's or the characters'
    // helpers go too: left in the set, they would be listed, made available
    // and found by the next test's IDs.
    void RemoveDescriptionsEnteredElsewhere() {
        std::vector<TEntityDescription*> entered;
        GetEntityDescriptions()->ForEach([&](TEntityDescription* d) {
            if (!mDescriptionsBefore.count(d)) entered.push_back(d);
        });
        for (TEntityDescription* description : entered) {
            GetEntityDescriptions()->Remove(description);
            delete description;
        }
        mDescriptionsBefore.clear();
    }

    std::vector<TEntityDescription*> mDescriptions;
    std::set<TEntityDescription*> mDescriptionsBefore;
};

// An entity's saved record as text.
inline std::string SavedRecord(TEntity* entity) {
    TTextSink sink;
    entity->Save(sink.Filter());
    return sink.Text();
}

// The number an entity's saved record gives a key on a "key=ID" line of
// its own, 0 when the record has no such line.
inline uint32_t SavedIDOf(TEntity* entity, const std::string& key) {
    const std::string text = "\n" + SavedRecord(entity);
    const size_t at = text.find("\n" + key + "=");
    return at == std::string::npos ? 0u : uint32_t(std::stoul(text.substr(at + key.size() + 2)));
}

} // namespace enttest
