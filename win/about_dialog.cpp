#include "about_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "artwork.h"

namespace quelbixw {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About QuelbixW"));
    // Drops the title bar's help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* icon = new QLabel(this);
    icon->setPixmap(application_icon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* version = new QLabel(QString::fromStdString(about_version_text), this);
    auto* copyright = new QLabel(QString::fromUtf8(about_copyright_text), this);
    auto* web = new QLabel(QString::fromUtf8(about_web_text), this);
    // The web address can be selected and copied but is not a clickable link.
    web->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->addWidget(icon, 0, 0, 3, 1);
    grid->addWidget(version, 0, 1);
    grid->addWidget(copyright, 1, 1, 1, 2);
    grid->addWidget(web, 2, 1, 1, 2);
    grid->addWidget(ok, 0, 2, Qt::AlignTop | Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    // Fixed at its natural size, widened to at least 420 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

}  // namespace quelbixw
