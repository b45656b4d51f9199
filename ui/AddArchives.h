// Taking downloaded archives into JraData from the window: the menu item's file dialog and
// files dropped on the main window or the prediction dialog.
#pragma once

#include <QMimeData>
#include <QStringList>

class QWidget;

namespace zenk {

class AppFolder;
class Dialogs;

// The local files among dropped data whose names end in ".lzh" (any letter case).
QStringList DroppedArchives(const QMimeData* data);

// Checks and copies each file into the archive folder of `app`. An archive whose key is already
// there is replaced only when the user answers Yes (No is the default). The refused files
// are named afterwards with their reasons in one message. Returns how many were taken.
int AddArchives(QWidget* parent, Dialogs& dialogs, const AppFolder& app, const QStringList& files);

}  // namespace zenk
