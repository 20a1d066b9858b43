// quelbixw: the windowed analyser of GP3 and GP4 hotlaps and saved games.
// Files named on the command line are opened as documents.
#include <QSettings>
#include <QStringList>

#include "application.h"
#include "user_dialogs.h"

int main(int argc, char** argv) {
    std::unique_ptr<QApplication> application = quelbixw::make_application(argc, argv);
    QSettings settings;
    quelbixw::QtDialogs dialogs(settings);
    quelbixw::Application app(settings, dialogs);
    if (!app.start(QApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
