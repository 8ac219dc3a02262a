/*
 * Builds GUI messages by hand and reads back their type code, kind, source and payload, without a
 * running GUI. Messages that propagate also answer whether an element lies on the path from their
 * source up through its parents. Other tests cover messages that convert coordinates, read
 * modifiers from a keyboard buffer, carry an answer back to the asker, or own a string. Controls
 * and buffers are passed by plain pointer and have to outlive the messages that refer to them.
 */
#include <gtest/gtest.h>

#include "Middleware/TarnInput/Keyboard.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Every message class answers its own type code, is deleteable exactly when
// bit 31 is set, and propagates only for the mouse, track bar, hyperlink and
// user messages.
TEST(TGuiMessage, EachClassHasItsTypeCodeAndKind) {
    // Declared before the list, so the messages are destroyed before the control they point to.
    TControl c;
    struct Case {
        std::unique_ptr<TGuiMessage> message;
        uint32_t type;
        bool propagating;
    };
    std::vector<Case> cases;
    // Takes ownership of the message, so the ones that are not deleteable by their own flag are
    // freed here as well.
    auto add = [&](TGuiMessage* m, uint32_t type, bool propagating) {
        cases.push_back({std::unique_ptr<TGuiMessage>(m), type, propagating});
    };
    add(new TGuiCheckBoxMessage(&c, true), 4, false);
    add(new TGuiScrollBarMessage(&c, 3, 1.5f), 5, false);
    add(new TGuiButtonClickMessage(&c), 6, false);
    add(new TGuiMenuMessage(&c, 77, 2), 7, false);
    add(new TGuiMenuMoveMessage(&c, 77, 2), 8, false);
    add(new TGuiComboButtonMessage(&c, true), 9, false);
    add(new TGuiComboListMessage(&c, 5), 10, false);
    add(new TGuiKeyMessage(&c, nullptr, KEY_TAB), 11, false);
    add(new TGuiTextKeyMessage(&c, 'a', false), 12, false);
    add(new TGuiLoseKeyFocusMessage(&c, nullptr), 14, false);
    add(new TGuiGainKeyFocusMessage(&c), 15, false);
    add(new TGuiLoseScrollFocusMessage(&c, nullptr), 16, false);
    add(new TGuiGainScrollFocusMessage(&c), 17, false);
    add(new TGuiWheelScrollMessage(&c, true, 2), 18, false);
    add(new TGuiNumberFieldMessage(&c), 19, false);
    add(new TGuiIsDialogHiddenMessage(9), 20, false);
    add(new TGuiMouseButtonFocusClaimedMessage(1, &c), 21, false);
    add(new TGuiTextEditMessage(&c), 22, false);
    add(new TGuiFileSelectorMessage(&c), 23, false);
    add(new TGuiColourPickerMessage(&c), 24, false);
    add(new TGuiGamepadMessage(&c, TGamepad::PAD_LEFT), 25, false);
    add(new TGuiTrackBarMessage(&c), 26, true);
    add(new TGuiHyperlinkMessage(&c, nullptr), 27, true);
    add(new TGuiUserMessage(&c, 5, nullptr), 28, true);
    // Mouse codes set bit 28 and leave bit 31 clear: 0x10000001 & 0x80000000 is 0, so these
    // messages are not deleteable.
    add(new TGuiMouseClickMessage(&c, TVector2(1, 2)), 0x10000001, true);
    add(new TGuiMouseEnterMessage(&c), 0x10000002, true);
    add(new TGuiMouseLeaveMessage(&c), 0x10000003, true);
    // From here on bit 31 is set, which makes the messages deleteable.
    add(new TGuiDialogClosingMessage(&c), 0x80000001, false);
    add(new TGuiDialogOpeningMessage(&c), 0x80000002, false);
    add(new TGuiDialogMinimizingMessage(&c), 0x80000003, false);
    add(new TGuiCloseDialogMessage(9), 0x80000004, false);
    add(new TGuiMinimizeDialogMessage(9), 0x80000005, false);
    add(new TGuiHideDialogMessage(9, true), 0x80000006, false);
    add(new TGuiDMAddControlMessage(&c, "Name", 0, false), 0x80000007, false);
    add(new TGuiDMRemoveControlMessage(&c), 0x80000008, false);

    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        EXPECT_EQ(k.message->GetMessageID(), k.type);
        EXPECT_EQ(k.message->IsDeleteable(), (k.type & 0x80000000u) != 0);
        // The kind is a matter of inheritance, not of the type code, so it is found by a cast that
        // yields null for other classes.
        EXPECT_EQ(dynamic_cast<TGuiPropagatingMessage*>(k.message.get()) != nullptr, k.propagating);
    }
}

// A dialog named by ID has no control to give as source, so code handling these messages has to
// expect a null GetFrom.
TEST(TGuiMessage, MessagesAboutDialogsByIdHaveNoSource) {
    TControl c;
    TGuiHideDialogMessage hide(0xABCD, true);
    EXPECT_EQ(hide.GetFrom(), nullptr);
    EXPECT_EQ(hide.GetDialogID(), 0xABCDu);
    EXPECT_TRUE(hide.GetHide());

    TGuiIsDialogHiddenMessage ask(42);
    EXPECT_EQ(ask.GetFrom(), nullptr);
    EXPECT_FALSE(ask.GetAnswer());
    // The answer travels back in the message itself: whoever owns the dialog fills it in and the
    // asker reads it afterwards. Until then it is false.
    ask.SetAnswer(&c, true);
    EXPECT_TRUE(ask.GetAnswer());
    EXPECT_EQ(ask.GetAnswerDialog(), &c);

    // The claimer is payload rather than source, so it is read with GetClaimer.
    TGuiMouseButtonFocusClaimedMessage claimed(2, &c);
    EXPECT_EQ(claimed.GetFrom(), nullptr);
    EXPECT_EQ(claimed.GetClaimer(), &c);
    EXPECT_EQ(claimed.GetButton(), 2);
}

// root <- panel <- button, with a sibling of the button.
TEST(TGuiPropagatingMessage, IsViaTheSourceAndEachAncestorOnly) {
    TGuiElement root;
    // An element that is its own parent ends the chain. The walk has to stop there, or asking
    // about an element off the path would never return.
    root.SetParent(&root);
    TControl panel, button, sibling;
    panel.Initialize(&root);
    button.Initialize(&panel);
    sibling.Initialize(&panel);
    // Here the chain ends in a null parent instead, the second way for the walk to stop.
    TControl loose; // no parent at all

    TGuiMouseClickMessage m(&button, TVector2(0, 0));
    EXPECT_TRUE(m.IsVia(&button));
    EXPECT_TRUE(m.IsVia(&panel));
    EXPECT_TRUE(m.IsVia(&root));
    // The sibling shares the panel but does not lie between the button and the root.
    EXPECT_FALSE(m.IsVia(&sibling));
    EXPECT_FALSE(m.IsVia(&loose));

    TGuiUserMessage fromLoose(&loose, 1, nullptr);
    EXPECT_TRUE(fromLoose.IsVia(&loose));
    EXPECT_FALSE(fromLoose.IsVia(&root));
    // With a null source the path is empty, so even the root is not on it.
    TGuiTrackBarMessage noSource(nullptr);
    EXPECT_FALSE(noSource.IsVia(&root));
}

// The point is taken back through the control's world matrix: x is (110 - 100) / 2 = 5 and y is
// (70 - 50) / 4 = 5. Without a control the point comes back as it was given.
TEST(TGuiMouseClickMessage, PointIsConvertedIntoTheControlsUnits) {
    TControl c;
    TMatrix4 world(2, 0, 0, 0, //
                   0, 4, 0, 0, //
                   0, 0, 1, 0, //
                   100, 50, 0, 1);
    c.SetWorldTrans(world);
    TGuiMouseClickMessage m(&c, TVector2(110, 70));
    EXPECT_EQ(m.GetMouseCoord(), TVector2(110, 70));
    EXPECT_EQ(m.GetMouseCoord(&c), TVector2(5, 5));
}

TEST(TGuiKeyMessage, AsciiAndModifiersComeFromTheKeyboardBuffer) {
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    keyboard.KeyDown(KEY_LSHIFT);
    // Brings the held Shift key into the buffer. It has to come after KeyDown and before the
    // modifiers are asked for.
    buffer.SetModifierState();
    TControl c;
    TGuiKeyMessage m(&c, &buffer, KEY_RETURN);
    EXPECT_EQ(m.GetKdbBuf(), &buffer);
    EXPECT_EQ(m.GetKeyPressed(), KEY_RETURN);
    EXPECT_EQ(m.GetAscii(), TKeyboardBuffer::ToAscii(KEY_RETURN, false));
    EXPECT_TRUE(m.CheckModifier(MOD_SHIFT, true));
    EXPECT_FALSE(m.CheckModifier(MOD_CTRL, false));

    // Without a buffer there is no modifier state to consult, and the check answers false.
    TGuiKeyMessage noBuffer(&c, nullptr, KEY_TAB);
    EXPECT_FALSE(noBuffer.CheckModifier(MOD_SHIFT, false));
}

// Both ends of the range 32 to 255 count as characters, while 31 and 256 fall just outside. A
// virtual key is not a character even when its code is that of 'a'.
TEST(TGuiTextKeyMessage, IsCharOnlyForPrintableNonVirtualKeys) {
    struct Case {
        int key;
        bool virtualKey;
        bool isChar;
    } cases[] = {{'a', false, true}, {32, false, true},   {255, false, true},
                 {31, false, false}, {256, false, false}, {'a', true, false}};
    for (const Case& k : cases) {
        TGuiTextKeyMessage m(nullptr, k.key, k.virtualKey);
        EXPECT_EQ(m.IsChar(), k.isChar) << k.key << (k.virtualKey ? " virtual" : "");
    }
}

// The dialog manager's add message keeps its own copy of the name and frees
// it with the message, also when deleted through the base class.
TEST(TGuiDMAddControlMessage, KeepsItsOwnCopyOfTheName) {
    TControl c;
    TGuiMessage* queued;
    {
        // The name is changed and then destroyed before the message is read, so a message that
        // merely kept a pointer to it would fail here.
        TString name("Options");
        queued = new TGuiDMAddControlMessage(&c, name, 3, true);
        name = "Changed";
    }
    auto* add = static_cast<TGuiDMAddControlMessage*>(queued);
    EXPECT_STREQ(add->GetName(), "Options");
    EXPECT_EQ(add->GetControl(), &c);
    EXPECT_EQ(add->GetIndex(), 3);
    EXPECT_TRUE(add->GetUnique());

    // The copy needs a string of its own too. Sharing the original's would leave it dangling after
    // the delete below and free it twice at the end of the test.
    TGuiDMAddControlMessage copy(*add);
    // Deleting through the base pointer relies on a virtual destructor to free the name.
    delete queued;
    EXPECT_STREQ(copy.GetName(), "Options");
}

} // namespace
