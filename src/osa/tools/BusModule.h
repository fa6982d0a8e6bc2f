#pragma once

#include <QStringList>

namespace lumarel::osa {

// The file manager shows these files (org.freedesktop.FileManager1 over the session bus, through the
// private bus module). False when it did not answer.
bool revealFilesOverBus(const QStringList& paths);

} // namespace lumarel::osa
