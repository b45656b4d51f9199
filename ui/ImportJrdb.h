// Importing JRDB data from the window: the files or the folder chosen in the file menu, and
// the files and folders dropped on the main window, go through the engine's import while
// a progress dialog shows the file or step at hand and can stop it.
#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>

#include "import/importer.h"

class QWidget;

namespace zenk {

class AppFolder;
class Dialogs;

// The file dialog's filter: JRDB's text files and its packs, then every file.
QString JrdbFileFilter();

// Dropped local files and folders, by what takes them.
struct DroppedData {
    // Meeting archives: ".lzh" files named by a meeting key (7 characters), added to
    // JraData as they are.
    QStringList archives;
    // JRDB text files and packs (".txt", ".lzh", ".zip", any letter case) and folders, imported.
    QStringList jrdb;
    bool empty() const { return archives.isEmpty() && jrdb.isEmpty(); }
};
DroppedData SortDropped(const QMimeData* data);

// Imports `inputs` into `folder` under a modal progress dialog over `parent` (named
// "prgImport"; its キャンセル button stops the import at the engine's next safe point), then
// shows the summary: an information box when everything was imported, a warning when
// anything was refused or the import was cancelled. The courses too thin for a standard
// time are counted in the text and listed behind the box's details button.
jrdb::ImportSummary ImportJrdbData(QWidget* parent, Dialogs& dialogs, const AppFolder& folder,
                                   const QStringList& inputs);

}  // namespace zenk
