// The folder last chosen in the window, as the window reads it at start-up.
#pragma once

#include <QString>
#include <string>

namespace zenk {

// The folder kept in `lastFolderFile` (ReadLastFolder). Where that file does not exist yet,
// the folder earlier versions kept in the window's settings store `settingsFile` is
// carried over into it, so that the choice survives the move; "" when neither holds one.
QString LastChosenFolder(const std::string& lastFolderFile, const QString& settingsFile);

}  // namespace zenk
