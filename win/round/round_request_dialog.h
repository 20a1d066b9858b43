// File > Check Round...: the league's rules file and the submitted game
// files, or folders of them, to check. A refused rules file gets its reason
// under it and the dialog stays open with its entries; it starts with the rules
// file and in the folder used last time.
#pragma once

#include <QDialog>
#include <functional>

#include "user_dialogs.h"

class QDialogButtonBox;
class QLabel;
class QSettings;
class QLineEdit;
class QListWidget;

namespace quelbixw {

class RoundRequestDialog : public QDialog {
    Q_OBJECT
public:
    // Settings keys of the rules file and the folder last used.
    static constexpr char rules_key[] = "Round/RulesFile";
    static constexpr char folder_key[] = "Round/Folder";

    RoundRequestDialog(QSettings& settings, std::function<QString(const QString&)> refusal, QWidget* parent = nullptr);
    RoundRequest request() const;
    QLineEdit* rulesEdit() const { return m_rules; }
    QListWidget* paths() const { return m_paths; }
    // OK: refused rules keep the dialog open (the reason is shown under the
    // rules file), else it
    // closes and the rules file and folder are remembered.
    void accept() override;
    // The reason shown for the last refusal; empty when none.
    QString refusal() const { return m_refusal; }

private:
    void browseRules();
    void addFiles();
    void addFolder();
    void updateOk();
    QString startFolder() const;
    void remember(const QString& folder);

    QSettings& m_settings;
    std::function<QString(const QString&)> m_refusalOf;
    QString m_refusal;
    QLineEdit* m_rules;
    QLabel* m_refusalNote = nullptr;
    QListWidget* m_paths;
    QDialogButtonBox* m_buttons;
};

}  // namespace quelbixw
