#pragma once

#include <optional>

#include <QFileIconProvider>
#include <QString>

class QWidget;

namespace gentrans {

// The window's file dialogs, behind an interface so that tests can answer them.
// Each returns the chosen file's full path, or nothing when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // SaveDialog1 and OpenDialog1: parameter files.
    virtual std::optional<QString> getSaveFileName(QWidget* parent) = 0;
    virtual std::optional<QString> getOpenFileName(QWidget* parent) = 0;
    // SavePictureDialog1: the metafile of either chart.
    virtual std::optional<QString> getSavePictureFileName(QWidget* parent) = 0;
    // A chart picture in any format SaveChartPicture knows; the name ends in the suffix of the
    // format chosen.
    virtual std::optional<QString> getSaveChartPictureFileName(QWidget* parent) = 0;
    // The results as CSV.
    virtual std::optional<QString> getSaveCsvFileName(QWidget* parent) = 0;
    // Reference curves (CSV) to compare a run with.
    virtual std::optional<QString> getOpenReferenceCurvesFileName(QWidget* parent) = 0;
};

// The name filters of the chart picture dialog, one per format.
extern const QStringList ChartPictureFilters;

// The chosen name with the suffix of the chosen filter appended, unless it already ends in the
// suffix of a format that SaveChartPicture knows.
QString WithPictureSuffix(const QString& chosen, const QString& selectedFilter);

// Icons and type names for the file dialogs from an entry's name and kind alone. The usual
// provider reads the start of every file whose name does not tell its type, and reading a file
// such as /proc/kmsg waits forever: browsing must never read a file.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Qt file dialogs; each offers the name chosen last, or before any choice a starting name in
// the folder the same dialog chose from when the program last ran (QSettings), else in the
// user's home folder. They are Qt's own dialogs with a NameOnlyIconProvider, never the
// platform's, whose browsing this program cannot keep from reading files.
class QtFileDialogs : public FileDialogs {
public:
    std::optional<QString> getSaveFileName(QWidget* parent) override;
    std::optional<QString> getOpenFileName(QWidget* parent) override;
    std::optional<QString> getSavePictureFileName(QWidget* parent) override;
    std::optional<QString> getSaveChartPictureFileName(QWidget* parent) override;
    std::optional<QString> getSaveCsvFileName(QWidget* parent) override;
    std::optional<QString> getOpenReferenceCurvesFileName(QWidget* parent) override;

private:
    QString saveName_;
    QString openName_;
    QString pictureName_;
    QString chartPictureName_;
    QString csvName_;
    QString referenceCurvesName_;
};

}  // namespace gentrans
