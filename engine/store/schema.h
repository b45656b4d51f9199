// The results store's tables and how a database of an older version is brought up to this
// one. The version is the database's `PRAGMA user_version`; each step takes a database from
// one version to the next, and all the steps a database needs run in one transaction.
#pragma once

#include <string>

namespace zenk {

class Connection;

constexpr int kStoreSchemaVersion = 6;

// A result that may have won (着順 reading as 1; jrdb::IsWinner decides), as SQL on its
// line: the statements that read winners say it as the index of winners does, word for
// word, so that SQLite reads them through it.
std::string WinnerSql();

// The tables of version 1, exactly as the first stores were made: the upgrade starts from it.
const char* StoreSchemaV1();
// The step from version 1 to 2, for tests that make a store of version 2.
const char* StoreSchemaV2Step();
// The step from version 2 to 3, for tests that make a store of version 3.
const char* StoreSchemaV3Step();

// Makes a new database or upgrades an older one, and sets the connection up (WAL, sync).
// A database newer than this code, or a file that is not the store's, is refused and left
// as it is.
void OpenSchema(Connection& db);

}  // namespace zenk
