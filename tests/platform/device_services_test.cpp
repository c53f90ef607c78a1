/*
 * Tests the small device services: keyboard notices and the keyboard monitor, the pasteboard,
 * haptic feedback handlers, the share sheet and share service, and the audio player. The
 * share-sheet tests use a fixture that holds a window with a screen view in it, runs on a manual
 * clock and installs a link opener that records URLs instead of opening them. A sheet is created
 * inside share, has risen after 0.3 s, and after another 0.3 s plus a deferred-delete pass it is
 * gone and its completion has been called. Process-wide hooks such as the link opener, the share
 * presenter and the haptics handler are reset before each test ends.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/audio_player.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/haptics.h>
#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/notification_center.h>
#include <tarsio/platform/pasteboard.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/platform/view_controller.h>

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidget>

#include "support/test_support.h"

#include <vector>

using namespace tarsio::platform;

namespace {

// Both observers hang off the same owner. Each lambda captures its own notification name by value,
// so the pairs it records tell the two notices apart.
TEST(Keyboard, NoticesCarryTheEndFrameAndDuration) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    QObject owner;
    std::vector<std::pair<QString, QRectF>> seen;
    std::optional<double> duration;
    for (const auto& name : {keyboardWillShowNotification, keyboardWillHideNotification}) {
        center.addObserver(&owner, name, [&, name](const Notification& n) {
            // A notice without a usable end frame would be recorded as an empty rectangle.
            seen.push_back({name, keyboardEndFrame(n).value_or(QRectF())});
            duration = keyboardAnimationDuration(n);
        });
    }
    const QRectF frame(0, 508, 390, 336);
    // The duration is already set right after postShow, so observers run inside the post call.
    KeyboardMonitor::postShow(frame, 0.3);
    EXPECT_TRUE(KeyboardMonitor::shared().isVisible());
    EXPECT_EQ(KeyboardMonitor::shared().frame(), frame);
    EXPECT_EQ(duration, 0.3);
    KeyboardMonitor::postHide(QRectF(0, 844, 390, 336));
    EXPECT_FALSE(KeyboardMonitor::shared().isVisible());
    EXPECT_EQ(seen, (std::vector<std::pair<QString, QRectF>>{
                        {keyboardWillShowNotification, frame},
                        {keyboardWillHideNotification, QRectF(0, 844, 390, 336)}}));

    // A notice without a rectangle has no end frame.
    Notification bare{keyboardWillShowNotification, {{keyboardFrameEndUserInfoKey, QStringLiteral("x")}}, {}};
    // The end-frame key holds a string, not a rectangle, so there is no end frame, and with no
    // duration key there is no duration either.
    EXPECT_EQ(keyboardEndFrame(bare), std::nullopt);
    EXPECT_EQ(keyboardAnimationDuration(bare), std::nullopt);
}

// dismissKeyboard clears the focus of the editor found inside the given widget.
TEST(Keyboard, DismissTakesTheFocusFromTheEditorInsideTheView) {
    QWidget root;
    auto* field = new QLineEdit(&root);
    root.show();
    field->setFocus();
    ASSERT_EQ(root.focusWidget(), field);
    KeyboardMonitor::dismissKeyboard(&root);
    EXPECT_EQ(root.focusWidget(), nullptr);
}

// Offscreen the board keeps its own text. An empty string that was set is kept apart from a
// cleared board, which reads back as nullopt.
TEST(Pasteboard, RoundTripsTextWithoutTouchingTheSystemClipboardOffscreen) {
    auto& board = Pasteboard::general();
    EXPECT_FALSE(board.usesSystemClipboard());
    board.setString(QStringLiteral("SAVE20"));
    EXPECT_EQ(board.string(), QStringLiteral("SAVE20"));
    board.setString(QString());
    EXPECT_EQ(board.string(), QString());
    board.clear();
    EXPECT_EQ(board.string(), std::nullopt);
}

// Without a handler, vibrate does nothing. An empty handler uninstalls it again, so the third
// vibrate is not recorded.
TEST(Haptics, IsSilentByDefaultAndReachesAnInstalledHandler) {
    Haptics::vibrate();  // nothing installed: nothing happens
    std::vector<Haptics::Feedback> played;
    Haptics::setHandler([&](Haptics::Feedback f) { played.push_back(f); });
    Haptics::vibrate();
    Haptics::play(Haptics::Feedback::selection);
    Haptics::setHandler({});
    Haptics::vibrate();
    EXPECT_EQ(played, (std::vector<Haptics::Feedback>{Haptics::Feedback::vibrate, Haptics::Feedback::selection}));
}

// A phone window with a screen in it, on the manual clock, and a way to tap what it shows.
class ShareSheetTest : public ::testing::Test {
protected:
    // The screen fills the window. The opener records every URL and reports success.
    void SetUp() override {
        setAnimationsEnabled(true);
        screen = new View(window.bounds());
        window.addSubview(screen);
        window.show();
        ShareSheet::setLinkOpener([this](const QUrl& u) {
            opened.push_back(u);
            return true;
        });
    }
    // The link opener and the general pasteboard are process-wide, so they are reset for the tests
    // that follow.
    void TearDown() override {
        ShareSheet::setLinkOpener({});
        Pasteboard::general().clear();
    }

    // Advances the 0.3 s it takes the sheet to rise, then returns the sheet found in the window,
    // or null if there is none.
    ShareSheet* share(const QStringList& items) {
        ShareService::shared().share(items, screen, [this](ShareOutcome o) { outcome = o; });
        clock.advance(0.3);  // risen
        return window.findChild<ShareSheet*>();
    }
    // Taps the centre of the target, mapped into the window's coordinates.
    void tap(QWidget* target) {
        TouchSimulator(&window).tap(target->mapTo(&window, target->rect().center()));
    }
    // Slid away and deleted.
    void settle() {
        clock.advance(0.3);
        // The sheet has been deleted only once deferred deletes are delivered, which is when its
        // completion has been called.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ManualClock clock;
    Window window;
    View* screen = nullptr;
    // Stays empty until the completion runs.
    std::optional<ShareOutcome> outcome;
    std::vector<QUrl> opened;
};

TEST_F(ShareSheetTest, RisesInsideTheWindowWithThePlainTextAndCopiesIt) {
    ShareService::shared().share(
        {QStringLiteral("<b>Watch</b> the show"), QStringLiteral("https://shop.example/live?id=7")},
        screen, [this](ShareOutcome o) { outcome = o; });
    // The sheet already exists before the clock moves: share builds it inside the call.
    auto* sheet = window.findChild<ShareSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), &window);  // a sheet of the app's window, not a window
    EXPECT_EQ(sheet->frame(), window.bounds());
    // Before rising, the card's top sits at the window's bottom edge, 0.3 s later in the lower
    // half with its bottom at or past that edge.
    EXPECT_EQ(sheet->card()->presentedFrame().top(), window.height());  // rises from below the edge
    clock.advance(0.3);
    const QRectF card = sheet->card()->frame();
    EXPECT_GT(card.top(), window.height() / 2);
    EXPECT_GE(card.bottom(), window.height());  // flush with the bottom edge
    const auto labels = sheet->findChildren<Label*>();  // plain text, always
    ASSERT_EQ(labels.size(), 1);
    // Items are joined with a newline and markup is shown as literal text.
    EXPECT_EQ(labels.front()->text(),
              QStringLiteral("<b>Watch</b> the show\nhttps://shop.example/live?id=7"));
    EXPECT_EQ(sheet->link(), QUrl("https://shop.example/live?id=7"));
    tarsio::test::saveScreenshot(&window, QStringLiteral("share-sheet"));

    // Copying reports nothing until the sheet has slid away, then reports copied and puts the
    // joined text on the pasteboard.
    tap(sheet->copyButton());
    EXPECT_FALSE(outcome);  // told once the sheet has gone
    settle();
    EXPECT_EQ(outcome, ShareOutcome::copied);
    EXPECT_EQ(Pasteboard::general().string(),
              QStringLiteral("<b>Watch</b> the show\nhttps://shop.example/live?id=7"));
    EXPECT_EQ(window.findChild<ShareSheet*>(), nullptr);
}

// A long text shows its first lines whole, however tall the fonts that set them: a mixed Thai and
// English text (Thai lines are taller than Latin ones) ends on its fourth line with an ellipsis,
// and a short one shows whole.
TEST_F(ShareSheetTest, ShowsWholeLinesOfALongMixedScriptText) {
    const QString mixed = QString::fromUtf8(
        "มาดูไลฟ์สดคืนนี้กัน! Trail Runner Pro ลดราคาพิเศษ 40% พร้อมควิซลุ้นรับบัตรกำนัล "
        "ส่งฟรีทั่วประเทศ Free shipping on every order tonight, ของแถมสำหรับ 100 คนแรก");
    // The long text plus a link line must be cut, and its first 20 characters must show whole;
    // text.size() > 20 tells the two apart below.
    for (const QString& text :
         {mixed + QStringLiteral("\nhttps://shop.example/live?show=night-run"), mixed.left(20)}) {
        auto* sheet = share({text});
        ASSERT_NE(sheet, nullptr);
        // Any clipped text found in the window fails the test.
        for (const CutText& cut : cutTexts(window)) ADD_FAILURE() << cut.fault.toStdString();
        auto* label = sheet->findChild<Label*>();
        ASSERT_NE(label, nullptr);
        const TextLines lines = label->shownLines();
        EXPECT_LE(lines.lines.size(), 4u);
        EXPECT_EQ(lines.cut, text.size() > 20);
        // Only the cut text ends its last shown line with an ellipsis, U+2026.
        EXPECT_EQ(lines.lines.back().text.endsWith(QChar(0x2026)), text.size() > 20);
        // Cancelling and settling removes the sheet, so the next pass finds only its own.
        tap(sheet->cancelButton());
        settle();
    }
}

// A text whose URLs are not web links gets no link and a disabled open button, so tapping it does
// nothing. Tapping the backdrop at (195, 100), above the card, cancels.
TEST_F(ShareSheetTest, OpenIsOfferedOnlyForAWebLinkAndTheBackdropCancels) {
    auto* noLink = share({QStringLiteral("file:///etc/passwd javascript:alert(1)")});
    ASSERT_NE(noLink, nullptr);
    EXPECT_FALSE(noLink->link().isValid());
    EXPECT_FALSE(noLink->openButton()->isEnabled());
    tap(noLink->openButton());
    TouchSimulator(&window).tap(QPointF(195, 100));  // above the card
    settle();
    EXPECT_EQ(outcome, ShareOutcome::cancelled);
    EXPECT_TRUE(opened.empty());

    // An http URL inside the text becomes the link, and open passes exactly that URL to the
    // opener.
    auto* withLink = share({QStringLiteral("see http://a.example/x")});
    ASSERT_NE(withLink, nullptr);
    tap(withLink->openButton());
    settle();
    EXPECT_EQ(outcome, ShareOutcome::opened);
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("http://a.example/x")}));
}

// The phone window as a page of a host's own widgets (a stack of pages in a main window): the sheet
// rises inside that window, not the host's top-level widget.
TEST(ShareService, TheSheetOpensInAWindowInsideTheHostsWidgets) {
    // The clock is declared first so it outlives the main window and everything the main window
    // owns.
    ManualClock clock;
    QMainWindow main;
    auto* pages = new QStackedWidget();
    main.setCentralWidget(pages);
    pages->addWidget(new QWidget());
    auto* window = new Window();
    pages->addWidget(window);
    pages->setCurrentWidget(window);
    auto* screen = new View(window->bounds());
    window->addSubview(screen);
    main.show();
    std::optional<ShareOutcome> outcome;
    ShareService::shared().share({QStringLiteral("hello")}, screen,
                                 [&](ShareOutcome o) { outcome = o; });
    auto* sheet = window->findChild<ShareSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), window);
    EXPECT_EQ(sheet->frame(), window->bounds());
    EXPECT_FALSE(outcome) << "the sheet is up, waiting for the user";
}

TEST(ShareService, WithoutAWindowNothingIsSharedAndTheCompletionSaysSo) {
    // A widget outside any Window gets no sheet. The completion reports cancelled at once, inside
    // share.
    QWidget plain;
    std::optional<ShareOutcome> outcome;
    ShareService::shared().share({QStringLiteral("hello")}, &plain,
                                 [&](ShareOutcome o) { outcome = o; });
    EXPECT_EQ(outcome, ShareOutcome::cancelled);
    EXPECT_EQ(plain.findChild<ShareSheet*>(), nullptr);
}

TEST(ShareService, APresenterReplacesTheSheet) {
    QStringList shared;
    // An installed presenter receives the items in place of the sheet; this one answers cancelled
    // at once.
    ShareService::shared().setPresenter([&](const QStringList& items, QWidget*, ShareService::Completion done) {
        shared = items;
        done(ShareOutcome::cancelled);
    });
    std::optional<ShareOutcome> outcome;
    ShareService::shared().share({QStringLiteral("hello")}, nullptr, [&](ShareOutcome o) { outcome = o; });
    // Removed right after the call so later tests get the built-in sheet again.
    ShareService::shared().setPresenter({});
    EXPECT_EQ(shared, QStringList{"hello"});
    EXPECT_EQ(outcome, ShareOutcome::cancelled);
}

// A valid, silent, 10 ms PCM WAVE file.
QByteArray silentWave() {
    // 441 samples at 44100 Hz last 10 ms. At 16 bits and one channel each sample takes 2 bytes,
    // giving 882 zero bytes of data.
    const quint32 samples = 441;
    QByteArray data(samples * 2, '\0');
    QByteArray out;
    // Both helpers write their value least significant byte first, as the RIFF format requires.
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](quint16 v) { out.append(char(v & 0xff)); out.append(char(v >> 8)); };
    // The RIFF size counts everything after the first 8 bytes: 36 + 882 = 918. The fmt chunk is 16
    // bytes: format 1 (PCM), one channel, 44100 Hz.
    out += "RIFF"; u32(36 + data.size()); out += "WAVEfmt "; u32(16); u16(1); u16(1); u32(44100);
    // Byte rate 88200 = 44100 × 2, block align 2, 16 bits per sample, then the data chunk of 882
    // bytes.
    u32(88200); u16(2); u16(16); out += "data"; u32(data.size()); out += data;
    return out;
}

// create refuses a missing local file, naming it in the error, as well as a missing resource and a
// remote URL.
TEST(AudioPlayer, AMissingFileIsAnErrorAndPlayingCarriesOnWithoutOutput) {
    QTemporaryDir dir;
    const auto missing = AudioPlayer::create(QUrl::fromLocalFile(dir.filePath("wrong.wav")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().contains("wrong.wav"));
    EXPECT_FALSE(AudioPlayer::create(QUrl("qrc:/tarsio/no-such.mp3")).has_value());
    EXPECT_FALSE(AudioPlayer::create(QUrl("https://example.com/a.wav")).has_value());

    QFile file(dir.filePath("timesup.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(silentWave());
    file.close();
    auto player = AudioPlayer::create(QUrl::fromLocalFile(file.fileName()));
    ASSERT_TRUE(player.has_value());
    (*player)->setNumberOfLoops(-1);
    // Whether or not this machine has an audio output, these calls are safe and say what happened.
    EXPECT_EQ((*player)->play(), AudioPlayer::isOutputAvailable());
    (*player)->stop();
    // After stop the player reports that it is not playing, whether or not it produced output.
    EXPECT_FALSE((*player)->isPlaying());
    // Frees the player while its file and the temporary directory still exist.
    player->reset();
}

}  // namespace
