/*
 * Filters dropped data down to local archive files, and takes a list of files into the application
 * folder one at a time. Each file is checked first, may prompt the user about replacing an
 * existing key, and is then added. Refusals from either step are gathered and reported together
 * after the loop.
 */
#include "AddArchives.h"

#include <QFileInfo>
#include <QUrl>

#include "folder/appfolder.h"
#include "folder/names.h"
#include "dialogs.h"
#include "widgets.h"

namespace zenk {
QStringList DroppedArchives(const QMimeData* data) {
    QStringList files;
    // Null data, or data without URLs, gives an empty list.
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(kArchiveExtension), Qt::CaseInsensitive))
            files << url.toLocalFile();
    return files;
}

int AddArchives(QWidget* parent, Dialogs& dialogs, const AppFolder& app, const QStringList& files) {
    const QString title = AppTitle();
    int taken = 0;
    QStringList refused;
    for (const QString& file : files) {
        const std::string path = file.toStdString();
        AddResult r = app.checkArchive(path);
        bool replace = false;
        if (r.status == AddStatus::Exists) {
            auto answer = dialogs.message(parent,
                                          Q(r.key) + QStringLiteral(" のアーカイブは ") + QLatin1String(kArchiveFolder) +
                                              QStringLiteral(" にすでにあります。\n") +
                                              QFileInfo(file).fileName() + QStringLiteral(" で置き換えますか？"),
                                          title, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::No);
            // Any answer but Yes skips the file without listing it as refused.
            if (answer != QMessageBox::Yes) continue;
            replace = true;
        } else if (!r.taken()) {
            refused << QFileInfo(file).fileName() + QStringLiteral(": ") + Q(r.reason);
            continue;
        }
        // The check's result is overwritten here, so a file that passed the check can still be
        // refused with this call's reason.
        r = app.addArchive(path, replace);
        if (r.taken()) ++taken;
        else refused << QFileInfo(file).fileName() + QStringLiteral(": ") + Q(r.reason);
    }
    if (!refused.isEmpty())
        dialogs.message(parent, QStringLiteral("次のファイルは追加しませんでした。\n\n") + refused.join(u'\n'), title,
                        QMessageBox::Warning);
    // Replaced archives count as taken.
    return taken;
}

}  // namespace zenk
