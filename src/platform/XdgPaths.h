#pragma once

#include <QString>
#include <QStringList>

namespace lumarel {

// The XDG base folders, read from the environment at each call. Entries that are not absolute paths
// are ignored, as the XDG rules ask; an unset or unusable variable gives the rules' default.
//
// The homes are our own reading: Qt's QStandardPaths takes a relative XDG_CONFIG_HOME or XDG_DATA_HOME
// as it is, and in its test mode answers ~/.qttest without looking at the environment. XDG_CONFIG_DIRS
// too, since Qt keeps its relative entries.
namespace XdgPaths {

// $XDG_DATA_HOME, else ~/.local/share.
QString dataHome();
// $XDG_CONFIG_HOME, else ~/.config.
QString configHome();
// $XDG_DATA_DIRS, else /usr/local/share and /usr/share; cleaned paths.
QStringList dataDirs();
// $XDG_CONFIG_DIRS, else /etc/xdg; cleaned paths.
QStringList configDirs();

} // namespace XdgPaths

} // namespace lumarel
