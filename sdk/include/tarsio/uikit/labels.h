#pragma once

#include <tarsio/foundation/localizable.h>
#include <tarsio/platform/label.h>

#include <QColor>
#include <QLabel>

#include <optional>

namespace tarsio {

// A label with an inner margin on each side: the text is drawn inside the margins and the
// natural size grows by them. Shows plain text, laid out as every library text is
// (platform::TextLabel).
class PaddingLabel : public platform::TextLabel {
    Q_OBJECT

public:
    explicit PaddingLabel(QWidget* parent = nullptr);

    // Points. Setting one does not by itself ask for a new layout or drawing pass.
    double topInset = 0;
    double bottomInset = 0;
    double leftInset = 0;
    double rightInset = 0;

    // The label's natural size with the insets added.
    QSizeF intrinsicContentSize() const;

protected:
    QMarginsF textMargins() const override;
};

// A label whose text comes from a string-table key: looked up when an interface-file builder has
// set its attributes (awakeFromNib) and again on every language change of the library. A label
// made in code and never awoken neither looks up nor observes.
class LocalizableLabel : public platform::TextLabel, public UIViewLocalizable {
    Q_OBJECT

public:
    explicit LocalizableLabel(QWidget* parent = nullptr);
    ~LocalizableLabel() override;

    std::optional<QString> key() const override { return key_; }
    // Takes effect at the next language change.
    void setKey(std::optional<QString> key) override { key_ = std::move(key); }
    std::optional<QString> placeholderKey() const override { return placeholderKey_; }
    void setPlaceholderKey(std::optional<QString> key) override { placeholderKey_ = std::move(key); }
    void localized() override;

    // Run by an interface-file builder once it has set the attributes.
    void awakeFromNib();
    // Sets the text colour only.
    void setText(const QColor& withColor);
    using QLabel::setText;

protected:
    QObject* localizableObject() override { return this; }

private:
    std::optional<QString> key_;
    std::optional<QString> placeholderKey_;
};

}  // namespace tarsio
