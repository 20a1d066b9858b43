/*
 * Implements the program's modal dialogs with Qt widgets and keeps two folders in the shared
 * QSettings. open_files reads and writes last_folder_key. save_file writes export_folder_key, and
 * export_folder reads it back. A cancelled open or save dialog returns before any setting is
 * written. check_round passes the same settings object to RoundRequestDialog.
 */
#include "user_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QFontDialog>
#include <QMessageBox>

#include "app_texts.h"
#include "round/round_request_dialog.h"

namespace quelbixw {
namespace {

// 1-based number of the filter in use, 0 when it is none of `name_filters`.
// With the patterns hidden, Qt 6.4 gives the filter as the dialog shows it:
// its name without the pattern in parentheses.
int name_filter_number(const QStringList& name_filters, const QString& in_use) {
    for (qsizetype i = 0; i < name_filters.size(); ++i) {
        const QString& filter = name_filters[i];
        // Matches either the whole filter or its name before the last " (". For example, "Results
        // (*.res)" gives "Results", so an in_use of "Results" returns 1.
        if (filter == in_use || filter.left(filter.lastIndexOf(QStringLiteral(" ("))) == in_use)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace

std::optional<OpenFilesChoice> QtDialogs::open_files(QWidget* parent, const QString& title,
                                                     const QStringList& name_filters, int start_filter) {
    QFileDialog dialog(parent, title);
    // The widget dialog on every desktop: its filters match extensions in
    // both cases and list by name only, as the game's own dialogs do.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails | QFileDialog::ReadOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QString last = m_settings.value(QString::fromLatin1(last_folder_key)).toString();
    // A stored folder that no longer exists is ignored, and the dialog starts in its own default
    // folder.
    if (!last.isEmpty() && QFileInfo(last).isDir()) dialog.setDirectory(last);
    dialog.setNameFilters(name_filters);
    // Converts the 1-based start_filter to an index: 3 selects name_filters[2], and 0 or less
    // selects the first.
    if (!name_filters.isEmpty()) dialog.selectNameFilter(name_filters.value(start_filter > 0 ? start_filter - 1 : 0));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    OpenFilesChoice choice;
    choice.paths = dialog.selectedFiles();
    if (!choice.paths.isEmpty())
        m_settings.setValue(QString::fromLatin1(last_folder_key), QFileInfo(choice.paths.front()).absolutePath());
    // A filter text that matches none of name_filters gives 0.
    choice.filter_index = name_filter_number(name_filters, dialog.selectedNameFilter());
    return choice;
}

QString QtDialogs::save_file(QWidget* parent, const QString& proposed_path, const QString& default_suffix,
                             const QString& name_filter) {
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    // DontConfirmOverwrite is not set, so the dialog asks before replacing an existing file.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(name_filter);
    // The suffix is added only when the typed name has no suffix of its own.
    dialog.setDefaultSuffix(default_suffix);
    dialog.selectFile(proposed_path);
    if (dialog.exec() != QDialog::Accepted) return {};
    // value(0) gives an empty string if the dialog returned no files, and then nothing is stored.
    const QString chosen = dialog.selectedFiles().value(0);
    if (!chosen.isEmpty())
        m_settings.setValue(QString::fromLatin1(export_folder_key), QFileInfo(chosen).absolutePath());
    return chosen;
}

QString QtDialogs::export_folder() const {
    const QString folder = m_settings.value(QString::fromLatin1(export_folder_key)).toString();
    // A remembered folder that has since been removed gives an empty result, the same as no folder
    // at all.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void QtDialogs::error_box(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QString::fromLatin1(app_title), text);
}

void QtDialogs::message_box(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString::fromLatin1(app_title), text);
}

std::optional<QFont> QtDialogs::choose_font(QWidget* parent, const QFont& current) {
    // Fixed-pitch fonts only: the report's columns line up in no other.
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, current, parent, QStringLiteral("Font"), QFontDialog::MonospacedFonts);
    // ok stays false when the dialog is cancelled.
    if (!ok) return std::nullopt;
    return font;
}

std::optional<RoundRequest> QtDialogs::check_round(QWidget* parent,
                                                   const std::function<QString(const QString&)>& refusal) {
    RoundRequestDialog dialog(m_settings, refusal, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The request is read only after Accepted. A refused rules file keeps the dialog open inside
    // exec.
    return dialog.request();
}

}  // namespace quelbixw
