/*
 * Exercises an image loader against a loopback HTTP server whose routes serve small PNGs, a
 * non-image body, an oversized body and a truncated body, and hold back any /hold/ answer until
 * the test releases it. Each test starts loads with callbacks and uses waitFor to let the event
 * loop run until a condition holds. The tests check that non-HTTP addresses fail before load
 * returns, and that concurrent loads of one URL share one download while later loads come from the
 * cache. They also check that each failure reports its kind and status and is not cached. Finally,
 * a load tied to a target object gives way to that target's next load, is dropped when the target
 * is destroyed, and can be cancelled by id without stopping the download for other waiters.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/image_loader.h>

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QTcpServer>

#include <memory>
#include <vector>

#include "support/loopback_http_server.h"

using tarsio::platform::ImageLoader;
using tarsio::platform::ImageLoadError;
using tarsio::platform::ImageLoadResult;
using tarsio::test::LoopbackAnswer;
using tarsio::test::LoopbackRequest;
using tarsio::test::LoopbackServer;
using tarsio::test::pngOf;
using tarsio::test::waitFor;

namespace {

// Pictures and failures on the loopback. Paths under /hold/ are answered only when released.
LoopbackServer::Handler pictureRoutes() {
    // The table is captured by value into the returned handler, so it lives as long as the server.
    // /big.png is 4096 bytes, which is over the 1024-byte limit the failure test sets.
    const QHash<QByteArray, LoopbackAnswer> routes{
        {"/red.png", {200, pngOf(Qt::red, QSize(3, 2))}},
        {"/blue.png", {200, pngOf(Qt::blue, QSize(3, 2))}},
        {"/hold/green.png", {200, pngOf(Qt::green, QSize(3, 2))}},
        {"/text", {200, "not an image"}},
        {"/big.png", {200, QByteArray(4096, 'x')}},
        // A whole picture, but the connection closes before the length it announced.
        {"/cut.png", {.body = pngOf(Qt::red, QSize(3, 2)), .missingBytes = 100}},
    };
    // Any target not in the table is answered 404 with the body "missing".
    return [routes](const LoopbackRequest& request) {
        LoopbackAnswer answer = routes.value(request.target, {404, "missing"});
        // Every answer, found or not, is labelled application/octet-stream, so decoding in these
        // tests cannot lean on an image content type.
        answer.headers = {{"Content-Type", "application/octet-stream"}};
        // Holding depends only on the path prefix, so "/hold/green.png" waits for releaseHeld
        // while every other route is answered at once.
        answer.held = request.target.startsWith("/hold/");
        return answer;
    };
}

// Besides foreign schemes, the list covers an empty address and an http address with no host; both
// also count as unsupportedScheme.
TEST(ImageLoader, RefusesEveryAddressThatIsNotHttpOrHttps) {
    ImageLoader loader;
    for (const char* address : {"file:///etc/passwd", "qrc:/tarsio/Info.json", "data:image/png;base64,AAAA",
                                "ftp://127.0.0.1/x.png", "javascript:alert(1)", "", "http:///nohost.png"}) {
        std::optional<ImageLoadResult> got;
        loader.load(QUrl(QString::fromUtf8(address)), [&](const ImageLoadResult& r) { got = r; });
        // The callback has already run inside load, so no event loop is needed for this rejection.
        ASSERT_TRUE(got.has_value()) << address;  // answered at once
        ASSERT_FALSE(got->has_value()) << address;
        EXPECT_EQ(got->error().kind, ImageLoadError::Kind::unsupportedScheme) << address;
    }
    // A count of zero shows that none of the addresses reached the network.
    EXPECT_EQ(loader.downloadCount(), 0);
}

TEST(ImageLoader, DownloadsOnceAndAnswersLaterLoadsFromTheCache) {
    LoopbackServer server(pictureRoutes());
    ImageLoader loader;
    std::vector<ImageLoadResult> results;
    const QUrl red = server.url("/red.png");
    loader.load(red, [&](const ImageLoadResult& r) { results.push_back(r); });
    // Neither load answers synchronously (results is still empty), and both are served by one
    // server hit, as checked below.
    loader.load(red, [&](const ImageLoadResult& r) { results.push_back(r); });  // shares the download
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
    ASSERT_TRUE(results[0].has_value());
    EXPECT_EQ(results[0]->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(results[0]->size(), QSize(3, 2));
    EXPECT_EQ(server.hits("/red.png"), 1);

    // Once the first download has finished, a further load is answered from the cache inside the
    // call, and downloadCount stays at 1.
    bool cachedAtOnce = false;
    loader.load(red, [&](const ImageLoadResult& r) { cachedAtOnce = r.has_value(); });
    EXPECT_TRUE(cachedAtOnce);
    EXPECT_EQ(loader.downloadCount(), 1);
    ASSERT_TRUE(loader.cachedImage(red).has_value());
    loader.clearCache();
    EXPECT_FALSE(loader.cachedImage(red).has_value());
}

TEST(ImageLoader, FailuresSayWhatWentWrongAndAreNotCached) {
    LoopbackServer server(pictureRoutes());
    ImageLoader loader;
    // The limit makes /big.png (4096 bytes) fail as tooLarge, with httpStatus 0 even though the
    // server answered 200.
    loader.setMaximumBodySize(1024);
    struct Case {
        const char* path;
        ImageLoadError::Kind kind;
        int status;
    };
    // A 404 keeps its status, an undecodable 200 body is a decode error that keeps 200, and a body
    // cut short after a 200 header is a network error that also keeps 200.
    const Case cases[] = {
        {"/nothing-here.png", ImageLoadError::Kind::httpStatus, 404},
        {"/text", ImageLoadError::Kind::decode, 200},
        {"/big.png", ImageLoadError::Kind::tooLarge, 0},
        {"/cut.png", ImageLoadError::Kind::network, 200},
    };
    for (const auto& c : cases) {
        std::optional<ImageLoadResult> got;
        loader.load(server.url(QString::fromUtf8(c.path)), [&](const ImageLoadResult& r) { got = r; });
        ASSERT_TRUE(waitFor([&] { return got.has_value(); })) << c.path;
        ASSERT_FALSE(got->has_value()) << c.path;
        EXPECT_EQ(got->error().kind, c.kind) << c.path;
        EXPECT_EQ(got->error().httpStatus, c.status) << c.path;
        // A failed URL leaves nothing in the cache, so a later load tries the network again.
        EXPECT_FALSE(loader.cachedImage(server.url(QString::fromUtf8(c.path))).has_value());
    }

    // Nobody listening: a network error.
    QTcpServer closed;
    // Port 0 lets the system pick a free port; closing right away leaves that port with no
    // listener, so the connection is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    std::optional<ImageLoadResult> got;
    loader.load(QUrl(QStringLiteral("http://127.0.0.1:%1/x.png").arg(port)),
                [&](const ImageLoadResult& r) { got = r; });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->error().kind, ImageLoadError::Kind::network);
}

// The row is given as the third argument to load, which makes it the load's target. A second load
// for the same target replaces the first, so only the newest callback may ever run.
TEST(ImageLoader, AReusedTargetOnlyEverShowsItsNewestLoad) {
    LoopbackServer server(pictureRoutes());
    ImageLoader loader;
    QObject row;  // stands for an image view in a reused row
    std::vector<QString> shown;
    loader.load(server.url("/hold/green.png"), [&](const ImageLoadResult&) { shown.push_back("stale"); }, &row);
    ASSERT_TRUE(waitFor([&] { return server.hits("/hold/green.png") == 1; }));
    // pendingUrl reports the URL still in flight for a target.
    EXPECT_EQ(loader.pendingUrl(&row), server.url("/hold/green.png"));

    // The row is reused for another product before the first picture arrives.
    loader.load(server.url("/blue.png"), [&](const ImageLoadResult& r) {
        shown.push_back(r && r->pixelColor(0, 0) == QColor(Qt::blue) ? "blue" : "wrong");
    }, &row);
    // Blue arrives while green is still held, so the newer load does not wait for the older one.
    ASSERT_TRUE(waitFor([&] { return !shown.empty(); }));
    server.releaseHeld();
    // With a predicate that never holds, waitFor serves only as a pause bounded by 200, giving a
    // late green answer time to arrive.
    waitFor([] { return false; }, 200);  // give a stale answer every chance to arrive
    EXPECT_EQ(shown, (std::vector<QString>{"blue"}));
    // Neither the superseded load nor the finished one is left pending.
    EXPECT_EQ(loader.pendingCount(), 0);

    // A target that goes away takes its load with it.
    auto view = std::make_unique<QObject>();
    bool called = false;
    loader.load(server.url("/hold/green.png"), [&](const ImageLoadResult&) { called = true; }, view.get());
    ASSERT_TRUE(waitFor([&] { return server.hits("/hold/green.png") == 2; }));
    // Destroying the target removes its load at once, before the held answer is released, so the
    // callback never runs.
    view.reset();
    EXPECT_EQ(loader.pendingCount(), 0);
    server.releaseHeld();
    waitFor([] { return false; }, 200);
    EXPECT_FALSE(called);
}

TEST(ImageLoader, CancellingOneOfTwoWaitersKeepsTheDownloadForTheOther) {
    LoopbackServer server(pictureRoutes());
    ImageLoader loader;
    int first = 0, second = 0;
    // load returns an id for this waiter. Cancelling it below removes only this callback; the
    // shared download goes on and still answers the second waiter with an image.
    const auto id = loader.load(server.url("/hold/green.png"), [&](const ImageLoadResult&) { ++first; });
    loader.load(server.url("/hold/green.png"), [&](const ImageLoadResult& r) { second += r.has_value(); });
    ASSERT_TRUE(waitFor([&] { return server.hits("/hold/green.png") == 1; }));
    loader.cancel(id);
    server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return second == 1; }));
    EXPECT_EQ(first, 0);
}

}  // namespace

#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view_controller.h>

#include <QLabel>

namespace {

using tarsio::platform::TableView;
using tarsio::platform::TableViewCell;
using tarsio::platform::TableViewDataSource;

// A product list whose rows load their pictures through the shared loader.
class PictureRows : public TableViewDataSource {
public:
    explicit PictureRows(LoopbackServer& s) : server(s) {}
    // At 50 rows the table holds far more rows than fit in its frame, so scrolling reuses cells.
    int numberOfRows(TableView&) override { return 50; }
    TableViewCell* cellForRow(TableView& table, int row) override {
        auto* cell = table.dequeueReusableCell(QStringLiteral("Picture"));
        // Each cell made by the registered factory owns exactly one QLabel, which serves as the
        // image view and as the load's target.
        auto* picture = cell->findChild<QLabel*>();
        // Only row 0 has a picture, and it is slow to come.
        if (row == 0) {
            ImageLoader::shared().load(server.url(QStringLiteral("/hold/green.png")),
                                       [picture, this](const ImageLoadResult& r) {
                                           // The count is kept per label, so it shows which image
                                           // view would have shown the picture.
                                           if (r) ++pictures[picture];
                                       },
                                       picture);
        }
        return cell;
    }
    LoopbackServer& server;
    QHash<QLabel*, int> pictures;  // pictures each image view received
};

// With a 200 x 100 frame and 50-point rows, two rows are visible. After scrolling to offset 500
// the visible rows are 10 and 11, so row 0's cell is reused for one of them.
TEST(ImageLoaderWithTable, AReusedRowDropsThePictureOfItsFormerRow) {
    LoopbackServer server(pictureRoutes());
    // The shared loader lives for the whole process; clearing it means no earlier image can answer
    // row 0 from the cache.
    ImageLoader::shared().clearCache();
    PictureRows rows(server);
    TableView table;
    table.setFrame(QRectF(0, 0, 200, 100));
    table.setRowHeight(50);
    table.registerCell(QStringLiteral("Picture"), [](const QString& id) {
        auto* cell = new TableViewCell(id);
        new QLabel(cell);
        return cell;
    });
    table.setDataSource(&rows);
    table.reloadData();
    ASSERT_TRUE(waitFor([&] { return server.hits("/hold/green.png") == 1; }));
    auto* firstPicture = table.cellForRow(0)->findChild<QLabel*>();

    // Row 0 scrolls away before its picture arrives and its cell is reused for a row without one.
    table.setContentOffset(QPointF(0, 500));
    // A row that is off screen has no cell.
    ASSERT_EQ(table.cellForRow(0), nullptr);
    bool reused = false;
    for (auto* cell : table.visibleCells()) reused = reused || cell->findChild<QLabel*>() == firstPicture;
    ASSERT_TRUE(reused);
    // Rows 10 and 11 start no load of their own, yet the reused label no longer has a pending URL:
    // row 0's load did not survive the reuse.
    EXPECT_FALSE(ImageLoader::shared().pendingUrl(firstPicture).isValid());
    server.releaseHeld();
    waitFor([] { return false; }, 200);
    // value returns 0 for a label that never received a picture.
    EXPECT_EQ(rows.pictures.value(firstPicture), 0);
}

}  // namespace
