#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace gentrans {

// The parameter file's save and open dialogs, behind an interface so that tests can answer them.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file's full path, or nothing when the user cancels.
    virtual std::optional<QString> getSaveFileName(QWidget* parent) = 0;
    virtual std::optional<QString> getOpenFileName(QWidget* parent) = 0;
};

// SaveDialog1 and OpenDialog1: "*.txt" files; each offers the name chosen last.
class QtFileDialogs : public FileDialogs {
public:
    std::optional<QString> getSaveFileName(QWidget* parent) override;
    std::optional<QString> getOpenFileName(QWidget* parent) override;

private:
    QString saveName_ = QStringLiteral("generator");
    QString openName_;
};

}  // namespace gentrans
