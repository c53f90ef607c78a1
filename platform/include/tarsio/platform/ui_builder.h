#pragma once

#include <tarsio/platform/label.h>
#include <tarsio/platform/view.h>

#include <QLabel>

// The interface-file builder convention (see view.h): one struct per interface file, named after
// it, whose members are the outlets and whose setupUi(View*) builds the subviews. This small one
// stands for a confirmation card with a title and a message; it is the reference for the shape of
// every builder.

namespace tarsio::platform::Ui {

struct MessageCard {
    View* card = nullptr;
    TextLabel* titleLabel = nullptr;
    TextLabel* messageLabel = nullptr;

    // Builds a white, rounded card centred in `root`, with the two labels stacked in it.
    void setupUi(View* root);
};

}  // namespace tarsio::platform::Ui
