#pragma once

#include <QIcon>
#include <QString>

namespace lumarel {

// An icon drawn from an image file once, at the sizes a window system asks a window's icon for (16 to
// 256 pixels). Its pixmaps are its own: asking for them does not fill Qt's shared pixmap cache, whose
// clean-up timer would wake the program half a minute after every window it creates.
QIcon renderedWindowIcon(const QString& path);

} // namespace lumarel
