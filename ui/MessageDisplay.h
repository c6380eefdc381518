#pragma once

#include <QString>

class QWidget;

namespace gentrans {

// Where the window shows the message of a failed command; tests record instead of blocking.
class MessageDisplay {
public:
    virtual ~MessageDisplay() = default;
    virtual void showError(QWidget* parent, const QString& message) = 0;
};

// A modal message box titled with the application's name.
class MessageBoxDisplay : public MessageDisplay {
public:
    void showError(QWidget* parent, const QString& message) override;
};

}  // namespace gentrans
