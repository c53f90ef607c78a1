// The show inside a Qt host's own widgets, as a host commonly arranges them: the phone window as a
// page of the QStackedWidget in its QMainWindow. The host's style sheets leave the library's
// screens as they are (and keep styling the host's own widgets); a show is presented only where it
// can be seen; moving the window into another container keeps its show.
#include "entry_fixture.h"
#include "host_pages.h"
#include "support/test_support.h"

#include <tarsio/overlays/popup_panel.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <optional>

using namespace tarsio;
using namespace tarsio::test;

namespace {

// What a host commonly puts in its style sheet: every widget's text colour and size, a QLabel's
// background, border and padding, its buttons and fields.
const char kHostStyleSheet[] =
    "QWidget { color: #d0021b; font-size: 20px; }"
    "QLabel { background: #ffe08a; border: 3px solid #1f6feb; padding: 4px; }"
    "QPushButton { background: #111111; color: white; border-radius: 8px; padding: 10px; }"
    "QLineEdit { background: yellow; border: 2px solid red; padding: 6px; }"
    "QFrame { border: 2px solid green; }";

QJsonObject pricedProduct(const QString& id, const QString& title, double price, double discount) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("client_product_id"), QStringLiteral("SKU-") + id},
            {QStringLiteral("symbol"), QStringLiteral("฿")},
            {QStringLiteral("price"), price},
            {QStringLiteral("discount"), discount}};
}

// How many pixels of `b` differ from `a`'s, and the rectangle around them.
struct Difference {
    int pixels = 0;
    QRect area;
};
Difference difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return {a.width() * a.height(), a.rect()};
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    Difference d;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            if (p[column] == q[column]) continue;
            ++d.pixels;
            d.area |= QRect(column, row, 1, 1);
        }
    }
    return d;
}

class HostWidgetsTest : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        pages.emplace(window);
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        EntryFixture::TearDown();
        pages.reset();
    }

    // The live show with long names and prices, counts in the billions, a chat line in Arabic and
    // its pinned message.
    void presentShowWithCounts() {
        QJsonObject show = FakeBackend::defaultShow(0);
        QJsonObject collection = show.value(QStringLiteral("active_collection")).toObject();
        collection[QStringLiteral("products")] = QJsonArray{
            pricedProduct(QStringLiteral("p-1"),
                          QStringLiteral("รองเท้าวิ่งเทรลกันน้ำ Trail Grip Waterproof Hiker"), 3990,
                          2990),
            pricedProduct(QStringLiteral("p-2"),
                          QStringLiteral("Court Classic ကော့ကလာစစ် 經典球鞋 Giày da trắng"),
                          1290000000, 990000000)};
        show[QStringLiteral("active_collection")] = collection;
        backend.show = show;
        present();
        completeHandshake();
        screen = qobject_cast<LiveShowController*>(session().liveShowController());
        ASSERT_TRUE(screen);
        socketServer.inject(QStringLiteral("like_count"),
                            QJsonObject{{QStringLiteral("like_count"), 3456789012LL}});
        socketServer.inject(QStringLiteral("active_live_users"),
                            QJsonObject{{QStringLiteral("active_live_users"), 2048000000}});
        socketServer.inject(
            QStringLiteral("chat_message"),
            QJsonObject{{QStringLiteral("sender_id"), QStringLiteral("viewer-9")},
                        {QStringLiteral("name"), QStringLiteral("Mali")},
                        {QStringLiteral("message"), QStringLiteral("هل يوجد مقاس 42؟")}});
        // The hearts the likes launch have flown by then.
        run(12.0);
    }
    PopupPanelController* panel() const {
        return qobject_cast<PopupPanelController*>(session().popupController());
    }
    QImage shown() {
        run();
        return window.grab().toImage();
    }
    // Compares what the window shows now with `before`; saves it for a person to look at.
    void expectSame(const QImage& before, const QImage& after, const QString& what) {
        saveScreenshot(&window, QStringLiteral("host-style-") + what);
        const Difference d = difference(before, after);
        EXPECT_EQ(d.pixels, 0) << what.toStdString() << " looks different under the host's style, "
                               << "within " << d.area.x() << "," << d.area.y() << " "
                               << d.area.width() << "x" << d.area.height() << " pixels";
        if (d.pixels != 0 && !screenshotDir().isEmpty()) {
            QDir().mkpath(screenshotDir());
            before.save(screenshotDir() + u'/' + what + QStringLiteral("-before.png"));
            after.save(screenshotDir() + u'/' + what + QStringLiteral("-after.png"));
        }
    }

    std::optional<HostPages> pages;
};

enum class Where { application, mainWindow };

class HostStyleSheetTest : public HostWidgetsTest, public ::testing::WithParamInterface<Where> {
protected:
    void applyHostStyle() {
        if (GetParam() == Where::application) {
            qApp->setStyleSheet(QString::fromLatin1(kHostStyleSheet));
        } else {
            pages->main.setStyleSheet(QString::fromLatin1(kHostStyleSheet));
        }
    }
};

TEST_P(HostStyleSheetTest, TheLiveScreenCatalogAndChatLookAsWithoutIt) {
    presentShowWithCounts();
    const QImage live = shown();
    screen->onCartTapped()();
    const QImage catalog = shown();
    ASSERT_TRUE(panel() && panel()->isPresented());
    screen->onCartTapped()();
    screen->onChatTapped()();
    const QImage chat = shown();

    applyHostStyle();
    expectSame(chat, shown(), QStringLiteral("chat"));
    screen->onChatTapped()();
    screen->onCartTapped()();
    expectSame(catalog, shown(), QStringLiteral("catalog"));
    screen->onCartTapped()();
    expectSame(live, shown(), QStringLiteral("live"));
    // The host's own widgets take the host's style.
    EXPECT_EQ(pages->homeLabel->font().pixelSize(), 20);
}

// A screen made while the host's style is set looks as one made without it.
TEST_P(HostStyleSheetTest, AShowStartedUnderItLooksAsWithoutIt) {
    presentShowWithCounts();
    screen->onCartTapped()();
    const QImage before = shown();
    entry->dismiss();
    run(2.0);

    applyHostStyle();
    presentShowWithCounts();
    screen->onCartTapped()();
    expectSame(before, shown(), QStringLiteral("catalog-made-under-the-style"));
}

INSTANTIATE_TEST_SUITE_P(Where, HostStyleSheetTest,
                         ::testing::Values(Where::application, Where::mainWindow),
                         [](const ::testing::TestParamInfo<Where>& info) {
                             return info.param == Where::application ? "OnTheApplication"
                                                                     : "OnTheMainWindow";
                         });

// ---- The window on a page that is not current

// The usual shop: its home page current, the phone window a page behind it (made key and visible
// at start-up). The show is not started where nobody can see it.
TEST_F(HostWidgetsTest, PresentFromAPageThatIsNotCurrentIsRefusedWithOneWarning) {
    pages->showHome();
    window.makeKeyAndVisible();
    run();
    ASSERT_FALSE(window.isVisible());
    expectPresentRefusedAsNotOnView();
    // Switched to the window's page first, as the host should, a new entry object presents.
    pages->showPhone();
    presentLiveShow();
    EXPECT_EQ(host->presentedViewController(), navigation());
    EXPECT_TRUE(screen->view()->isVisible());
}

// ---- Re-parenting

// The window moved into another container through its layout: Qt hides it, and shows it again in
// a call it queues, which may come after the show's own check of a hidden window.
TEST_F(HostWidgetsTest, AWindowMovedIntoAnotherContainerKeepsItsShowOnlyWhereItIsShown) {
    const struct {
        const char* name;
        bool fromStack;    // from the host's stack (which hides it) rather than a container
        bool showsAfter;   // the host shows it right after the move
        bool targetShown;  // the container it goes to is on screen
        bool keeps;
    } cases[] = {
        {"from a container into a shown one", false, false, true, true},
        {"from a container into a hidden one", false, false, false, false},
        {"from the stack, shown right after", true, true, true, true},
        {"from the stack, never shown again", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* first = new QWidget();
        auto* target = new QWidget();
        pages->pages->addWidget(first);
        pages->pages->addWidget(target);
        // The window goes back to its page, out of the containers that would delete it.
        const auto restore = qScopeGuard([&] {
            pages->pages->insertWidget(1, &window);
            delete first;
            delete target;
        });
        if (c.fromStack) {
            pages->showPhone();
        } else {
            pages->pages->setCurrentWidget(first);
            (new QVBoxLayout(first))->addWidget(&window);
            window.show();
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.isVisible());
        presentLiveShow();

        if (c.targetShown) pages->pages->setCurrentWidget(target);
        (new QVBoxLayout(target))->addWidget(&window);
        if (c.showsAfter) window.show();
        // The show's check first, then the calls Qt queued.
        clock.flush();
        QCoreApplication::processEvents();
        run();
        EXPECT_EQ(window.isVisible(), c.keeps);
        EXPECT_EQ(host->presentedViewController() != nullptr, c.keeps);
        if (c.keeps) {
            EXPECT_EQ(top(), screen.data());
        }
        entry->dismiss();
        run();
    }
}

}  // namespace
