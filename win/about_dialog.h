// The About box: program icon, name and version, copyright and web address.
#pragma once

#include <QDialog>
#include <string>

#include "quelbix_version.h"

namespace quelbixw {

inline const std::string about_version_text = std::string("QuelbixW Version ") + quelbix::program_version;
inline constexpr char about_copyright_text[] = "Copyright \u00a9 The Quelbix authors";
inline constexpr char about_web_text[] = "https://quelbix.example.org/";

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace quelbixw
