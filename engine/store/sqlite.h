// The few pieces of SQLite's C API the results store uses: one connection, and prepared
// statements that are reset when each use ends, so that no read keeps a snapshot of the
// database open between two calls of the store.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zenk {

// What went wrong with the results store, as the user reads it (UTF-8 Japanese): the
// database file and SQLite's own message.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Connection {
public:
    // Opens or creates the database file; reads nothing yet.
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }

    // Runs statements that return no rows.
    void exec(const char* sql);
    // The first column of the first row of a statement (a pragma), as a number.
    long long number(const char* sql);
    bool inTransaction() const;
    // Ends an open transaction without its changes; never throws (SQLite may have
    // rolled back already after an error).
    void rollback() noexcept;

    // The error of the last call on this connection, `doing` saying what the store did.
    [[noreturn]] void fail(std::string_view doing) const;
    // An error of the store's own, naming the database file.
    [[noreturn]] void refuse(std::string_view reason) const;

private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

class Statement {
public:
    class Use;

    Statement(Connection& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // One execution: bind, step, read; the statement is reset when it ends.
    Use use();

private:
    Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Statement::Use {
public:
    explicit Use(Statement& s) : s_(s) {}
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // Parameters are numbered from 1; the bytes bound must outlive the use.
    Use& text(int i, std::string_view v);
    Use& blob(int i, std::string_view v);
    Use& integer(int i, long long v);
    Use& real(int i, double v);
    Use& null(int i);

    // True while there is a row to read; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows; the number of rows it changed.
    int run();

    std::string_view bytes(int column) const;   // a TEXT or BLOB column, as stored
    long long number(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

private:
    Statement& s_;
};

}  // namespace zenk
