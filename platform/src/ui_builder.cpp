/*
 * Builds a 300 by 150 card centred in the root's bounds at setup time: white, with rounded corners
 * and a drop shadow. The card holds a bold, bottom-aligned title label and a wrapping, top-aligned
 * message label. The card's look is applied inside performWithoutAnimation, so it appears at once
 * rather than animating from its defaults.
 */
#include <tarsio/platform/ui_builder.h>

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>

#include <QFont>

namespace tarsio::platform::Ui {

void MessageCard::setupUi(View* root) {
    // The position comes from the bounds at this moment; this code does not re-centre the card if
    // the root is resized later.
    const QSizeF size(300, 150);
    const QRectF bounds = root->bounds();
    card = new View(root);
    card->setObjectName(QStringLiteral("card"));
    performWithoutAnimation([&] {
        card->setFrame(QRectF(QPointF((bounds.width() - size.width()) / 2,
                                      (bounds.height() - size.height()) / 2),
                              size));
        card->setBackgroundColor(Qt::white);
        card->setCornerRadius(16);
        card->setShadowOpacity(0.25);
        card->setShadowRadius(12);
        card->setShadowOffset(QPointF(0, 4));
    });

    titleLabel = new TextLabel(card);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // Plain text, so titles are never read as rich-text markup.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    titleLabel->setFont(Fonts::systemFont(20, QFont::Bold));
    // Both labels are inset 16 on each side, making them 268 wide. The title spans y 16 to 56. The
    // message starts at y 64 with height 150−80=70, leaving 16 below.
    titleLabel->setGeometry(16, 16, static_cast<int>(size.width()) - 32, 40);

    messageLabel = new TextLabel(card);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    messageLabel->setFont(Fonts::systemFont(15));
    messageLabel->setGeometry(16, 64, static_cast<int>(size.width()) - 32,
                              static_cast<int>(size.height()) - 80);
}

}  // namespace tarsio::platform::Ui
