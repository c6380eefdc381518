/*
 * Shows a right-click menu over a chart by filtering the chart's events from outside. The
 * constructor builds the actions and installs the filter; after that a context-menu request on the
 * chart first emits aboutToShow and then opens the menu.
 */
#include "ui/ChartContextMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWidget>

namespace gentrans {

ChartContextMenu::ChartContextMenu(QWidget* chart, bool withResults)
    : QObject(chart), chart_(chart), menu_(new QMenu(chart)) {
    menu_->setObjectName(chart->objectName() + QStringLiteral("Menu"));
    savePicture_ = menu_->addAction(QStringLiteral("Save picture…"));
    copyPicture_ = menu_->addAction(QStringLiteral("Copy picture"));
    if (withResults) {
        menu_->addSeparator();
        saveResults_ = menu_->addAction(QStringLiteral("Save results as CSV…"));
        copyResults_ = menu_->addAction(QStringLiteral("Copy results"));
    }
    chart->installEventFilter(this);
}

void ChartContextMenu::setResultsAvailable(bool available) {
    // Both results actions are made together, so one null test covers both.
    if (saveResults_ != nullptr) {
        saveResults_->setEnabled(available);
        copyResults_->setEnabled(available);
    }
}

bool ChartContextMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chart_ && event->type() == QEvent::ContextMenu) {
        emit aboutToShow();
        // popup, not exec: the handler returns at once and the chosen action runs from the loop.
        menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        // True ends the event here, so the chart itself does not receive it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace gentrans
