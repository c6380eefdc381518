/*
 * Runs the real main window under test, with its file dialogs, message box and unsaved-edits
 * question replaced by scripted objects that return at once. A test sets the answers in advance,
 * drives the window through its named controls, then reads the call counts, the recorded messages
 * or the table it shares with the window. The window owns the scripted objects; the fixture keeps
 * plain pointers to two of them, valid only while the window holds them.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QTableView>
#include <QTest>

#include "charts/InductanceChart.h"
#include "charts/ResultChart.h"
#include "model/ParameterTable.h"
#include "model/SimulationState.h"
#include "ui/FileDialogs.h"
#include "ui/MessageDisplay.h"
#include "ui/TForm1.h"
#include "ui/UnsavedEditsPrompt.h"

namespace gentrans::test {

// Answers the file dialogs with prepared names; nothing means the user cancels.
class ScriptedFileDialogs : public FileDialogs {
public:
    // An answer stays in force for later calls until the test changes it.
    std::optional<QString> saveAnswer;
    std::optional<QString> openAnswer;
    std::optional<QString> pictureAnswer;
    std::optional<QString> chartPictureAnswer;
    std::optional<QString> csvAnswer;
    std::optional<QString> referenceCurvesAnswer;
    int saveCalls = 0;
    int openCalls = 0;
    int pictureCalls = 0;
    int chartPictureCalls = 0;
    int csvCalls = 0;

    std::optional<QString> getSaveFileName(QWidget*) override {
        ++saveCalls;
        return saveAnswer;
    }
    std::optional<QString> getOpenFileName(QWidget*) override {
        ++openCalls;
        return openAnswer;
    }
    std::optional<QString> getSavePictureFileName(QWidget*) override {
        ++pictureCalls;
        return pictureAnswer;
    }
    std::optional<QString> getSaveChartPictureFileName(QWidget*) override {
        ++chartPictureCalls;
        return chartPictureAnswer;
    }
    std::optional<QString> getSaveCsvFileName(QWidget*) override {
        ++csvCalls;
        return csvAnswer;
    }
    std::optional<QString> getOpenReferenceCurvesFileName(QWidget*) override { return referenceCurvesAnswer; }
};

// Keeps the messages that the window would show in a message box.
class RecordingMessageDisplay : public MessageDisplay {
public:
    // Keeps a reference, so the vector must outlive this object; the test can still read it after
    // the window has taken ownership.
    explicit RecordingMessageDisplay(std::vector<QString>& messages) : messages_(messages) {}
    void showError(QWidget*, const QString& message) override { messages_.push_back(message); }

private:
    std::vector<QString>& messages_;
};

// Answers the question asked before unsaved edits would be lost.
class ScriptedUnsavedEditsPrompt : public UnsavedEditsPrompt {
public:
    Answer answer = Answer::Cancel;
    // Grows in step with occasions: the same index in both describes one question.
    std::vector<QString> askedAbout;
    std::vector<Occasion> occasions;

    Answer ask(QWidget*, const QString& sourceName, Occasion occasion) override {
        askedAbout.push_back(sourceName);
        occasions.push_back(occasion);
        return answer;
    }
};

// The real main window, shown and activated as at program start.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TForm1>(state, table);
        auto scripted = std::make_unique<ScriptedFileDialogs>();
        dialogs = scripted.get();
        window->setFileDialogs(std::move(scripted));
        window->setMessageDisplay(std::make_unique<RecordingMessageDisplay>(messages));
        auto prompt = std::make_unique<ScriptedUnsavedEditsPrompt>();
        closePrompt = prompt.get();
        window->setUnsavedEditsPrompt(std::move(prompt));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename Widget>
    Widget* control(const char* name) const {
        // EXPECT reports a missing name and goes on to return null; ASSERT would not compile in a
        // function that returns a value.
        auto* widget = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // box(9) finds "CB9". The temporary byte array lives until the call to control ends, so its
    // pointer stays valid there.
    QCheckBox* box(int n) const { return control<QCheckBox>(QStringLiteral("CB%1").arg(n).toLatin1().constData()); }
    ResultChart& chart() const { return *control<ResultChart>("Chart1"); }
    InductanceChart& inductanceChart() const { return *control<InductanceChart>("Chart2"); }
    std::size_t points(int series) const { return chart().seriesPoints(series).size(); }
    QAbstractItemModel& grid() const { return *control<QTableView>("Data")->model(); }
    QString gridText(int column, int row) const { return grid().index(row, column).data().toString(); }
    // Column comes first here but row first in the model: editCell(3, 1, "16000") sets row 1,
    // column 3.
    void editCell(int column, int row, const QString& text) { grid().setData(grid().index(row, column), text); }
    void click(const char* name) { QTest::mouseClick(control<QWidget>(name), Qt::LeftButton); }
    void calculate() {
        click("Calc");
        waitForCalculation();
    }
    void waitForCalculation() {
        // Handles events while it polls, for up to 120000 ms, which is two minutes. On a timeout
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->calculationRunning(); }, 120000));
    }

    // Members are destroyed in reverse order, so the window goes before the state, table and
    // messages it was given.
    SimulationState state;
    ParameterTable table;
    std::vector<QString> messages;
    std::unique_ptr<TForm1> window;
    ScriptedFileDialogs* dialogs = nullptr;
    ScriptedUnsavedEditsPrompt* closePrompt = nullptr;
};

}  // namespace gentrans::test
