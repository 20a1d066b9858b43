// quelbixw: the windowed analyser of GP3 and GP4 hotlaps and saved games.
// Files named on the command line are opened as documents; --help and
// --version are answered before any window (or display) is needed.
#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "application.h"
#include "command_line_texts.h"
#include "user_dialogs.h"

int main(int argc, char** argv) {
    if (const auto answer = quelbixw::command_line_answer(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(answer->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 3;
    }
    std::unique_ptr<QApplication> application = quelbixw::make_application(argc, argv);
    QSettings settings;
    quelbixw::QtDialogs dialogs(settings);
    quelbixw::Application app(settings, dialogs);
    if (!app.start(QApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
