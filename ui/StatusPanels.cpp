/*
 * Builds four labels in one strip across the status bar and gives access to them by number. The
 * constructor makes the labels and stores them in panels_; text and setText look them up there,
 * and repaintNow draws the bar at once.
 */
#include "ui/StatusPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>

namespace gentrans {

namespace {

constexpr std::array<int, 4> StatusPanelWidths = {100, 350, 650, 100};
constexpr int StatusBarHeight = 25;

}  // namespace

// The last panel reaches to the right edge; a window narrower than the panels cuts them off
// instead of being held wide by them.
StatusPanels::StatusPanels(QStatusBar& bar) : bar_(bar) {
    bar.setFixedHeight(StatusBarHeight);
    bar.setSizeGripEnabled(false);
    auto* strip = new QWidget(&bar);
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        auto* panel = new QLabel(strip);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        const bool last = i + 1 == panels_.size();
        if (last)
            panel->setMinimumWidth(StatusPanelWidths[i]);
        else
            panel->setFixedWidth(StatusPanelWidths[i]);
        // Only the last panel stretches: in a strip 1400 pixels wide the first three take 100 +
        // 350 + 650 = 1100 and it gets the other 300.
        layout->addWidget(panel, last ? 1 : 0);
        panels_[i] = panel;
    }
    bar.addWidget(strip, 1);
}

QString StatusPanels::text(int panel) const { return panels_.at(static_cast<std::size_t>(panel))->text(); }

void StatusPanels::setText(int panel, const QString& text, const QString& toolTip) {
    // at throws std::out_of_range for a number past the last panel, and for a negative one too, as
    // the cast makes it huge.
    QLabel* label = panels_.at(static_cast<std::size_t>(panel));
    label->setText(text);
    label->setToolTip(toolTip.isEmpty() ? text.trimmed() : toolTip);
}

void StatusPanels::repaintNow() { bar_.repaint(); }

}  // namespace gentrans
