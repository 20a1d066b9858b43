// The program's pictures, painted rather than shipped as bitmaps so that
// they stay sharp at every screen scale: the application icon, the document
// icon and the eight toolbar images.
#pragma once

#include <QIcon>

namespace quelbixw {

enum class ToolbarImage { open, save_car_setup, print, cut, copy, paste, set_font, about };

QIcon toolbar_icon(ToolbarImage image);
QIcon application_icon();
QIcon document_icon();

}  // namespace quelbixw
