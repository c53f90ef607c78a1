#include <tarsio/platform/share_service.h>

#include <tarsio/platform/pasteboard.h>

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace tarsio::platform {

namespace {

std::function<bool(const QUrl&)>& linkOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

// The first http or https address among the items.
QUrl findLink(const QStringList& items) {
    static const QRegularExpression pattern(QStringLiteral(R"(https?://[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const auto& item : items) {
        const auto match = pattern.match(item);
        if (!match.hasMatch()) continue;
        const QUrl url(match.captured(0), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            return url;
    }
    return {};
}

void presentDialog(const QStringList& items, QWidget* parent, ShareService::Completion done) {
    auto* dialog = new ShareDialog(items, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Called once, when the dialog closes in any way.
    auto once = std::make_shared<ShareService::Completion>(std::move(done));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, once](int) {
        if (*once) {
            auto callback = std::move(*once);
            *once = nullptr;
            callback(dialog->outcome());
        }
    });
    dialog->open();
}

}  // namespace

ShareService& ShareService::shared() {
    static ShareService service;
    return service;
}

void ShareService::share(const QStringList& items, QWidget* parent, Completion completion) {
    if (!completion) completion = [](ShareOutcome) {};
    if (presenter_) {
        presenter_(items, parent, std::move(completion));
    } else {
        presentDialog(items, parent, std::move(completion));
    }
}

void ShareService::setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

void ShareDialog::setLinkOpener(std::function<bool(const QUrl&)> opener) {
    linkOpener() = std::move(opener);
}

ShareDialog::ShareDialog(const QStringList& items, QWidget* parent)
    : QDialog(parent), text_(items.join(QLatin1Char('\n'))), link_(findLink(items)) {
    setWindowTitle(tr("Share"));
    setModal(true);
    setMinimumWidth(300);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);

    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);  // shared texts come from the backend
    label_->setText(text_.isEmpty() ? tr("Nothing to share") : text_);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label_);

    auto* buttons = new QHBoxLayout;
    copy_ = new QPushButton(tr("Copy"), this);
    open_ = new QPushButton(tr("Open"), this);
    close_ = new QPushButton(tr("Close"), this);
    copy_->setEnabled(!text_.isEmpty());
    open_->setEnabled(link_.isValid());
    buttons->addWidget(copy_);
    buttons->addWidget(open_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    connect(copy_, &QPushButton::clicked, this, [this] {
        Pasteboard::general().setString(text_);
        outcome_ = ShareOutcome::copied;
        accept();
    });
    connect(open_, &QPushButton::clicked, this, [this] {
        if (!link_.isValid()) return;
        const auto& opener = linkOpener();
        const bool ok = opener ? opener(link_) : QDesktopServices::openUrl(link_);
        if (ok) outcome_ = ShareOutcome::opened;
        accept();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace tarsio::platform
