#include "user_dialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

#include "command_ids.h"

namespace quelbixw {

std::optional<OpenFilesChoice> QtDialogs::open_files(QWidget* parent, const QString& title,
                                                     const QStringList& name_filters, int start_filter) {
    QFileDialog dialog(parent, title);
    // The widget dialog on every desktop: its filters match extensions in
    // both cases and list by name only, as the game's own dialogs do.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                      QFileDialog::ReadOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(name_filters);
    if (!name_filters.isEmpty())
        dialog.selectNameFilter(name_filters.value(start_filter > 0 ? start_filter - 1 : 0));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    OpenFilesChoice choice;
    choice.paths = dialog.selectedFiles();
    choice.filter_index = static_cast<int>(name_filters.indexOf(dialog.selectedNameFilter())) + 1;
    return choice;
}

QString QtDialogs::save_file(QWidget* parent, const QString& proposed_path, const QString& default_suffix,
                             const QString& name_filter) {
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(name_filter);
    dialog.setDefaultSuffix(default_suffix);
    dialog.selectFile(proposed_path);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

void QtDialogs::error_box(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QString::fromLatin1(app_title), text);
}

void QtDialogs::message_box(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString::fromLatin1(app_title), text);
}

std::optional<QFont> QtDialogs::choose_font(QWidget* parent) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, QFont(), parent, QStringLiteral("Font"));
    if (!ok) return std::nullopt;
    return font;
}

}  // namespace quelbixw
