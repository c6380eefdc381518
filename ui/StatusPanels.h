#pragma once

#include <array>

#include <QString>

class QLabel;
class QStatusBar;

namespace gentrans {

// The four panels of StatusBar1 (widths 100, 350, 650 and 100 pixels): 0 warns of the last run
// (its tooltip tells why), 1 tells what the last Calculate command is doing or did, 2 where the
// parameters came from, 3 when the run started.
class StatusPanels {
public:
    explicit StatusPanels(QStatusBar& bar);

    QString text(int panel) const;
    // The panel's tooltip repeats the text, whole where the panel cuts it; toolTip, when given,
    // says more instead.
    void setText(int panel, const QString& text, const QString& toolTip = {});
    // Shows the texts at once, before a long computation blocks the window.
    void repaintNow();

private:
    QStatusBar& bar_;
    std::array<QLabel*, 4> panels_{};
};

}  // namespace gentrans
