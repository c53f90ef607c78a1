// The walk without a display turns the app's event loop itself (examples/host/walk_events.h): what
// the library lets go with deleteLater() is gone after the walk's next turn, as after a turn of an
// app's event loop.
#include "walk_events.h"

#include "support/window_fixture.h"

#include <tarsio/platform/gestures.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/platform/view.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace platform = tarsio::platform;
using tarsio::demo::advanceManualClock;

// The share sheet deletes itself once it has slid away, however it was closed: after that, no
// sheet is left in the window (an empty one over every later screen).
TEST(DemoWalkEvents, AClosedShareSheetLeavesTheWindow) {
    const struct {
        const char* way;
        std::function<void(platform::Window&, platform::ShareSheet&)> close;
    } ways[] = {
        {"Cancel tapped",
         [](platform::Window& window, platform::ShareSheet& sheet) {
             QWidget* cancel = sheet.cancelButton();
             platform::TouchSimulator(&window).tap(
                 cancel->mapTo(&window, QPointF(cancel->rect().center())));
         }},
        {"dismissed (Escape, the show's end)",
         [](platform::Window&, platform::ShareSheet& sheet) {
             sheet.dismiss(platform::ShareOutcome::cancelled);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        tarsio::test::WindowFixture fixture(true);
        platform::Window& window = *fixture.root();
        auto* screen = fixture.place(new platform::View(), window.bounds());
        platform::ShareService::shared().share({QStringLiteral("Watch the show with me")}, screen);
        advanceManualClock(0.5, 0.1);  // it rises
        auto* sheet = window.findChild<platform::ShareSheet*>();
        ASSERT_NE(sheet, nullptr);
        w.close(window, *sheet);
        advanceManualClock(0.5, 0.1);  // it slides away
        EXPECT_EQ(window.findChild<platform::ShareSheet*>(), nullptr);
    }
}

}  // namespace
