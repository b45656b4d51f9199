/*
 * Returns the last chosen data folder, read from `lastFolderFile`. Failing that, it reads the
 * older INI setting and copies any value found into the file, so later calls find it there.
 */
#include "LastFolder.h"

#include <QSettings>

#include "folder/findfolder.h"

namespace zenk {

QString LastChosenFolder(const std::string& lastFolderFile, const QString& settingsFile) {
    if (std::optional<std::string> kept = ReadLastFolder(lastFolderFile)) return QString::fromStdString(*kept);
    const QString earlier = QSettings(settingsFile, QSettings::IniFormat)
                                .value(QStringLiteral("Zenk/") + QLatin1String(kDataFolderKey))
                                .toString();
    if (!earlier.isEmpty()) WriteLastFolder(lastFolderFile, earlier.toStdString());
    return earlier;
}

}  // namespace zenk
