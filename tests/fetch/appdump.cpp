/*
 * Builds a snapshot of an application folder as a map from names to contents, so two folders can
 * be compared with one equality test. FolderOutcome stores the text dump of the SQLite store under
 * "zenk.db", and each file in the archive folder under "JraData/" plus its file name. It also
 * stores each reference table found at the folder's top, under its plain name or with the kept
 * extension. StoreDump reads the store read-only and writes each row's columns as raw bytes ended
 * by "|". OutcomeNames keeps only names and sizes, for messages.
 */
#include "appdump.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "folder/appfolder.h"
#include "folder/names.h"

namespace zenk::test {

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every row of every table of the store, in key order.
std::string StoreDump(const std::string& dbPath) {
    // A missing store and one that cannot be opened give the same marker, so two folders without a
    // store still compare equal.
    if (!fs::exists(dbPath)) return "(no store)";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed on this path too.
        sqlite3_close(db);
        return "(no store)";
    }
    std::ostringstream out;
    std::vector<std::string> tables;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const std::string& t : tables) {
        out << "[" << t << "]\n";
        // Ordering by the first two columns makes the dump independent of the order the rows were
        // inserted in.
        sqlite3_prepare_v2(db, ("SELECT * FROM " + t + " ORDER BY 1, 2").c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // Reading every column as a blob writes values of any type as their stored bytes,
                // and a NULL becomes an empty field.
                const char* bytes = static_cast<const char*>(sqlite3_column_blob(s, c));
                out << std::string(bytes ? bytes : "", size_t(sqlite3_column_bytes(s, c))) << "|";
            }
            out << "\n";
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out.str();
}

}  // namespace

std::map<std::string, std::string> FolderOutcome(const std::string& folder) {
    std::map<std::string, std::string> out;
    const AppFolder app(folder);
    out["zenk.db"] = StoreDump(app.storePath());
    if (fs::is_directory(app.archiveFolder()))
        for (const auto& e : fs::directory_iterator(app.archiveFolder()))
            out["JraData/" + e.path().filename().string()] = Read(e.path());
    // A table absent from the folder adds no entry, so a file present in only one of two folders
    // makes their maps differ.
    for (const char* table : kTableNames)
        for (std::string name : {std::string(table), std::string(table) + kKeptTableExtension})
            if (fs::exists(fs::path(folder) / name)) out[name] = Read(fs::path(folder) / name);
    return out;
}

std::string OutcomeNames(const std::map<std::string, std::string>& outcome) {
    std::string out;
    for (const auto& [name, bytes] : outcome) out += name + " (" + std::to_string(bytes.size()) + " bytes)\n";
    return out;
}

}  // namespace zenk::test
