// What an import leaves in an application folder, for comparing two folders: every row of
// every table of the store, every meeting archive and every reference table, by name.
#pragma once

#include <map>
#include <string>

namespace zenk::test {

std::map<std::string, std::string> FolderOutcome(const std::string& folder);

// The names of a FolderOutcome, one a line, for a failure message that shows what differs.
std::string OutcomeNames(const std::map<std::string, std::string>& outcome);

}  // namespace zenk::test
