// The modal dialogs the program asks the user through. The program holds
// them behind this interface so that tests can answer them.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QSettings;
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
    // The folder the last save dialog ended in, where exports start; empty
    // before the first.
    virtual QString export_folder() const = 0;
    // Message box with the stop icon.
    virtual void error_box(QWidget* parent, const QString& text) = 0;
    // Plain message box with an OK button.
    virtual void message_box(QWidget* parent, const QString& text) = 0;
    // Font dialog of fixed-pitch screen fonts with effects, starting at
    // `current`; none when cancelled.
    virtual std::optional<QFont> choose_font(QWidget* parent, const QFont& current) = 0;
    // The rules file and the files of a round; none when cancelled.
    // `refusal` gives the reason a rules file is refused (empty when it is
    // accepted): the dialog stays open with its entries until it is.
    virtual std::optional<RoundRequest> check_round(QWidget* parent,
                                                    const std::function<QString(const QString&)>& refusal) = 0;
};

// The settings key of the folder an open dialog was last used in; open
// dialogs start there.
inline constexpr char last_folder_key[] = "Settings/LastFolder";
// The folder a save dialog was last used in, kept apart: exporting a chart
// does not move where the next File > Open starts.
inline constexpr char export_folder_key[] = "Settings/ExportFolder";

// The real dialogs. Open dialogs start in the folder last opened from, and
// save dialogs remember theirs apart, both kept in `settings`.
class QtDialogs : public UserDialogs {
public:
    explicit QtDialogs(QSettings& settings) : m_settings(settings) {}
    std::optional<OpenFilesChoice> open_files(QWidget* parent, const QString& title, const QStringList& name_filters,
                                              int start_filter) override;
    QString save_file(QWidget* parent, const QString& proposed_path, const QString& default_suffix,
                      const QString& name_filter) override;
    QString export_folder() const override;
    void error_box(QWidget* parent, const QString& text) override;
    void message_box(QWidget* parent, const QString& text) override;
    std::optional<QFont> choose_font(QWidget* parent, const QFont& current) override;
    std::optional<RoundRequest> check_round(QWidget* parent,
                                            const std::function<QString(const QString&)>& refusal) override;

private:
    QSettings& m_settings;
};

}  // namespace quelbixw
