#pragma once

#include <QString>

class QWidget;

namespace gentrans {

// The question asked before edits that no file holds would be lost: when the window closes or
// when a data set or a parameter file is about to replace them; tests answer it.
class UnsavedEditsPrompt {
public:
    enum class Answer { Save, Discard, Cancel };
    enum class Occasion { Closing, LoadingDataSet, ReadingFile };
    virtual ~UnsavedEditsPrompt() = default;
    // sourceName: the file or data set the edits were made to.
    virtual Answer ask(QWidget* parent, const QString& sourceName, Occasion occasion) = 0;
};

// The question's text for the occasion.
QString UnsavedEditsQuestion(const QString& sourceName, UnsavedEditsPrompt::Occasion occasion);

// A modal message box with Save, Discard and Cancel.
class MessageBoxUnsavedEditsPrompt : public UnsavedEditsPrompt {
public:
    Answer ask(QWidget* parent, const QString& sourceName, Occasion occasion) override;
};

}  // namespace gentrans
