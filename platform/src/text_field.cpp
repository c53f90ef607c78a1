#include <tarsio/platform/fonts.h>
#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/platform/view_controller.h>

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>

namespace tarsio::platform {

namespace {

constexpr double kDefaultFontSize = 17;
const QColor kDefaultPlaceholderColor(0xC4, 0xC4, 0xC6);
// The editor's own style sheet, which comes before any other: the field's box is its View's, and
// its font the field's. A style sheet around the editor (a host's rules for QLineEdit or QWidget)
// would draw a panel, a border and padding of its own, and set the text in its own font (on a
// widget inside one that has a style sheet, Qt puts a sheet's font back over every setFont).
QString editorStyleSheet(const QFont& font) {
    // In pixels, as it is drawn: a sheet's points go by another dpi than QFont's.
    const QString size = QString::number(QFontInfo(font).pixelSize()) + QStringLiteral("px");
    QString family = font.family();
    family.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral(
               "QLineEdit { background: transparent; border: none; padding: 0px; "
               "margin: 0px; font-family: \"%1\"; font-size: %2; font-weight: %3; "
               "font-style: %4; }")
        .arg(family, size, QString::number(font.weight()),
             font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"));
}

Qt::EnterKeyType enterKeyType(ReturnKeyType type) {
    switch (type) {
        case ReturnKeyType::standard:
            return Qt::EnterKeyDefault;
        case ReturnKeyType::done:
            return Qt::EnterKeyDone;
        case ReturnKeyType::go:
            return Qt::EnterKeyGo;
        case ReturnKeyType::next:
            return Qt::EnterKeyNext;
        case ReturnKeyType::search:
            return Qt::EnterKeySearch;
        case ReturnKeyType::send:
            return Qt::EnterKeySend;
    }
    return Qt::EnterKeyDefault;
}

// Focus that comes and goes with the window's activation or a popup is not editing beginning or
// ending: the phone's keyboard stays where it is.
bool movesEditing(const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason;
}

}  // namespace

// The Qt editor inside the field: answers the return key type and reports focus.
class TextField::Editor : public QLineEdit {
public:
    explicit Editor(TextField* field) : QLineEdit(field), field_(field) {
        setFrame(false);
        setAutoFillBackground(false);
        // Where a phone's keyboard stands in, by a touch or from code only, as on the phone:
        // activating the window does not start editing the first field of its tab chain. On a
        // desktop display, typed on with a keyboard of its own, Tab moves between fields too.
        setFocusPolicy(KeyboardMonitor::standInKeyboardEnabled() ? Qt::ClickFocus
                                                                  : Qt::StrongFocus);
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnterKeyType) {
            return QVariant(static_cast<int>(enterKeyType(field_->returnKeyType_)));
        }
        return QLineEdit::inputMethodQuery(query);
    }

protected:
    // Styled (polished, or restyled as a style sheet is set around it), it takes the field's
    // colours back: a style sheet's colour rules would set its palette.
    bool event(QEvent* event) override {
        const bool handled = QLineEdit::event(event);
        if (event->type() == QEvent::Polish) field_->applyLook();
        return handled;
    }
    void changeEvent(QEvent* event) override {
        QLineEdit::changeEvent(event);
        if (event->type() == QEvent::StyleChange) field_->applyLook();
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        if (movesEditing(event)) field_->editingBegan();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (movesEditing(event)) field_->editingEnded();
    }

private:
    TextField* field_;
};

TextField::TextField(QWidget* parent)
    : View(parent),
      editor_(new Editor(this)),
      font_(Fonts::systemFont(kDefaultFontSize)),
      placeholderColor_(kDefaultPlaceholderColor) {
    editor_->setStyleSheet(editorStyleSheet(font_));
    applyLook();
    connect(editor_, &QLineEdit::textEdited, this, [this] {
        if (onEditingChanged) {
            auto callback = onEditingChanged;
            callback();
        }
    });
    connect(editor_, &QLineEdit::returnPressed, this, [this] {
        if (onReturn) {
            auto callback = onReturn;
            callback();
        }
    });
}

TextField::~TextField() {
    // Qt takes the focus away from a dying editor without telling it: the keyboard goes here.
    editingEnded();
}

QString TextField::text() const {
    return editor_->text();
}

void TextField::setText(const QString& text) {
    editor_->setText(text);
}

QString TextField::placeholder() const {
    return editor_->placeholderText();
}

void TextField::setPlaceholder(const QString& placeholder) {
    editor_->setPlaceholderText(placeholder);
}

void TextField::setPlaceholderColor(const QColor& color) {
    placeholderColor_ = color;
    applyLook();
}

QFont TextField::font() const {
    return font_;
}

void TextField::setFont(const QFont& font) {
    font_ = font;
    editor_->setStyleSheet(editorStyleSheet(font_));
    applyLook();
}

void TextField::setTextColor(const QColor& color) {
    textColor_ = color;
    applyLook();
}

void TextField::applyLook() {
    editor_->setFont(font_);
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, textColor_);
    palette.setColor(QPalette::PlaceholderText, placeholderColor_);
    editor_->setPalette(palette);
}

void TextField::setReturnKeyType(ReturnKeyType type) {
    returnKeyType_ = type;
}

void TextField::reloadInputViews() {
    if (!isFirstResponder()) return;
    if (auto* im = QGuiApplication::inputMethod()) im->update(Qt::ImEnterKeyType);
}

void TextField::setRightView(QWidget* view) {
    if (rightView_ == view) return;
    if (rightView_) rightView_->deleteLater();
    rightView_ = view;
    if (view != nullptr) addSubview(view);
    setNeedsLayout();
}

void TextField::layoutSubviews() {
    View::layoutSubviews();
    const QRectF box = bounds();
    double editorWidth = box.width();
    if (rightView_) {
        QSizeF size = rightView_->size();
        if (auto* view = qobject_cast<View*>(rightView_.data())) size = view->frame().size();
        if (size.isEmpty()) size = rightView_->sizeHint();
        const QRectF frame(box.width() - size.width(), (box.height() - size.height()) / 2,
                           size.width(), size.height());
        if (auto* view = qobject_cast<View*>(rightView_.data())) {
            view->setFrame(frame);
        } else {
            rightView_->setGeometry(frame.toRect());
        }
        editorWidth = std::max(0.0, frame.left());
    }
    editor_->setGeometry(QRectF(0, 0, editorWidth, box.height()).toRect());
}

bool TextField::becomeFirstResponder() {
    QWidget* top = window();
    if (!top->isVisible()) return false;
    if (!top->isActiveWindow()) QApplication::setActiveWindow(top);
    editor_->setFocus(Qt::OtherFocusReason);
    return editor_->hasFocus();
}

void TextField::resignFirstResponder() {
    if (editor_->hasFocus()) editor_->clearFocus();
}

bool TextField::isFirstResponder() const {
    return editor_->hasFocus();
}

void TextField::editingBegan() {
    if (editing_) return;
    editing_ = true;
    QSizeF windowSize = window()->size();
    if (Window* phone = containingWindow()) windowSize = phone->bounds().size();
    KeyboardMonitor::shared().standInBegan(editor_,
                                           KeyboardMonitor::phoneKeyboardFrame(windowSize));
}

void TextField::editingEnded() {
    if (!editing_) return;
    editing_ = false;
    KeyboardMonitor::shared().standInEnded(editor_);
}

}  // namespace tarsio::platform
