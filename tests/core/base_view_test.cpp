/*
 * Tests BaseXibView's load hook and interface files, along with addSubviewAndFit, setTemplateImage
 * and topVisibleController. Badge records what its viewDidLoad saw. Before each test the fixture
 * registers a setup function under the name 'Badge', and removes it afterwards. Loading a Badge,
 * or a class whose xibName is 'Badge', therefore builds the title label into a content view, while
 * PlainButton, which has no registered file, gets nothing added. A ManualClock is flushed or
 * advanced to run deferred work at a chosen point.
 */
#include <tarsio/core/base_view.h>
#include <tarsio/core/extensions.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>

#include "support/loopback_http_server.h"
#include "support/test_support.h"

using namespace tarsio::core;
using tarsio::platform::ManualClock;
using tarsio::platform::NavigationController;
using tarsio::platform::View;
using tarsio::platform::ViewController;
using tarsio::test::LoopbackAnswer;
using tarsio::test::LoopbackRequest;
using tarsio::test::LoopbackServer;
using tarsio::test::waitFor;

namespace {

// Records what its load hook saw: the member its constructor set, and the outlet of its file.
class Badge : public BaseXibView {
    Q_OBJECT
public:
    // caption is set after the base constructor has run, so captionSeenAtLoad shows whether the
    // load happened inside BaseXibView's constructor.
    explicit Badge(QWidget* parent = nullptr)
        : BaseXibView(parent), caption("set by constructor") {}
    // setupUi builds this when the registered 'Badge' file loads; until then title stays null.
    struct Ui {
        QLabel* title = nullptr;
        void setupUi(View* root) {
            title = new QLabel(QStringLiteral("Live"), root);
            title->setTextFormat(Qt::PlainText);
        }
    } ui;
    QString caption;
    int loads = 0;
    QString captionSeenAtLoad;
    bool outletConnectedAtLoad = false;

protected:
    void viewDidLoad() override {
        BaseXibView::viewDidLoad();
        ++loads;
        captionSeenAtLoad = caption;
        // Records whether setupUi had already run when the hook was called.
        outletConnectedAtLoad = ui.title != nullptr;
    }
};

// No interface file of its own: the load leaves it as it is.
class PlainButton : public BaseXibView {
    Q_OBJECT
public:
    using BaseXibView::BaseXibView;
    int loads = 0;

protected:
    void viewDidLoad() override {
        BaseXibView::viewDidLoad();
        ++loads;
    }
};

class RenamedBadge : public Badge {
    Q_OBJECT
public:
    using Badge::Badge;
    // Uses the Badge file under another class name, so its load also builds the title.
    QString xibName() const override { return QStringLiteral("Badge"); }
};

class BaseViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registered function casts the owner to Badge, so only Badge and its subclasses may
        // load under this name.
        BaseXibView::registerXib("Badge", [](BaseXibView* owner, View* content) {
            static_cast<Badge*>(owner)->ui.setupUi(content);
        });
    }
    // Removing the registration after each test keeps it from outliving the test.
    void TearDown() override { BaseXibView::unregisterXib("Badge"); }
    ManualClock clock;
};

}  // namespace

TEST_F(BaseViewTest, LoadRunsOnceAfterConstructionWithOutletsConnected) {
    // Each entry is one way the first load can be triggered.
    const struct {
        const char* trigger;
        std::function<void(Badge*, View* host)> run;
    } cases[] = {
        {"added to a superview", [](Badge* badge, View* host) { host->addSubview(badge); }},
        {"next pass", [this](Badge*, View*) { clock.flush(); }},
        {"explicit", [](Badge* badge, View*) { badge->loadIfNeeded(); }},
        {"rendered", [](Badge* badge, View*) { badge->grab(); }},
    };
    // Each trigger gets a fresh host and badge; the host owns and deletes the badge.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        View host;
        auto* badge = new Badge(&host);
        EXPECT_EQ(badge->loads, 0);  // never from inside the constructor
        c.run(badge, &host);
        EXPECT_EQ(badge->loads, 1);
        EXPECT_EQ(badge->captionSeenAtLoad, "set by constructor");
        EXPECT_TRUE(badge->outletConnectedAtLoad);
        // Every other trigger afterwards leaves it at one.
        badge->loadIfNeeded();
        host.addSubview(badge);
        clock.flush();
        badge->show();
        EXPECT_EQ(badge->loads, 1);
    }
}

TEST_F(BaseViewTest, InterfaceFileFillsTheViewAndClassesWithoutOneAreLeftAlone) {
    Badge badge;
    // xibName defaults to the class name, as PlainButton shows too.
    EXPECT_EQ(badge.xibName(), "Badge");
    // The frame is set before loading so the content view can take it.
    badge.setFrame(QRectF(0, 0, 80, 30));
    badge.loadIfNeeded();
    ASSERT_NE(badge.xibContentView(), nullptr);
    // The content view covers the badge's whole frame.
    EXPECT_EQ(badge.xibContentView()->frame(), QRectF(0, 0, 80, 30));
    EXPECT_EQ(badge.ui.title->parentWidget(), badge.xibContentView());

    RenamedBadge renamed;
    renamed.loadIfNeeded();
    EXPECT_NE(renamed.ui.title, nullptr);

    PlainButton button;
    EXPECT_EQ(button.xibName(), "PlainButton");
    button.loadIfNeeded();
    EXPECT_EQ(button.loads, 1);
    EXPECT_EQ(button.xibContentView(), nullptr);
    // No content view and no subviews: a class without a registered file is left empty, though its
    // load hook still ran.
    EXPECT_TRUE(button.subviews().isEmpty());
}

TEST_F(BaseViewTest, AddSubviewAndFitPinsTheEdgesAtTheMargin) {
    View host(QRectF(0, 0, 200, 100));
    host.show();  // a hidden widget hears of its new size only when it is shown or rendered
    auto* below = new View();
    host.addSubview(below);
    auto* label = new View();
    addSubviewAndFit(&host, label, 4);
    EXPECT_EQ(host.subviews().last(), label);  // on top
    // A margin of 4 on each side turns 200×100 into 192×92 at (4, 4).
    EXPECT_EQ(label->frame(), QRectF(4, 4, 192, 92));

    host.setFrame(QRectF(0, 0, 300, 50));
    // The edges stay pinned: a new host size of 300×50 gives 292×42.
    EXPECT_EQ(label->frame(), QRectF(4, 4, 292, 42));

    addSubviewAndFit(&host, below);  // refitting an existing subview brings it up
    EXPECT_EQ(host.subviews().last(), below);
    EXPECT_EQ(below->frame(), QRectF(0, 0, 300, 50));

    host.setFrame(QRectF(0, 0, 6, 6));  // narrower than both margins
    // 6 minus 8 is negative, so the size clamps to 0×0.
    EXPECT_EQ(label->frame(), QRectF(4, 4, 0, 0));

    // Once the view has left the host, the host's size no longer moves it.
    label->removeFromSuperview();
    host.setFrame(QRectF(0, 0, 120, 120));
    EXPECT_EQ(label->frame(), QRectF(4, 4, 0, 0));
    delete label;

    QWidget plainHost;
    plainHost.resize(50, 40);
    plainHost.show();
    QWidget child;
    addSubviewAndFit(&plainHost, &child, 5);
    // Plain QWidget hosts work too: 50×40 minus 10 on each axis gives 40×30.
    EXPECT_EQ(child.geometry(), QRect(5, 5, 40, 30));
    plainHost.resize(60, 40);
    EXPECT_EQ(child.geometry(), QRect(5, 5, 50, 30));
    child.setParent(nullptr);
}

TEST_F(BaseViewTest, TemplateImageTakesTheTintOfTheImageView) {
    View screen(QRectF(0, 0, 120, 60));
    screen.setBackgroundColor(Qt::white);
    auto* icon = new ImageView();
    screen.addSubview(icon);
    icon->setFrame(QRectF(10, 10, 40, 40));
    // A black circle used as a template: only its shape counts, and the tint colours it.
    setTemplateImage(icon, tarsio::platform::Image::circle(40, Qt::black), std::nullopt);
    icon->setTintColor(QColor(220, 0, 0));
    ASSERT_TRUE(icon->image().isTemplate());

    const QImage shot = screen.grab().toImage();
    tarsio::test::saveScreenshot(&screen, "core_template_image");
    // Samples the point (30, 30), the icon's centre, scaled to the shot's pixel size so that a
    // high-DPI grab picks the same spot.
    const QColor centre = shot.pixelColor(shot.width() * 30 / 120, shot.height() * 30 / 60);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 40);

    // With neither an image nor an address, the image is cleared.
    setTemplateImage(icon, std::nullopt, std::nullopt);
    EXPECT_TRUE(icon->image().isNull());
}

TEST_F(BaseViewTest, TemplateImageFromAnAddressAndTheNewerCallWins) {
    LoopbackServer server([](const LoopbackRequest& request) -> std::optional<LoopbackAnswer> {
        if (request.target == "/slow.png") return std::nullopt;  // never answers
        return LoopbackAnswer{200, tarsio::test::pngOf(Qt::blue, QSize(8, 8)), {{"Content-Type", "image/png"}}};
    });
    ImageView icon;
    setTemplateImage(&icon, std::nullopt, server.url("/slow.png"));
    setTemplateImage(&icon, std::nullopt, server.url("/icon.png"));
    // The later address wins: the slow request never answers, and the image that appears is the
    // 8×8 one from /icon.png.
    ASSERT_TRUE(waitFor([&] { return !icon.image().isNull(); }));
    EXPECT_TRUE(icon.image().isTemplate());
    EXPECT_EQ(icon.image().size(), QSizeF(8, 8));

    // An image given directly wins over a load still under way.
    setTemplateImage(&icon, std::nullopt, server.url("/slow.png"));
    // Starting a new load clears the current image at once.
    EXPECT_TRUE(icon.image().isNull());
    setTemplateImage(&icon, tarsio::platform::Image::circle(4, Qt::black), server.url("/icon.png"));
    // Given both, the direct 4×4 image is shown right away.
    EXPECT_EQ(icon.image().size(), QSizeF(4, 4));
}

TEST(TopVisibleController, FollowsNavigationAndPresentations) {
    ManualClock clock;
    tarsio::platform::Window window;
    auto* root = new ViewController();
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    // A null start gives null, and a root with nothing presented is its own top.
    EXPECT_EQ(topVisibleController(nullptr), nullptr);
    EXPECT_EQ(topVisibleController(root), root);

    auto* first = new ViewController();
    auto* navigation = new NavigationController(first);
    root->present(navigation, false);
    // The clock is advanced so the presentation finishes before the check.
    clock.advance(1);
    // A presented navigation controller resolves to its top controller, not to itself.
    EXPECT_EQ(topVisibleController(root), first);

    auto* second = new ViewController();
    navigation->push(second, false);
    clock.advance(1);
    EXPECT_EQ(topVisibleController(root), second);

    auto* sheet = new ViewController();
    second->present(sheet, false);
    clock.advance(1);
    EXPECT_EQ(topVisibleController(root), sheet);
    // Starting from the navigation controller also follows its top's presentation.
    EXPECT_EQ(topVisibleController(navigation), sheet);

    NavigationController empty;
    // With an empty stack, the navigation controller is its own top.
    EXPECT_EQ(topVisibleController(&empty), &empty);
}

#include "base_view_test.moc"
