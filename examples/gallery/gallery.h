#pragma once

// The gallery renders named pages of the UI to PNG files, offscreen, on the manual clock. A page
// is a function that builds a screen in a fresh phone-shaped window and captures one or more
// frames of it; time moves only when the page advances the clock, so an animation can be caught
// at any instant. Pages register themselves from their own file:
//
//     #include "gallery.h"
//
//     TARSIO_GALLERY_PAGE(cardAppear, "card-appear", "A card fading and scaling in") {
//         auto* screen = ...;                        // build, then
//         page.window().setRootViewController(screen);
//         page.show();
//         page.capture("t0.00");                     // <output>/card-appear-t0.00.png
//         page.advance(0.15);
//         page.capture("t0.15");
//     }

#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>
#include <tarsio/platform/view_controller.h>

#include <QColor>
#include <QFont>
#include <QRectF>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace tarsio {
class RoundRectsView;
}

namespace tarsio::gallery {

class Page {
public:
    Page(QString name, QString outputDir);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // A fresh window for this page, of the screen's size (390 x 844 unless --width says).
    platform::Window& window() { return *window_; }
    // Shows the window and makes its root appear; lays out pending views.
    void show();
    // Moves the manual clock forward.
    void advance(double seconds);
    // Writes the window (or `widget`) to <output>/<page>[-<frame>].png.
    void capture(const QString& frame = {}, QWidget* widget = nullptr);

    const QStringList& written() const { return written_; }
    // What the check of drawn text (examples/common/drawn_text_check.h) found in the captured
    // frames, each named with its file: views laid out for another phone's width, texts covered,
    // in another family, cut by the bottom of the screen (unless the page shows a list running on
    // below it, see below) or cut through, rows out of sight in a list that holds them all, lines
    // standing elsewhere than their alignment puts them, and labels measured for another width.
    const QStringList& misfits() const { return misfits_; }
    // Says the page's scenery is a list that runs on below the screen, whose last row the bottom
    // edge cuts as a scrolled list's would.
    void showsAListRunningOn() { listRunsOn_ = true; }

private:
    QString name_;
    QString outputDir_;
    std::unique_ptr<platform::ManualClock> clock_;
    std::unique_ptr<platform::Window> window_;
    QStringList written_;
    QStringList misfits_;
    bool listRunsOn_ = false;
};

// Building blocks the pages share.

// The phone's screen in points: 390 x 844 unless --width says.
QRectF screenBounds();
// A card `height` points high at `top`, centred: 342 points wide, as the quiz's card, where the
// phone leaves 16 points a side, else the phone's width less those.
QRectF cardFrame(double top, double height);

// A label showing `value` as plain text, in `font` and `colour`.
QLabel* makeLabel(QWidget* parent, const QString& value, const QFont& font, const QColor& colour);
// The application's font at a pixel size.
QFont pixelFont(int pixelSize, bool bold);
// A shown label in the font named by its PostScript name, placed at `frame`; vertically centred
// unless `align` says otherwise.
QLabel* text(QWidget* parent, const QString& value, const QString& font, double size,
             const QColor& colour, const QRectF& frame, Qt::Alignment align = Qt::AlignLeft);

// Sets the view's frame and adds it to `parent`.
template <class T>
T* add(platform::View& parent, T* view, const QRectF& frame) {
    view->setFrame(frame);
    parent.addSubview(view);
    return view;
}

// A white card with corner radius 10 that clips its content, as the interface files make it, in a
// container that casts its soft shadow (a view that clips casts none, as on the phone).
RoundRectsView* shadowedCard(platform::View& parent, const QRectF& frame);

struct PageEntry {
    QString name;
    QString description;
    std::function<void(Page&)> render;
};

std::vector<PageEntry>& pages();

struct RegisterPage {
    RegisterPage(const char* name, const char* description, void (*render)(Page&));
};

}  // namespace tarsio::gallery

#define TARSIO_GALLERY_PAGE(identifier, name, description)                                 \
    static void identifier(::tarsio::gallery::Page& page);                                 \
    static const ::tarsio::gallery::RegisterPage identifier##Registration(name, description, \
                                                                          identifier);     \
    static void identifier(::tarsio::gallery::Page& page)
