#pragma once

// View bases of the core library and the view helpers that go with them.

#include <tarsio/platform/image.h>
#include <tarsio/platform/view.h>

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tarsio::core {

// A view with a load hook. viewDidLoad() runs exactly once per view, after construction has
// finished (so a subclass's members and outlets are ready), and before the first of: being added
// to a superview, being polished or shown, the next pass of the main scheduler, or an explicit
// loadIfNeeded(). Overrides run the inherited hook first.
class BaseView : public platform::View {
    Q_OBJECT

public:
    explicit BaseView(QWidget* parent = nullptr);
    explicit BaseView(const QRectF& frame, QWidget* parent = nullptr);
    ~BaseView() override;

    bool isLoaded() const { return loaded_; }
    // Runs the load now unless it ran already.
    void loadIfNeeded();

protected:
    virtual void viewDidLoad();
    // Runs right before viewDidLoad(), as part of the load (BaseXibView builds its content here).
    virtual void prepareLoad();

    bool event(QEvent* event) override;

private:
    void scheduleLoad();
    bool loaded_ = false;
};

// A view that fills itself from an interface file before its load hook runs. The file is a C++
// builder (see platform/view.h) registered under the file's name; xibName() names it (the class
// name by default, without namespace). A class without a file of its own is left as it is.
//
//     BaseXibView::registerXib("IndicatorView", [](BaseXibView* owner, platform::View* content) {
//         static_cast<IndicatorView*>(owner)->ui.setupUi(content);
//     });
//
// A subclass may also override buildXib() and call its builder there.
class BaseXibView : public BaseView {
    Q_OBJECT

public:
    using XibBuilder = std::function<void(BaseXibView* owner, platform::View* content)>;

    explicit BaseXibView(QWidget* parent = nullptr);
    explicit BaseXibView(const QRectF& frame, QWidget* parent = nullptr);
    ~BaseXibView() override;

    virtual QString xibName() const;
    // The view holding the file's content, filling this view; null when there is no file.
    platform::View* xibContentView() const { return xibContentView_; }
    // Builds the content once (the load does it by itself).
    void loadXib();

    static void registerXib(const QString& name, XibBuilder builder);
    static void unregisterXib(const QString& name);
    static bool hasXib(const QString& name);

protected:
    void prepareLoad() override;
    // Builds the file's content into `content`; returns false when there is no file. The
    // default runs the builder registered under xibName().
    virtual bool buildXib(platform::View* content);

private:
    QPointer<platform::View> xibContentView_;
    bool xibLoaded_ = false;
};

// Adds `view` as the top subview of `host` and keeps its four edges `margin` points inside the
// host's bounds (the model bounds of a platform::View) whenever the host is resized: at once for a
// visible host, and for a hidden one when it is shown or rendered (Qt holds a hidden widget's
// resize until then). Fitting the same view again replaces the earlier fit; the fit ends when the
// view leaves the host.
void addSubviewAndFit(QWidget* host, QWidget* view, double margin = 0);

// Shows a platform::Image scaled to fit, centred, keeping its aspect ratio. A template image is
// painted in the view's tint colour and follows it.
class ImageView : public platform::View {
    Q_OBJECT

public:
    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const platform::Image& image, QWidget* parent = nullptr);

    const platform::Image& image() const { return image_; }
    void setImage(const platform::Image& image);
    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void draw(QPainter& painter) override;
    void tintColorDidChange() override;

private:
    platform::Image image_;
};

// Shows `image` as a template in `imageView`, else the image at `url` (http or https, through the
// shared image loader; a later call replaces a load still under way), else nothing.
void setTemplateImage(ImageView* imageView, const std::optional<platform::Image>& image,
                      const std::optional<QUrl>& url);

}  // namespace tarsio::core
