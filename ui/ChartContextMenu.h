#pragma once

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace gentrans {

// The right-click menu of a chart, installed from outside as an event filter so the chart
// classes stay as they are. It only offers the actions; the window connects them to its
// handlers. The results actions exist only when asked for.
class ChartContextMenu : public QObject {
    Q_OBJECT
public:
    ChartContextMenu(QWidget* chart, bool withResults);

    QMenu* menu() const { return menu_; }
    QAction* savePicture() const { return savePicture_; }
    QAction* copyPicture() const { return copyPicture_; }
    QAction* saveResults() const { return saveResults_; }  // null without results
    QAction* copyResults() const { return copyResults_; }  // null without results

    void setResultsAvailable(bool available);

signals:
    // Just before the menu shows, so the window can enable what applies.
    void aboutToShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* chart_;
    QMenu* menu_;
    QAction* savePicture_;
    QAction* copyPicture_;
    QAction* saveResults_ = nullptr;
    QAction* copyResults_ = nullptr;
};

}  // namespace gentrans
