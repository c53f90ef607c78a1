// The sliding bottom panel over the show: a product list at the panel's minimum height, maximized,
// pushed down mid-drag, and a chat-like panel riding on the keyboard.
#include "gallery.h"
#include "overlays_scenery.h"

#include <tarsio/overlays/popup_panel.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/text_field.h>

#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>

namespace {

using namespace tarsio;
using gallery::StillScreen;
using gallery::text;
using platform::View;

// Colours shared by both pages' contents: ink for titles and messages, secondary for the product
// count and prices, accent for the View buttons and the chat's sender names.
const QColor kInk(0x1C, 0x1C, 0x1E);
const QColor kSecondary(0x6E, 0x6E, 0x73);
const QColor kAccent(0xE8, 0x4A, 0x5F);

// A product list as the catalog shows it.
View* productList() {
    // The list spans the full screen width, so the rows, buttons and rules below all place
    // themselves from this width rather than from fixed right edges.
    const double width = gallery::screenBounds().width();
    // The list is built without a parent; presentCatalog hands it to the panel as its content
    // view.
    auto* list = new View(QRectF(0, 0, width, 700));
    list->setBackgroundColor(Qt::white);
    text(list, QStringLiteral("Shop the show"), QStringLiteral("Circular-Bold"), 20, kInk,
         QRectF(20, 4, 300, 30));
    text(list, QStringLiteral("8 products"), QStringLiteral("Circular-Regular"), 13, kSecondary,
         QRectF(20, 32, 300, 20));
    // Names and prices are kept as UTF-8 literals and converted with fromUtf8, because the prices
    // carry a non-ASCII currency sign.
    struct Product {
        const char* name;
        const char* price;
        QColor tint;
    };
    const Product products[] = {
        {"Linen overshirt", "฿1,290", QColor(0xE9, 0xD8, 0xC4)},
        {"Everyday tote bag", "฿890", QColor(0xC9, 0xD9, 0xE8)},
        {"Ceramic pour-over set", "฿1,450", QColor(0xF1, 0xE3, 0xD3)},
        {"Wool beanie", "฿490", QColor(0xD8, 0xE4, 0xD1)},
        {"Leather card holder", "฿690", QColor(0xE6, 0xD1, 0xD6)},
        {"Scented candle, fig", "฿590", QColor(0xE2, 0xDC, 0xF0)},
        {"Canvas sneakers", "฿1,990", QColor(0xF0, 0xE9, 0xD2)},
        {"Silk scarf", "฿1,190", QColor(0xD4, 0xE7, 0xE5)},
    };
    // Rows start at 64, below the title (4 to 34) and the product count (32 to 52).
    double y = 64;
    // The name and price stop short of the button; a long name takes a second line.
    const double textWidth = std::min(180.0, width - 96 - 12 - 100);
    // Each row is 84 points high and y advances by the same 84, so the rows sit at 64, 148, 232
    // and so on with no gap between them.
    for (const auto& product : products) {
        auto* row = new View(QRectF(0, y, width, 84), list);
        auto* thumb = new View(QRectF(20, 10, 64, 64), row);
        thumb->setBackgroundColor(product.tint);
        thumb->setCornerRadius(10);
        const QString name = QString::fromUtf8(product.name);
        const QFont nameFont = platform::Fonts::font(QStringLiteral("Circular-Medium"), 15);
        // The name is measured with the same font the label draws it in; with a 390-point screen
        // textWidth is min(180, 182) = 180, and any name wider than that gets a 42-high frame from
        // y 6 with word wrap instead of a 22-high frame from y 16.
        const bool twoLines = QFontMetricsF(nameFont).horizontalAdvance(name) > textWidth;
        QLabel* title = text(row, name, QStringLiteral("Circular-Medium"), 15, kInk,
                             twoLines ? QRectF(100, 6, textWidth, 42) : QRectF(100, 16, textWidth, 22));
        title->setWordWrap(twoLines);
        // The price moves down to y 50 under a two-line name and stays at y 42 otherwise.
        text(row, QString::fromUtf8(product.price), QStringLiteral("Circular-Regular"), 14,
             kSecondary, QRectF(100, twoLines ? 50 : 42, textWidth, 20));
        // The button starts 96 points from the right edge and is 76 wide, leaving a 20-point
        // margin; 26 + 32 + 26 = 84 centres it vertically in the row.
        auto* view = new View(QRectF(width - 96, 26, 76, 32), row);
        view->setBackgroundColor(kAccent);
        view->setCornerRadius(16);
        text(view, QStringLiteral("View"), QStringLiteral("Circular-Medium"), 13, Qt::white,
             QRectF(0, 0, 76, 32), Qt::AlignHCenter);
        // The rule sits on the row's last point (y 83 in an 84-high row), starts under the text
        // column at x 100 and ends at width - 20, matching the button's right margin.
        auto* rule = new View(QRectF(100, 83, width - 120, 1), row);
        rule->setBackgroundColor(QColor(0xE5, 0xE5, 0xEA));
        y += 84;
    }
    return list;
}

// The screen is returned through the reference so the page can keep it; the root screen is
// installed and the page shown before the panel is created and presented over it.
PopupPanelController* presentCatalog(gallery::Page& page, StillScreen*& screen) {
    screen = new StillScreen();
    page.window().setRootViewController(screen);
    page.show();
    auto* panel = new PopupPanelController(screen);
    panel->dismissOnTapOutside = true;
    // Two thirds of the screen height: on an 844-point screen the panel rests at about 563 points.
    panel->panelMinimumHeight = gallery::screenBounds().height() * 2 / 3;
    panel->present(screen, productList(), nullptr, true);
    return panel;
}

// A stand-in for the phone's keyboard, which this platform does not draw: a suggestion bar above
// three rows of keys and the space bar.
View* keyboardStandIn(View& window, double height) {
    // Key rows begin 52 points down, leaving the suggestion bar's strip at the top of the
    // keyboard.
    constexpr double kKeysTop = 52;  // below the suggestion bar
    const QRectF screen = gallery::screenBounds();
    // The keyboard is a child of the window itself, so it draws over the panel, and it is anchored
    // so its bottom meets the screen's bottom edge.
    auto* keyboard =
        new View(QRectF(0, screen.height() - height, screen.width(), height), &window);
    keyboard->setBackgroundColor(QColor(0xD1, 0xD3, 0xD9));
    // Keys per row: 10, 9 and 7, each row centred.
    const int keys[] = {10, 9, 7};
    for (int row = 0; row < 3; ++row) {
        const double gap = 6;
        // The key width comes from the full top row: on a 390-point screen (390 - 12 - 54) / 10 =
        // 32.4, and the same width is used on the shorter rows.
        const double width = (screen.width() - 12 - 9 * gap) / 10;  // ten keys on the top row
        // Centring each row: with 390 points, 10 keys start at 6, 9 keys at (390 - 291.6 - 48) / 2
        // = 25.2 and 7 keys at 63.6.
        const double left = (screen.width() - keys[row] * width - (keys[row] - 1) * gap) / 2;
        for (int i = 0; i < keys[row]; ++i) {
            // Rows are 44 high on a 54-point pitch, so they sit at 52, 106 and 160 with 10 points
            // between them.
            auto* key = new View(QRectF(left + i * (width + gap), kKeysTop + row * 54, width, 44),
                                 keyboard);
            key->setBackgroundColor(Qt::white);
            key->setCornerRadius(5);
        }
    }
    // The space bar takes the fourth row's slot (52 + 3 * 54 = 214), half the screen wide and
    // centred by starting a quarter in.
    auto* space =
        new View(QRectF(screen.width() / 4, kKeysTop + 3 * 54, screen.width() / 2, 44), keyboard);
    space->setBackgroundColor(Qt::white);
    space->setCornerRadius(5);
    return keyboard;
}

}  // namespace

TARSIO_GALLERY_PAGE(overlaysPanel, "overlays-panel",
                    "Bottom panel: sliding in, at its minimum height, maximized, pushed down "
                    "mid-drag") {
    page.showsAListRunningOn();  // the catalog's rows under the panel's edge
    StillScreen* screen = nullptr;
    PopupPanelController* panel = presentCatalog(page, screen);
    // The first capture comes 0.075 s into the slide-in; the next after 0.275 s in all, once the
    // panel rests at its minimum height.
    page.advance(0.075);
    page.capture(QStringLiteral("slide-in-t0.075"));
    page.advance(0.2);
    page.capture(QStringLiteral("minimum"));

    // Touches are sent to the window in window coordinates, so the presses at y 340 land on the
    // panel's content when it is at its minimum.
    platform::TouchSimulator touch(&page.window());
    QPointF at(195, 340);
    touch.press(at);
    // Twenty steps of 10 points drag the finger 200 points up, from y 340 to y 140, before letting
    // go.
    for (int i = 0; i < 20; ++i) touch.move(at += QPointF(0, -10));
    touch.release(at);
    // 0.3 s lets the panel settle maximized before the capture.
    page.advance(0.3);
    page.capture(QStringLiteral("maximized"));

    // Down by 140 and held: the card shrinks with the finger; let go 250 points down, it goes
    // back to its minimum.
    at = QPointF(195, 200);
    touch.press(at);
    // Fourteen steps of 10 take the finger 140 points down; the capture is taken while it is still
    // held.
    for (int i = 0; i < 14; ++i) touch.move(at += QPointF(0, 10));
    page.capture(QStringLiteral("mid-drag-shrinking"));
    // Eleven more steps bring the drag to 250 points (y 450) before the release, and 0.3 s lets
    // the panel settle at its minimum.
    for (int i = 0; i < 11; ++i) touch.move(at += QPointF(0, 10));
    touch.release(at);
    page.advance(0.3);

    // Back at the minimum, a downward drag pushes the card off the bottom edge.
    at = QPointF(195, 340);
    touch.press(at);
    // Sixteen steps of 10 drag 160 points down from the minimum; the capture is taken while the
    // finger is held, before the release.
    for (int i = 0; i < 16; ++i) touch.move(at += QPointF(0, 10));
    page.capture(QStringLiteral("mid-drag-pushed-down"));
    touch.release(at);
    page.advance(0.3);
    // The controller is only kept in this local; Q_UNUSED silences the unused-variable warning.
    Q_UNUSED(panel);
}

TARSIO_GALLERY_PAGE(overlaysPanelKeyboard, "overlays-panel-keyboard",
                    "Bottom panel with a text field riding on the keyboard") {
    auto* screen = new StillScreen();
    page.window().setRootViewController(screen);
    page.show();
    const double width = gallery::screenBounds().width();
    // The content is 300 points high, the same as panelMinimumHeight below, so the panel's resting
    // height fits it exactly.
    auto* content = new View(QRectF(0, 0, width, 300));
    content->setBackgroundColor(Qt::white);
    text(content, QStringLiteral("Chat"), QStringLiteral("Circular-Bold"), 20, kInk,
         QRectF(20, 4, 300, 30));
    const char* lines[][2] = {{"Ploy", "The tote in navy please!"},
                              {"Ken", "Is the overshirt true to size?"},
                              {"Host", "It fits as usual. Size up for ease."}};
    // Messages step 52 points: a sender name 18 high then a 22-high line, starting at 48, 100 and
    // 152; the last ends at 192, above the pill at 220.
    double y = 48;
    for (const auto& line : lines) {
        text(content, QString::fromUtf8(line[0]), QStringLiteral("Circular-Medium"), 13, kAccent,
             QRectF(20, y, width - 40, 18));
        text(content, QString::fromUtf8(line[1]), QStringLiteral("Circular-Regular"), 15, kInk,
             QRectF(20, y + 18, width - 40, 22));
        y += 52;
    }
    // The pill is 44 high with a 22 corner radius, half its height, so its ends are fully rounded;
    // it is inset 16 points on each side.
    auto* pill = new View(QRectF(16, 220, width - 32, 44), content);
    pill->setBackgroundColor(QColor(0xF2, 0xF2, 0xF7));
    pill->setCornerRadius(22);
    auto* field = new platform::TextField(pill);
    // The field starts 18 points into the pill and is width - 68 wide, ending at width - 50, which
    // leaves the same 18 points before the pill's right end (width - 32 - 18).
    field->setFrame(QRectF(18, 0, width - 68, 44));
    field->setFont(platform::Fonts::font(QStringLiteral("Circular-Regular"), 15));
    field->setPlaceholder(QStringLiteral("Say something…"));
    field->setReturnKeyType(platform::ReturnKeyType::send);

    auto* panel = new PopupPanelController(screen);
    // With maximizing disabled the panel stays at its 300-point height instead of growing with a
    // drag.
    panel->maximizingDisabled = true;
    panel->dismissOnTapOutside = true;
    panel->panelMinimumHeight = 300;
    panel->present(screen, content, nullptr, false);
    page.advance(0.1);
    page.capture(QStringLiteral("keyboard-down"));

    // The field takes the focus and posts the keyboard's notices, as a phone keyboard would.
    const double keyboard =
        platform::KeyboardMonitor::phoneKeyboardFrame(page.window().size()).height();
    // The field takes the focus before the drawn keyboard is added, so the panel can react to the
    // keyboard's notices while the keys rise.
    field->becomeFirstResponder();
    View* keys = keyboardStandIn(page.window(), keyboard);
    // The keys start moved down by their full height, below the screen, and the animation brings
    // them back to their place over 0.25 s.
    keys->setTransform(platform::Transform::translate(0, keyboard));
    platform::animate(0.25, [keys] { keys->setTransform(platform::Transform::identity()); });
    // Captures come 0.12 s into the rise, about half way, and at 0.32 s, after the 0.25 s
    // animation has ended.
    page.advance(0.12);
    page.capture(QStringLiteral("keyboard-rising"));
    page.advance(0.2);
    page.capture(QStringLiteral("keyboard-up"));
}
