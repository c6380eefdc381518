#pragma once

#include <QString>

class QWidget;

namespace gentrans {

// The question asked when the window closes with edits that no file holds; tests answer it.
class UnsavedEditsPrompt {
public:
    enum class Answer { Save, Discard, Cancel };
    virtual ~UnsavedEditsPrompt() = default;
    // sourceName: the file or data set the edits were made to.
    virtual Answer ask(QWidget* parent, const QString& sourceName) = 0;
};

// A modal message box with Save, Discard and Cancel.
class MessageBoxUnsavedEditsPrompt : public UnsavedEditsPrompt {
public:
    Answer ask(QWidget* parent, const QString& sourceName) override;
};

}  // namespace gentrans
