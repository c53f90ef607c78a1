/*
 * Renders registered pages to PNG files and checks each captured frame's drawn text. A Page owns a
 * manual clock and a window the size of the main screen. show() lays the window out and flushes
 * the clock, advance() moves time, and capture() lays out again, saves a grab and records every
 * drawn-text fault under the file's name. Pages register through static RegisterPage objects into
 * one list; the remaining functions build the labels and shadowed cards the pages share.
 */
#include "gallery.h"

#include "drawn_text_check.h"

#include <tarsio/platform/animation.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/view.h>
#include <tarsio/uikit/rounded_views.h>

#include <QDir>
#include <QLabel>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace tarsio::gallery {

// Members are initialised in declaration order, so the clock exists before the window. Animations
// are switched on so that a capture between advances can catch one partway through.
Page::Page(QString name, QString outputDir)
    : name_(std::move(name)),
      outputDir_(std::move(outputDir)),
      clock_(std::make_unique<platform::ManualClock>()),
      window_(std::make_unique<platform::Window>(platform::Screen::main().size())) {
    platform::setAnimationsEnabled(true);
}

Page::~Page() {
    // The window is destroyed first, then the clock flushes whatever remains pending while it
    // still exists. Member destruction alone would also drop the window before the clock, but it
    // would not flush.
    window_.reset();
    clock_->flush();
}

void Page::show() {
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    clock_->flush();
}

void Page::advance(double seconds) { clock_->advance(seconds); }

void Page::capture(const QString& frame, QWidget* widget) {
    // Laying out first makes changes made since the last advance appear in the grab. For a page
    // "card-appear", frame "t0.15" gives "card-appear-t0.15.png" and an empty frame gives
    // "card-appear.png".
    window_->layoutIfNeeded();
    QWidget* target = widget != nullptr ? widget : window_.get();
    const QString file = frame.isEmpty() ? name_ + QStringLiteral(".png")
                                         : name_ + QLatin1Char('-') + frame + QStringLiteral(".png");
    QDir().mkpath(outputDir_);
    const QString path = QDir(outputDir_).absoluteFilePath(file);
    // A failed save adds nothing to written_, but the check below still runs.
    if (target->grab().save(path)) written_.push_back(path);

    // The check always covers the whole window, even when only `widget` was saved.
    for (const examples::DrawnTextFault& fault :
         examples::drawnTextFaults(*window_, {.listRunsOn = listRunsOn_})) {
        misfits_.push_back(file + QStringLiteral(": ") + fault.description);
    }
}

std::vector<PageEntry>& pages() {
    // A function-local static is constructed on first use. RegisterPage constructors running
    // during other files' static initialisation therefore find it ready, whatever order those
    // files initialise in.
    static std::vector<PageEntry> entries;
    return entries;
}

RegisterPage::RegisterPage(const char* name, const char* description, void (*render)(Page&)) {
    pages().push_back({QString::fromUtf8(name), QString::fromUtf8(description), render});
}

QRectF screenBounds() {
    return platform::Screen::main().bounds();
}

QRectF cardFrame(double top, double height) {
    const double screen = screenBounds().width();
    // On a 390-point phone: min(342, 358) = 342 and x = 24. On a 320-point phone: min(342, 288) =
    // 288 and x = 16.
    const double width = std::min(342.0, screen - 32);
    return {(screen - width) / 2, top, width, height};
}

QLabel* makeLabel(QWidget* parent, const QString& value, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QFont pixelFont(int pixelSize, bool bold) {
    // The system font, as the library's screens use it: one typeface on every page.
    return platform::Fonts::systemFont(pixelSize, bold ? QFont::Bold : QFont::Normal);
}

QLabel* text(QWidget* parent, const QString& value, const QString& font, double size,
             const QColor& colour, const QRectF& frame, Qt::Alignment align) {
    auto* label = makeLabel(parent, value, platform::Fonts::font(font, size), colour);
    // Only a missing vertical flag is filled in: the default AlignLeft becomes AlignLeft |
    // AlignVCenter, while AlignTop is kept as given.
    if (!(align & Qt::AlignVertical_Mask)) align |= Qt::AlignVCenter;
    label->setAlignment(align);
    // toRect() rounds the frame to whole points.
    label->setGeometry(frame.toRect());
    label->show();
    return label;
}

RoundRectsView* shadowedCard(platform::View& parent, const QRectF& frame) {
    constexpr double kCardRadius = 10;  // RoundRectsView's own
    // The holder does not clip, so it can cast the shadow. Its path uses the card's radius, so the
    // shadow follows the card's rounded corners.
    auto* holder = add(parent, new platform::View(), frame);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), frame.size()), kCardRadius, kCardRadius);
    holder->setShadowPath(shape);
    holder->setShadowOpacity(0.14);
    holder->setShadowRadius(10);
    holder->setShadowOffset(QPointF(0, 6));
    // The card fills the holder from its origin at the same size and is configured through
    // awakeFromNib, as when it is loaded from an interface file.
    auto* card = add(*holder, new RoundRectsView(), QRectF(QPointF(0, 0), frame.size()));
    card->setBackgroundColor(Qt::white);
    card->awakeFromNib();
    return card;
}

}  // namespace tarsio::gallery
