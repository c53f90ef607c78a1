#pragma once

// What the overlay pages are shown over: a still that stands for the live show's video, a host
// application's logo, and a screen that shows the still.

#include "gallery.h"

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/view_controller.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace tarsio::gallery {

// A studio-like still: a deep gradient with a few soft lights, as the show's video would be.
class ShowStill : public platform::View {
public:
    using View::View;

protected:
    void draw(QPainter& painter) override {
        const QRectF r = bounds();
        QLinearGradient base(r.topLeft(), r.bottomLeft());
        base.setColorAt(0, QColor(0x2B, 0x1B, 0x3D));
        base.setColorAt(0.55, QColor(0x6B, 0x2E, 0x4F));
        base.setColorAt(1, QColor(0x1A, 0x12, 0x22));
        painter.fillRect(r, base);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto light = [&](QPointF centre, double radius, QColor colour) {
            QRadialGradient glow(centre, radius);
            glow.setColorAt(0, colour);
            colour.setAlpha(0);
            glow.setColorAt(1, colour);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawEllipse(centre, radius, radius);
        };
        light(QPointF(r.width() * 0.25, r.height() * 0.22), 180, QColor(255, 190, 140, 120));
        light(QPointF(r.width() * 0.8, r.height() * 0.35), 150, QColor(255, 120, 170, 90));
        light(QPointF(r.width() * 0.5, r.height() * 0.62), 220, QColor(250, 210, 190, 70));
        // A presenter's silhouette.
        painter.setBrush(QColor(20, 12, 26, 150));
        painter.drawEllipse(QPointF(r.width() / 2, r.height() * 0.42), 58, 70);
        painter.drawRoundedRect(QRectF(r.width() / 2 - 120, r.height() * 0.5, 240, r.height()), 110,
                                110);
    }
};

// A screen showing the still, standing for the live show screen.
class StillScreen : public platform::ViewController {
protected:
    void loadView() override {
        auto* still = new ShowStill(screenBounds());
        setView(still);
    }
};

// A host application's logo: a rounded mark and a wordmark, drawn at three times its size.
inline QImage hostLogo(QColor mark = QColor(0xE8, 0x4A, 0x5F)) {
    constexpr double scale = 3;
    QImage image(QSize(200, 88) * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawRoundedRect(QRectF(0, 20, 48, 48), 14, 14);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(13, 33, 22, 22));
    painter.setBrush(mark);
    painter.drawEllipse(QRectF(19, 39, 10, 10));
    painter.setFont(platform::Fonts::font(QStringLiteral("Circular-Bold"), 30));
    painter.setPen(QColor(0x22, 0x22, 0x2A));
    painter.drawText(QRectF(60, 20, 140, 48), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("maison"));
    return image;
}

}  // namespace tarsio::gallery
