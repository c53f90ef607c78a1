// The chat's input field: when it sends, what it sends, and how its send button and return key
// follow the text.
#include <gtest/gtest.h>

#include <tarsio/chat/chat_input_field.h>
#include <tarsio/platform/keyboard.h>

#include <QPointer>

#include "chat_test_support.h"
#include "support/test_support.h"

using namespace tarsio;
using test::enterKeyOf;
using test::pressKey;
using test::typeInto;

namespace {

// Each test starts from a ChatInputField that sits 12 points in from the window's left and 700
// down, and a send callback that records every text it is given in `sent`.
class ChatInputFieldTest : public ::testing::Test, protected test::ChatFixture {
protected:
    void SetUp() override {
        field = new ChatInputField(QRectF(12, 700, 366, 46));
        field->onSendTapped = [this](const QString& text) { sent.push_back(text); };
        window.addSubview(field);
        // Settling runs the field's loading and layout, so each test begins from the field's empty
        // state.
        settle();
    }

    // The state the text puts the field in: button enabled and the return key.
    void expectState(bool hasText, const char* when) {
        // All four checks depend only on whether the field holds any text, including text that is
        // only spaces: the button's enabled state, the return key the field asks for, the enter
        // key the input method reports, and the button's title colour.
        EXPECT_EQ(field->sendButton()->isEnabled(), hasText) << when;
        EXPECT_EQ(field->textField()->returnKeyType(),
                  hasText ? platform::ReturnKeyType::send : platform::ReturnKeyType::done)
            << when;
        EXPECT_EQ(enterKeyOf(field->textField()), hasText ? Qt::EnterKeySend : Qt::EnterKeyDone)
            << when;
        EXPECT_EQ(field->sendButton()->currentTitleColor(),
                  hasText ? QColor(0x6F, 0x61, 0xE2) : QColor(0x97, 0x97, 0x97))
            << when;
    }
    // The send button is 60 by 24 points, as the layout test checks, so (30, 12) in its own
    // coordinates is its centre. This maps it into window coordinates for `tap`.
    QPointF sendButtonCentre() { return field->sendButton()->mapTo(&window, QPoint(30, 12)); }

    ChatInputField* field = nullptr;
    std::vector<QString> sent;
};

// A screen let go before its view loads (a chat never shown) takes the field's parts with it.
TEST(ChatInputFieldTeardown, AFieldDeletedBeforeItsViewLoadsTakesItsTextFieldAndButton) {
    // The field is never added to a window. The QPointers become null when their objects are
    // destroyed, so they show whether deleting the field also destroys its parts.
    auto* unloaded = new ChatInputField(QRectF(0, 0, 366, 46));
    const QPointer<platform::TextField> text = unloaded->textField();
    const QPointer<ChatSendButton> send = unloaded->sendButton();
    ASSERT_TRUE(text && send);
    delete unloaded;
    EXPECT_TRUE(text.isNull());
    EXPECT_TRUE(send.isNull());
}

TEST_F(ChatInputFieldTest, TheButtonAndReturnKeyFollowTheText) {
    expectState(false, "at load");
    EXPECT_EQ(field->textField()->placeholder(), QStringLiteral("Say Something..."));

    typeInto(field->textField(), QStringLiteral("a"));
    expectState(true, "one character");
    // A single Backspace removes the only character and returns the field to its empty state.
    pressKey(field->textField(), Qt::Key_Backspace);
    expectState(false, "deleted again");
    // Spaces are not trimmed before the state is chosen, and typing alone never calls the send
    // callback.
    typeInto(field->textField(), QStringLiteral("   "));
    expectState(true, "spaces only");
    EXPECT_TRUE(sent.empty());
}

TEST_F(ChatInputFieldTest, SendsTheExactTextOnceAndEmptiesWithTheKeyboardStillUp) {
    struct Case {
        const char* name;
        QString typed;
        bool byReturnKey;
    };
    // The cases cover both ways of sending, a non-Latin line, and text made only of spaces or with
    // leading and trailing spaces.
    const Case cases[] = {
        {"send button", QStringLiteral("Is the S size back?"), false},
        {"return key", QStringLiteral("สวัสดีค่ะ"), true},
        {"spaces only, untrimmed", QStringLiteral("  "), false},
        {"leading and trailing spaces kept", QStringLiteral(" hi "), true},
    };
    for (const Case& c : cases) {
        // `sent` is cleared in each round, so every case expects exactly one send of its own text.
        sent.clear();
        ASSERT_TRUE(field->textField()->becomeFirstResponder()) << c.name;
        typeInto(field->textField(), c.typed);
        if (c.byReturnKey) {
            pressKey(field->textField(), Qt::Key_Return);
        } else {
            tap(sendButtonCentre());
        }
        // The callback gets the text exactly as it was typed, with nothing trimmed.
        EXPECT_EQ(sent, std::vector<QString>{c.typed}) << c.name;
        EXPECT_TRUE(field->textField()->text().isEmpty()) << c.name;
        expectState(false, c.name);
        // After sending, the field keeps focus, so the keyboard stays up for the next line.
        EXPECT_TRUE(field->textField()->isFirstResponder()) << c.name;
    }
}

TEST_F(ChatInputFieldTest, ReturnOnAnEmptyFieldHidesTheKeyboardAndSendsNothing) {
    ASSERT_TRUE(field->textField()->becomeFirstResponder());
    // Settling lets the keyboard monitor register the focus change before its visibility is
    // checked.
    settle();
    EXPECT_TRUE(platform::KeyboardMonitor::shared().isVisible());
    pressKey(field->textField(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(field->textField()->isFirstResponder());
    EXPECT_FALSE(platform::KeyboardMonitor::shared().isVisible());
    // A disabled send button takes no tap either.
    tap(sendButtonCentre());
    EXPECT_TRUE(sent.empty());
}

// The field's frame begins at x = 12 and the text field sits 11 points inside it, starting at x =
// 23. The tap at x = 14 therefore lands on the field but not on its text field.
TEST_F(ChatInputFieldTest, ATapAnywhereOnTheFieldBringsUpTheKeyboard) {
    EXPECT_FALSE(field->textField()->isFirstResponder());
    tap(QPointF(14, 723));  // the rounded edge, outside the text field's own rectangle
    EXPECT_TRUE(field->textField()->isFirstResponder());
}

TEST_F(ChatInputFieldTest, WithoutAnOwnerASendStillEmptiesTheField) {
    // With no callback set, `onTapped` is called directly, because the button is disabled until
    // text is typed.
    field->onSendTapped = nullptr;
    typeInto(field->textField(), QStringLiteral("lost"));
    field->onTapped();
    EXPECT_TRUE(field->textField()->text().isEmpty());
    expectState(false, "after the send");
}

TEST_F(ChatInputFieldTest, LooksLikeAPillWithItsSendButton) {
    EXPECT_EQ(field->backgroundColor(), QColor(0xED, 0xED, 0xED));
    EXPECT_EQ(field->cornerRadius(), 18);
    // An 11-point inset on every side gives 366 − 22 = 344 for the width and 46 − 22 = 24 for the
    // height.
    EXPECT_EQ(field->textField()->frame(), QRectF(11, 11, 344, 24));
    EXPECT_EQ(field->sendButton()->frame().size(), QSizeF(60, 24));
    test::saveScreenshot(field, QStringLiteral("chat_input_field_empty"));
}

}  // namespace
