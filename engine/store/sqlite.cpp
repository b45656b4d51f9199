/*
 * Wraps the parts of SQLite's C API the results store needs. A Connection opens the file and turns
 * any failing call into a StoreError whose message names the file and what the store was doing. A
 * Statement prepares one SQL text once for many runs. Each run goes through a Statement::Use,
 * which binds, steps and reads, then resets the statement and clears its bindings when it goes out
 * of scope. Preparing, binding and stepping all report errors through Connection::fail, which
 * reads the connection's last error code.
 */
#include "store/sqlite.h"

#include <sqlite3.h>

namespace zenk {

namespace {

// Always a string, even for a connection SQLite could not allocate.
std::string Message(sqlite3* db, int code) {
    // sqlite3_errmsg needs a handle; without one, only the result code can be turned into text.
    const char* m = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return m ? m : "unknown error";
}

std::string Describe(const std::string& path, std::string_view doing, const std::string& message) {
    return "結果データベース " + path + " の" + std::string(doing) + "に失敗しました: " + message;
}

}  // namespace

Connection::Connection(const std::string& path) : path_(path) {
    // One store per process, used from one thread at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = Message(db_, rc);
        // A failed open can still leave a handle that holds the error. Its message is read first,
        // then the handle is closed and nulled, so the destructor closes nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(Describe(path_, "オープン", message));
    }
    // Extended codes make sqlite3_errcode report codes such as SQLITE_BUSY_SNAPSHOT; fail masks
    // them back to the primary code.
    sqlite3_extended_result_codes(db_, 1);
    // Another process's store (a window beside a command) may be writing a file's records.
    sqlite3_busy_timeout(db_, 10000);
}

// sqlite3_close_v2 waits until every prepared statement is finalized, so statements may be
// destroyed after the connection.
Connection::~Connection() { sqlite3_close_v2(db_); }

void Connection::exec(const char* sql) {
    // sqlite3_exec runs each statement of a multi-statement text in turn and stops at the first
    // error; the schema steps rely on this.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("書き込み");
}

long long Connection::number(const char* sql) {
    Statement s(*this, sql);
    Statement::Use q = s.use();
    // A statement that yields no row reads as 0.
    return q.step() ? q.number(0) : 0;
}

// SQLite leaves autocommit mode exactly while a transaction is open.
bool Connection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

void Connection::rollback() noexcept {
    // After some errors SQLite has already rolled back; checking first avoids a ROLLBACK with no
    // transaction open, and the result is ignored to keep noexcept.
    if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Connection::fail(std::string_view doing) const {
    const int code = sqlite3_errcode(db_);
    std::string message = Describe(path_, doing, Message(db_, code));
    // What the user can do about the two failures that are not a fault of the command.
    switch (code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            message += "。ファイルが壊れています: " + path_ +
                       " を消さずに別の名前に変えて残し、JRDB のファイルを取り込み直して新しい結果データベース"
                       "を作ってください (zenk-cli import、またはウィンドウの「JRDBデータの取り込み」)。";
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            message += "。ほかの zenk が書き込み中です。終わってから、もう一度お試しください。";
            break;
        default:
            break;
    }
    throw StoreError(message);
}

void Connection::refuse(std::string_view reason) const {
    throw StoreError("結果データベース " + path_ + " を使えません: " + std::string(reason));
}

Statement::Statement(Connection& db, const char* sql) : db_(db) {
    // Length -1 reads the SQL up to its terminating NUL. The persistent flag tells SQLite the
    // statement will be run many times.
    if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
        db.fail("読み込み");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Use Statement::use() { return Use(*this); }

Statement::Use::~Use() {
    // Resetting ends any read in progress, so no snapshot stays open; clearing the bindings makes
    // an unbound parameter NULL on the next use instead of the last value.
    sqlite3_reset(s_.stmt_);
    sqlite3_clear_bindings(s_.stmt_);
}

Statement::Use& Statement::Use::text(int i, std::string_view v) {
    // An empty view may have no data at all, which SQLite would take for NULL.
    if (sqlite3_bind_text(s_.stmt_, i, v.empty() ? "" : v.data(), int(v.size()), SQLITE_STATIC) != SQLITE_OK)
        s_.db_.fail("読み書き");
    return *this;
}

Statement::Use& Statement::Use::blob(int i, std::string_view v) {
    // A zero-length blob, not NULL, for an empty value.
    const int rc = v.empty() ? sqlite3_bind_zeroblob(s_.stmt_, i, 0)
                             : sqlite3_bind_blob(s_.stmt_, i, v.data(), int(v.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) s_.db_.fail("読み書き");
    return *this;
}

Statement::Use& Statement::Use::integer(int i, long long v) {
    if (sqlite3_bind_int64(s_.stmt_, i, v) != SQLITE_OK) s_.db_.fail("読み書き");
    return *this;
}

bool Statement::Use::step() {
    const int rc = sqlite3_step(s_.stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // A failing read-only statement is reported as a read, any other as a write; fail throws, so
    // control never passes this call.
    s_.db_.fail(sqlite3_stmt_readonly(s_.stmt_) ? "読み込み" : "書き込み");
}

int Statement::Use::run() {
    while (step()) {
    }
    // Counts only rows changed by the last INSERT, UPDATE or DELETE. An upsert whose DO UPDATE
    // WHERE rejects the row counts 0; the store's puts use this to mean unchanged.
    return sqlite3_changes(s_.db_.handle());
}

std::string_view Statement::Use::bytes(int column) const {
    const void* p = sqlite3_column_blob(s_.stmt_, column);
    const int n = sqlite3_column_bytes(s_.stmt_, column);
    // SQLite returns a null pointer both for NULL and for an empty blob, and both read as an empty
    // view. The view points into SQLite's memory and is valid only until the next step or the end
    // of the Use.
    return p ? std::string_view(static_cast<const char*>(p), size_t(n)) : std::string_view();
}

Statement::Use& Statement::Use::real(int i, double v) {
    if (sqlite3_bind_double(s_.stmt_, i, v) != SQLITE_OK) s_.db_.fail("読み書き");
    return *this;
}

Statement::Use& Statement::Use::null(int i) {
    if (sqlite3_bind_null(s_.stmt_, i) != SQLITE_OK) s_.db_.fail("読み書き");
    return *this;
}

// A NULL column reads as 0.0 here and as 0 from number; isNull tells them apart.
double Statement::Use::real(int column) const { return sqlite3_column_double(s_.stmt_, column); }

long long Statement::Use::number(int column) const { return sqlite3_column_int64(s_.stmt_, column); }

bool Statement::Use::isNull(int column) const { return sqlite3_column_type(s_.stmt_, column) == SQLITE_NULL; }

}  // namespace zenk
