/*
 * Runs Qt's own file dialogs for parameter files, chart pictures, results and reference curves,
 * and returns the chosen path or nothing on cancel. Each getter passes its filters, its settings
 * key and its own name member to runDialog, which starts from that member and writes the accepted
 * name back to it. The accepted folder also goes to QSettings, so it outlives the program. Filter
 * texts double as data: the suffix in their brackets selects filters and completes names.
 */
#include "ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSettings>

namespace gentrans {

// The first entry is the filter the dialog opens with before any choice. Each entry must end in a
// single bracketed suffix, because filterSuffix reads the format from there.
const QStringList ChartPictureFilters = {
    QStringLiteral("Windows metafile (*.wmf)"),
    QStringLiteral("PNG image (*.png)"),
    QStringLiteral("SVG drawing (*.svg)"),
    QStringLiteral("PDF document (*.pdf)"),
};

namespace {

// What differs between the dialogs. Two dialogs with the same key share one remembered folder, as
// saving and opening parameter files do.
struct DialogSettings {
    QString key;  // names the dialog's remembered folder
    QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
    QStringList filters;
    QString defaultSuffix;
};

// "PNG image (*.png)" -> "png"; empty when the filter names no single suffix.
QString filterSuffix(const QString& filter) {
    // Anchored at the end, so among several patterns the last one counts: "CSV (*.csv *.txt)"
    // gives "txt", while "All files (*)" gives an empty string.
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.(\w+)\)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// Before any choice the dialog starts in the folder chosen last time the program ran (else the
// home folder), with startName (possibly empty); afterwards it offers the last name, in its
// folder.
std::optional<QString> runDialog(QWidget* parent, const DialogSettings& settings, QString& lastName,
                                 const QString& startName = QString(), QString* selectedFilter = nullptr) {
    NameOnlyIconProvider icons;  // outlives the dialog
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(settings.mode);
    dialog.setFileMode(settings.mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(settings.filters);
    dialog.setDefaultSuffix(settings.defaultSuffix);
    if (!lastName.isEmpty()) {
        dialog.selectFile(lastName);
        const QString lastSuffix = QFileInfo(lastName).suffix().toLower();
        for (const QString& filter : settings.filters) {
            // A last name without a suffix matches a filter without one, such as "All files (*)".
            if (filterSuffix(filter) == lastSuffix) dialog.selectNameFilter(filter);
        }
    } else {
        const QString folder = QSettings().value(QStringLiteral("folders/") + settings.key).toString();
        // The empty check comes first because QDir takes an empty path for the current directory,
        // which exists. A stored folder deleted since then falls back to home.
        dialog.setDirectory(!folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath());
        if (!startName.isEmpty()) dialog.selectFile(startName);
    }
    // The default suffix follows the filter, so a bare name gets the chosen format's suffix.
    const auto followFilter = [&dialog, &settings](const QString& filter) {
        const QString suffix = filterSuffix(filter);
        dialog.setDefaultSuffix(suffix.isEmpty() ? settings.defaultSuffix : suffix);
    };
    // Called once by hand, as filterSelected reports only later choices by the user.
    followFilter(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    // Cancelling leaves lastName and the stored folder as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    lastName = dialog.selectedFiles().constFirst();
    QSettings().setValue(QStringLiteral("folders/") + settings.key, QFileInfo(lastName).absolutePath());
    if (selectedFilter != nullptr) *selectedFilter = dialog.selectedNameFilter();
    return lastName;
}

}  // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    // A root is a directory too, so it has to be tested first.
    if (info.isRoot()) return icon(Drive);
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (info.isRoot()) return QStringLiteral("Drive");
    if (info.isDir()) return QStringLiteral("Folder");
    // Only the bare name is passed and MatchExtension looks at nothing else, so the file is not
    // opened.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

QString WithPictureSuffix(const QString& chosen, const QString& selectedFilter) {
    // Compared in lower case: "a.PNG" stays as it is even under the SVG filter, while "run.1" with
    // the PNG filter becomes "run.1.png", since "1" is no picture suffix.
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    for (const QString& filter : ChartPictureFilters) {
        if (filterSuffix(filter) == suffix) return chosen;
    }
    const QString wanted = filterSuffix(selectedFilter);
    return chosen + QLatin1Char('.') + (wanted.isEmpty() ? QStringLiteral("wmf") : wanted);
}

std::optional<QString> QtFileDialogs::getSaveFileName(QWidget* parent) {
    return runDialog(
        parent,
        {QStringLiteral("parameters"), QFileDialog::AcceptSave, {QStringLiteral("*.txt")}, QStringLiteral("txt")},
        saveName_, QStringLiteral("generator"));
}

std::optional<QString> QtFileDialogs::getOpenFileName(QWidget* parent) {
    return runDialog(
        parent,
        {QStringLiteral("parameters"), QFileDialog::AcceptOpen, {QStringLiteral("*.txt")}, QStringLiteral("txt")},
        openName_);
}

// One dialog for both charts: the name chosen for one is offered for the other.
std::optional<QString> QtFileDialogs::getSavePictureFileName(QWidget* parent) {
    return runDialog(
        parent,
        {QStringLiteral("metafiles"), QFileDialog::AcceptSave, {QStringLiteral("*.wmf")}, QStringLiteral("wmf")},
        pictureName_, QStringLiteral("chart.wmf"));
}

std::optional<QString> QtFileDialogs::getSaveChartPictureFileName(QWidget* parent) {
    QString filter;
    const std::optional<QString> chosen = runDialog(
        parent, {QStringLiteral("pictures"), QFileDialog::AcceptSave, ChartPictureFilters, QStringLiteral("wmf")},
        chartPictureName_, QStringLiteral("chart.wmf"), &filter);
    if (!chosen) return std::nullopt;
    // Keeping the completed name lets the next dialog preselect the filter of its suffix.
    chartPictureName_ = WithPictureSuffix(*chosen, filter);
    return chartPictureName_;
}

std::optional<QString> QtFileDialogs::getSaveCsvFileName(QWidget* parent) {
    return runDialog(parent,
                     {QStringLiteral("results"),
                      QFileDialog::AcceptSave,
                      {QStringLiteral("CSV file (*.csv)")},
                      QStringLiteral("csv")},
                     csvName_, QStringLiteral("results.csv"));
}

std::optional<QString> QtFileDialogs::getOpenReferenceCurvesFileName(QWidget* parent) {
    return runDialog(parent,
                     {QStringLiteral("reference curves"),
                      QFileDialog::AcceptOpen,
                      {QStringLiteral("CSV (*.csv *.txt)"), QStringLiteral("All files (*)")},
                      QStringLiteral("csv")},
                     referenceCurvesName_);
}

}  // namespace gentrans
