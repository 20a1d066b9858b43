// File > Check Round...: the league's rules file and the submitted game
// files, or folders of them, to check.
#pragma once

#include <QDialog>

#include "user_dialogs.h"

class QDialogButtonBox;
class QLineEdit;
class QListWidget;

namespace quelbixw {

class RoundRequestDialog : public QDialog {
    Q_OBJECT
public:
    explicit RoundRequestDialog(QWidget* parent = nullptr);
    RoundRequest Request() const;

private:
    void BrowseRules();
    void AddFiles();
    void AddFolder();
    void UpdateOk();

    QLineEdit* m_rules;
    QListWidget* m_paths;
    QDialogButtonBox* m_buttons;
};

}  // namespace quelbixw
