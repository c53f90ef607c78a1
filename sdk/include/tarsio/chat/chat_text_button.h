#pragma once

#include <tarsio/chat/chat_data_source.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/uikit/round_button.h>

#include <memory>

namespace tarsio {

// The live show screen's chat button with a preview of the conversation: a translucent pill with
// the chat bubble at its right end and, to the left of it, the latest lines of the chat in a small
// table of compact ChatCell rows (one line each, 19 points high: a button 56 points high shows
// the last two lines whole). The table only shows: it takes no touches, so a tap anywhere on the
// button, over the lines too, is the button's own tap (onTapped), which opens the chat. A line
// pushed half out of sight is not drawn, and the lines drawn are centred in the pill: a single
// line after a longer one that does not fit sits in the middle, not at the bottom.
//
// The button observes the same list as the chat screen: the live show screen hands it over with
// setDataSource right after its view has loaded. Every change of the list reloads the table and,
// 0.15 s later, brings the newest line into view. The observer ends with the button, or moves to
// the new list when the list is replaced.
class ChatTextButton : public RoundButton, public platform::TableViewDataSource {
    Q_OBJECT

public:
    static constexpr double kScrollDelay = 0.15;
    static constexpr double kEstimatedRowHeight = 22;

    explicit ChatTextButton(QWidget* parent = nullptr);
    ~ChatTextButton() override;

    [[nodiscard]] platform::TableView* tableView() const { return tableView_; }

    [[nodiscard]] const std::shared_ptr<ChatDataSource>& dataSource() const { return dataSource_; }
    void setDataSource(std::shared_ptr<ChatDataSource> dataSource);

    virtual void setupTableView();
    // 0.15 s from now, scrolls to the last line at the bottom, when the list has one.
    virtual void scrollToTheLastMessage(bool animated);

    // TableViewDataSource.
    int numberOfRows(platform::TableView& table) override;
    platform::TableViewCell* cellForRow(platform::TableView& table, int row) override;

protected:
    void viewDidLoad() override;
    // The bubble sits at the right end, centred vertically, 18 points in.
    void setupImageLayouts() override;
    void layoutSubviews() override;

private:
    // Moves the table so the rows it draws are centred in the pill.
    void centreShownRows();

    platform::TableView* tableView_;
    std::shared_ptr<ChatDataSource> dataSource_;
    platform::TimerHandle pendingScroll_;  // the one scroll to the last line that waits
};

}  // namespace tarsio
