#include "ui/TestBenchPage.h"

#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/FitPanel.h"
#include "ui/FrequencyResponsePanel.h"
#include "ui/OpenCircuitPanel.h"
#include "ui/ShortCircuitPanel.h"

namespace gentrans {

TestBenchPage::TestBenchPage(const TestBenchContext& context, QWidget* parent)
    : QWidget(parent),
      tabs_(new QTabWidget(this)),
      shortCircuit_(new ShortCircuitPanel(context, tabs_)),
      frequencyResponse_(new FrequencyResponsePanel(context, tabs_)),
      openCircuit_(new OpenCircuitPanel(context, tabs_)),
      fit_(new FitPanel(context, tabs_)) {
    setObjectName(QStringLiteral("TestBenchPage"));
    tabs_->setObjectName(QStringLiteral("TestBenchTabs"));
    tabs_->addTab(shortCircuit_, QStringLiteral("Sudden short circuit"));
    tabs_->addTab(frequencyResponse_, QStringLiteral("Frequency response (SSFR)"));
    tabs_->addTab(openCircuit_, QStringLiteral("Open-circuit characteristic"));
    tabs_->addTab(fit_, QStringLiteral("Fit to a recording"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
}

TestBenchPage* AddTestBenchPage(QTabWidget& pages, const TestBenchContext& context) {
    auto* page = new TestBenchPage(context, &pages);
    pages.addTab(page, QStringLiteral("Test bench"));
    // Laid out at once, as the other pages are, the inner tabs with it: a hidden tab widget
    // places its pages only when shown.
    page->setGeometry(pages.widget(0)->geometry());
    page->layout()->activate();
    QTabWidget* tabs = page->tabs();
    const QRect inner = QRect(QPoint(0, 0), tabs->size()).adjusted(2, tabs->tabBar()->sizeHint().height() + 2, -2, -2);
    // The stack of the inner pages too, or its layout puts the current page back in its default size.
    tabs->widget(0)->parentWidget()->setGeometry(inner);
    for (int k = 0; k < tabs->count(); ++k) {
        tabs->widget(k)->setGeometry(QRect(QPoint(0, 0), inner.size()));
        // The current page was laid out already, in the stack's first size.
        tabs->widget(k)->layout()->invalidate();
        tabs->widget(k)->layout()->activate();
    }
    return page;
}

}  // namespace gentrans
