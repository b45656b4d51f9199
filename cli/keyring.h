// The JRDB member's ID and password that the window saved in the desktop's keyring, for
// zenk-cli fetch. The keyring is read through QtKeychain in the module zenk-cli-keyring.so,
// loaded only here: the commands that need no keyring never map Qt.
#pragma once

#include <optional>
#include <string>

#include "fetch/credentials.h"

namespace zenk::cli {

// The saved ID and password (source Keyring). Nothing when this build has no keyring
// module, when the session has no keyring, or when nothing was saved: `problem` is then
// empty, unless the keyring refused or did not answer, or the module is damaged.
std::optional<fetch::Credentials> KeyringCredentials(std::u16string& problem);

// The same through the module at `modulePath` (tests load the one they built).
std::optional<fetch::Credentials> KeyringCredentialsFrom(const std::string& modulePath, std::u16string& problem);

}  // namespace zenk::cli
