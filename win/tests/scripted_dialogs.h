// Answers the program's modal dialogs from a script and records what they
// were asked.
#pragma once

#include <QFont>
#include <QStringList>
#include <optional>

#include "user_dialogs.h"

namespace quelbixw::testing {

class ScriptedDialogs : public UserDialogs {
public:
    // Answers; an empty optional or path stands for Cancel.
    std::optional<OpenFilesChoice> open_answer;
    QString save_answer;
    QString export_folder_answer;
    std::optional<QFont> font_answer;
    std::optional<RoundRequest> round_answer;

    // What was asked.
    int open_calls = 0;
    QStringList open_filters;
    int open_start_filter = -1;
    int save_calls = 0;
    QString save_proposed, save_suffix, save_filter;
    QStringList errors;    // stop-icon boxes
    QStringList messages;  // plain boxes
    int font_calls = 0;
    QFont font_current;     // the font the dialog was opened at
    QString round_refusal;  // why the round's rules file was refused

    std::optional<OpenFilesChoice> open_files(QWidget*, const QString&, const QStringList& name_filters,
                                              int start_filter) override {
        ++open_calls;
        open_filters = name_filters;
        open_start_filter = start_filter;
        return open_answer;
    }
    QString save_file(QWidget*, const QString& proposed_path, const QString& default_suffix,
                      const QString& name_filter) override {
        ++save_calls;
        save_proposed = proposed_path;
        save_suffix = default_suffix;
        save_filter = name_filter;
        return save_answer;
    }
    QString export_folder() const override { return export_folder_answer; }
    void error_box(QWidget*, const QString& text) override { errors << text; }
    void message_box(QWidget*, const QString& text) override { messages << text; }
    std::optional<QFont> choose_font(QWidget*, const QFont& current) override {
        ++font_calls;
        font_current = current;
        return font_answer;
    }
    std::optional<RoundRequest> check_round(QWidget*, const std::function<QString(const QString&)>& refusal) override {
        round_refusal = refusal && round_answer ? refusal(round_answer->rules_path) : QString();
        return round_refusal.isEmpty() ? round_answer : std::nullopt;
    }
};

}  // namespace quelbixw::testing
