// The modal dialogs the program asks the user through. The program holds
// them behind this interface so that tests can answer them.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace quelbixw {

// What File > Check Round... asks for: a league's rules file and the game
// files (or folders of them) to check.
struct RoundRequest {
    QString rules_path;
    QStringList paths;
};

struct OpenFilesChoice {
    QStringList paths;     // in the order the dialog gives them
    int filter_index = 0;  // 1-based number of the filter in use at OK
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Multi-select open dialog over existing files; none when cancelled.
    // `start_filter` is 1-based; 0 means the first.
    virtual std::optional<OpenFilesChoice> open_files(QWidget* parent, const QString& title,
                                                      const QStringList& name_filters, int start_filter) = 0;
    // Save dialog that asks before overwriting; an empty path when cancelled.
    virtual QString save_file(QWidget* parent, const QString& proposed_path, const QString& default_suffix,
                              const QString& name_filter) = 0;
    // Message box with the stop icon.
    virtual void error_box(QWidget* parent, const QString& text) = 0;
    // Plain message box with an OK button.
    virtual void message_box(QWidget* parent, const QString& text) = 0;
    // Font dialog for screen fonts with effects; none when cancelled.
    virtual std::optional<QFont> choose_font(QWidget* parent) = 0;
    // The rules file and the files of a round; none when cancelled.
    virtual std::optional<RoundRequest> check_round(QWidget* parent) = 0;
};

// The real dialogs.
class QtDialogs : public UserDialogs {
public:
    std::optional<OpenFilesChoice> open_files(QWidget* parent, const QString& title, const QStringList& name_filters,
                                              int start_filter) override;
    QString save_file(QWidget* parent, const QString& proposed_path, const QString& default_suffix,
                      const QString& name_filter) override;
    void error_box(QWidget* parent, const QString& text) override;
    void message_box(QWidget* parent, const QString& text) override;
    std::optional<QFont> choose_font(QWidget* parent) override;
    std::optional<RoundRequest> check_round(QWidget* parent) override;
};

}  // namespace quelbixw
