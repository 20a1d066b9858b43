/*
 * Builds the Check Round dialog: a rules path typed or browsed, and a list of game files and
 * folders added through file dialogs. Request reads both back as they stand, and OK is enabled
 * only while both are filled in.
 */
#include "round_request_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "open_filters.h"

namespace quelbixw {

RoundRequestDialog::RoundRequestDialog(QWidget* parent)
    : QDialog(parent), m_rules(new QLineEdit), m_paths(new QListWidget),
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
    form->addRow(QStringLiteral("&Rules file:"), rules_row);
    form->addRow(QStringLiteral("Game files:"), paths_row);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);
    resize(620, 360);

    connect(browse, &QPushButton::clicked, this, &RoundRequestDialog::BrowseRules);
    connect(add_files, &QPushButton::clicked, this, &RoundRequestDialog::AddFiles);
    connect(add_folder, &QPushButton::clicked, this, &RoundRequestDialog::AddFolder);
    // qDeleteAll deletes the selected items, which takes them out of the list; OK is checked again
    // since the list may now be empty.
    connect(remove, &QPushButton::clicked, this, [this] { qDeleteAll(m_paths->selectedItems()); UpdateOk(); });
    connect(m_rules, &QLineEdit::textChanged, this, &RoundRequestDialog::UpdateOk);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Both fields start empty, so OK starts disabled.
    UpdateOk();
}

RoundRequest RoundRequestDialog::Request() const {
    RoundRequest request;
    request.rules_path = m_rules->text();
    // The paths in the order they were added; adding one twice lists it twice.
    for (int i = 0; i < m_paths->count(); ++i) request.paths << m_paths->item(i)->text();
    return request;
}

// The dialog opens at the current rules text, so a typed path is where browsing starts.
void RoundRequestDialog::BrowseRules() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Rules File"), m_rules->text(),
                                                      QStringLiteral("League rules (*.toml);;All Files (*)"));
    // A cancelled dialog gives an empty path, which leaves the current text in place.
    if (!path.isEmpty()) m_rules->setText(path);
}

void RoundRequestDialog::AddFiles() {
    // The game-file filters joined with ;; as QFileDialog takes them.
    const std::vector<OpenFilter> filters = game_file_filters();
    const QStringList paths = QFileDialog::getOpenFileNames(this, QStringLiteral("Game Files"), QString(),
                                                            dialog_name_filters(filters).join(QStringLiteral(";;")));
    m_paths->addItems(paths);
    UpdateOk();
}

void RoundRequestDialog::AddFolder() {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder of Game Files"));
    // Only the folder itself is listed; its files are not looked up here.
    if (!folder.isEmpty()) m_paths->addItem(folder);
    UpdateOk();
}

void RoundRequestDialog::UpdateOk() {
    // Only emptiness is tested: neither the rules path nor the listed paths are checked to exist.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_rules->text().isEmpty() && m_paths->count() > 0);
}

}  // namespace quelbixw
