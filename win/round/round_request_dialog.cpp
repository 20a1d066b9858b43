/*
 * Builds the Check Round dialog. It has a rules-file line with a browse button, a list of game
 * files and folders with buttons to add and remove them, and a hidden note for a refused rules
 * file. OK is enabled only while the rules line is non-empty and the list has at least one entry,
 * so updateOk runs after every edit that can change either. On OK the refusal callback judges the
 * rules path. A non-empty reason is shown and the dialog stays open; otherwise the path is saved
 * to the settings and the dialog closes. Chosen folders are saved as the start folder for later
 * browsing.
 */
#include "round/round_request_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QMessageBox>
#include <QSettings>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app_texts.h"
#include "open_filters.h"

namespace quelbixw {

// These widgets are created without a parent. The dialog becomes their parent once the layout
// holding them is set on it, and from then on they are deleted with the dialog.
RoundRequestDialog::RoundRequestDialog(QSettings& settings, std::function<QString(const QString&)> refusal,
                                       QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_refusalOf(std::move(refusal)),
      m_rules(new QLineEdit),
      m_paths(new QListWidget),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
    setWindowTitle(QStringLiteral("Check Round"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    auto* rules_row = new QHBoxLayout;
    rules_row->addWidget(m_rules, 1);
    rules_row->addWidget(browse);

    auto* add_files = new QPushButton(QStringLiteral("Add &Files..."));
    auto* add_folder = new QPushButton(QStringLiteral("Add F&older..."));
    auto* remove = new QPushButton(QStringLiteral("&Remove"));
    auto* path_buttons = new QVBoxLayout;
    path_buttons->addWidget(add_files);
    path_buttons->addWidget(add_folder);
    path_buttons->addWidget(remove);
    path_buttons->addStretch(1);
    auto* paths_row = new QHBoxLayout;
    paths_row->addWidget(m_paths, 1);
    paths_row->addLayout(path_buttons);

    auto* form = new QFormLayout;
    // Labels with their buddies: Alt+R goes to the rules file.
    auto* rules_label = new QLabel(QStringLiteral("&Rules file:"));
    rules_label->setBuddy(m_rules);
    auto* paths_label = new QLabel(QStringLiteral("&Game files:"));
    paths_label->setBuddy(m_paths);
    form->addRow(rules_label, rules_row);
    // Why the rules file was refused, under it, until it is mended.
    m_refusalNote = new QLabel;
    m_refusalNote->setTextFormat(Qt::PlainText);
    m_refusalNote->setWordWrap(true);
    m_refusalNote->setStyleSheet(QStringLiteral("QLabel { color: #B01C1C; }"));
    m_refusalNote->hide();
    // The empty label puts the note in the field column, directly under the rules line.
    form->addRow(QString(), m_refusalNote);
    form->addRow(paths_label, paths_row);
    // The dialog starts with the rules file accepted last time, or an empty line if none was
    // saved.
    m_rules->setText(m_settings.value(QString::fromLatin1(rules_key)).toString());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);
    resize(620, 360);

    connect(browse, &QPushButton::clicked, this, &RoundRequestDialog::browseRules);
    connect(add_files, &QPushButton::clicked, this, &RoundRequestDialog::addFiles);
    connect(add_folder, &QPushButton::clicked, this, &RoundRequestDialog::addFolder);
    // Deleting the selected items removes them from the list. OK is then checked again, since the
    // list may now be empty.
    connect(remove, &QPushButton::clicked, this, [this] {
        qDeleteAll(m_paths->selectedItems());
        updateOk();
    });
    connect(m_rules, &QLineEdit::textChanged, this, &RoundRequestDialog::updateOk);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets the first OK state after the saved rules path is filled in.
    updateOk();
}

// The folder this dialog remembered comes first. Otherwise the value stored under last_folder_key
// is used.
QString RoundRequestDialog::startFolder() const {
    const QString folder = m_settings.value(QString::fromLatin1(folder_key)).toString();
    if (!folder.isEmpty()) return folder;
    return m_settings.value(QString::fromLatin1(last_folder_key)).toString();
}

// An empty folder, as from a cancelled chooser, keeps the one already stored.
void RoundRequestDialog::remember(const QString& folder) {
    if (!folder.isEmpty()) m_settings.setValue(QString::fromLatin1(folder_key), folder);
}

void RoundRequestDialog::accept() {
    // Without a callback, every rules file is accepted. The reason is kept so that refusal() can
    // report it.
    m_refusal = m_refusalOf ? m_refusalOf(m_rules->text()) : QString();
    m_refusalNote->setText(m_refusal);
    m_refusalNote->setVisible(!m_refusal.isEmpty());
    if (!m_refusal.isEmpty()) {
        // Focus and selection move to the rules path, so the user can type a replacement at once.
        // The game-file list is left as it is.
        m_rules->setFocus();
        m_rules->selectAll();
        return;
    }
    // The path is saved only when accepted, so a refused path is never offered next time.
    m_settings.setValue(QString::fromLatin1(rules_key), m_rules->text());
    QDialog::accept();
}

RoundRequest RoundRequestDialog::request() const {
    RoundRequest request;
    request.rules_path = m_rules->text();
    for (int i = 0; i < m_paths->count(); ++i) request.paths << m_paths->item(i)->text();
    return request;
}

void RoundRequestDialog::browseRules() {
    // Browsing starts from the current rules path if there is one, otherwise from the remembered
    // folder.
    const QString start = m_rules->text().isEmpty() ? startFolder() : m_rules->text();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Rules File"), start,
                                                      QStringLiteral("League rules (*.toml);;All Files (*)"));
    if (!path.isEmpty()) m_rules->setText(path);
}

void RoundRequestDialog::addFiles() {
    const std::vector<OpenFilter> filters = game_file_filters();
    const QStringList paths = QFileDialog::getOpenFileNames(this, QStringLiteral("Game Files"), startFolder(),
                                                            dialog_name_filters(filters).join(QStringLiteral(";;")));
    // Duplicates are not filtered, so a file added twice appears twice.
    m_paths->addItems(paths);
    // The folder of the first chosen file becomes the start folder for the next browse.
    if (!paths.isEmpty()) remember(QFileInfo(paths.front()).absolutePath());
    updateOk();
}

void RoundRequestDialog::addFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Folder of Game Files"), startFolder());
    if (!folder.isEmpty()) m_paths->addItem(folder);
    // A cancelled chooser gives an empty folder, which adds nothing and keeps the stored folder.
    remember(folder);
    updateOk();
}

void RoundRequestDialog::updateOk() {
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_rules->text().isEmpty() && m_paths->count() > 0);
}

}  // namespace quelbixw
