// The message bar's texts: priority, short and long forms and the tokens.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/Dialogs/MessageText.h"
#include "DravexGame/System/StringTable.h"
#include "EntityTestSupport.h"
#include "TarnBase/Resources/Resource.h"

using namespace enttest;

namespace {

// Adds a string table of its own to the entity fixture, so each test supplies the texts that its
// events look up.
class MessageTextTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        // The table is handed over to SetStringTable and goes with ReleaseStringTable, so the
        // fixture's pointer is only for inserting and is not deleted.
        mStrings = new TStringTable;
        SetStringTable(mStrings);
    }
    void TearDown() override {
        ReleaseStringTable();
        TEntityFixture::TearDown();
    }
    // The event of a text of its own.
    TEventID Event(const char* name, const char* text) {
        // Text and event share the name, so any later TEventID made from that name finds the same
        // text.
        mStrings->Insert(TResource::StrToID(name), text);
        return TEventID(name);
    }
    std::string Text(bool shortForm, const TGameEvent& event) {
        std::string text;
        GetMessageText(shortForm, event, text);
        return text;
    }
    TStringTable* mStrings = nullptr;
};

TEST_F(MessageTextTest, FormsSplitAtTheFirstLineBreakAfterAPriorityHeader) {
    // A leading \x01 marks priority, and that whole first line is dropped before the rest is
    // split. A text without a line break serves as both forms. The escape ends at the H because H
    // is no hex digit; a header starting with A to F would be read as part of it.
    const struct {
        const char* text;
        bool priority;
        const char* shortForm;
        const char* longForm;
    } cases[] = {
        {"Word", false, "Word", "Word"},
        {"Short\nLong part\nmore", false, "Short", "Long part\nmore"},
        {"\x01Header\nShort\nLong", true, "Short", "Long"},
        {"\x01Header only", true, "", ""},
    };
    int i = 0;
    for (const auto& c : cases) {
        // A fresh name per case keeps the texts from colliding in the table.
        std::string name = "EVENT_FORM_" + std::to_string(i++);
        TGameEvent event(Event(name.c_str(), c.text));
        EXPECT_EQ(IsPriorityMessage(event), c.priority) << c.text;
        EXPECT_EQ(Text(true, event), c.shortForm) << c.text;
        EXPECT_EQ(Text(false, event), c.longForm) << c.text;
    }
    EXPECT_EQ(Text(true, TGameEvent(TEventID("EVENT_WITHOUT_TEXT"))), "");
    EXPECT_FALSE(IsPriorityMessage(TGameEvent(TEventID("EVENT_WITHOUT_TEXT"))));
}

TEST_F(MessageTextTest, TokensAreFilledFromTheEventContext) {
    AddDescription(20, "Minion", "ObjName=Guard\n");
    AddDescription(21, "Object", "ObjName=Lamp\n---\nPurchaseCost=150\n");
    auto* guard = dynamic_cast<TEntCharacter*>(Make(20));
    ASSERT_NE(guard, nullptr);
    guard->SetName("Boris");
    TEntity* lamp = Make(21);

    // A token matches when it begins a keyword, whatever its case, so {ch} and even {} give the
    // character's name. A known token without a value becomes !!!, an unknown one is put between
    // exclamation marks.
    TGameEvent byGuard(Event("EVENT_TOKENS", "{Char} the {EntType} saw {ch} and {}; {Weird} {Mission} {EntCost}"),
                       guard, nullptr);
    EXPECT_EQ(Text(true, byGuard), "Boris the Guard saw Boris and Boris; !Weird! !!! !!!");
    // Reuses the text inserted above. {EntCost} stays !!! although the lamp's description has a
    // cost, because this event carries the entity; the cost event below carries the description
    // itself.
    TGameEvent byLamp(TEventID("EVENT_TOKENS"), lamp, nullptr);
    EXPECT_EQ(Text(true, byLamp), "!!! the Lamp saw !!! and !!!; !Weird! !!! !!!") << "a lamp is no character";
    TGameEvent plain(TEventID("EVENT_TOKENS"));
    EXPECT_EQ(Text(true, plain), "!!! the !!! saw !!! and !!!; !Weird! !!! !!!");

    TGameEvent cost(Event("EVENT_COST", "Costs {EntCost} {Chars}"), FindEntityDescription(21), nullptr);
    EXPECT_EQ(Text(true, cost), "Costs 150 !Chars!") << "a token longer than the keyword matches nothing";
    TGameEvent open(Event("EVENT_OPEN", "Hello {Char and the rest"), guard, nullptr);
    EXPECT_EQ(Text(true, open), "Hello ") << "an unclosed brace ends the text";
}

} // namespace
