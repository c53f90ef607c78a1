#pragma once

#include <QWidget>

class QPushButton;

namespace tarsio::demo {

// The demo shopping app's home screen: a phone-shaped window with the entry point of the show.
class HostWindow : public QWidget {
public:
    explicit HostWindow(QWidget* parent = nullptr);
    QPushButton* watchLiveButton() const { return watchLive_; }

private:
    QPushButton* watchLive_ = nullptr;
};

}  // namespace tarsio::demo
