// zenk-cli fetch: this week's data and past years' from JRDB's member area, downloaded
// into the cache and imported in one import.
#include <unistd.h>

#include <cstdio>

#include "command.h"
#include "common.h"
#include "fetch/fetch.h"
#include "fetch/remote.h"
#include "folder/appfolder.h"
#include "keyring.h"
#include "text/sjis.h"

namespace zenk::cli {

namespace {

// The exit status for refused credentials. execute maps the summary's status 3 onto it.
constexpr int kRefused = 3;

// The accessor FetchCommand below returns the one static instance of this class.
class FetchCommand_ : public Command {
public:
    FetchCommand_()
        : Command({
              .name = "fetch",
              .summary = "download JRDB data from the member area and import it",
              .about = "Downloads from JRDB's member area the daily packs of every race date from --from to --to "
                       "(PACI: the race cards, SED: the results, HJC: the payouts, and the newest KZA jockey "
                       "master), and with --years the yearly archives of those years (BAC, KYI, KAB, ZED, SED, "
                       "HJC, each where JRDB publishes it), for the tables and for backtests. Files are found in "
                       "the folders' index pages; a date not listed yet is named in the summary, not a failure. "
                       "Downloads are kept in $XDG_CACHE_HOME/zenk/jrdb (~/.cache/zenk/jrdb) and asked for again "
                       "only when they changed; everything new is imported in one import, as import would do "
                       "with the same files. One request at a time, at least a second apart. The member ID and "
                       "password come from --user with --password-stdin, else from the desktop keyring where the "
                       "window saved them, else from ~/.netrc (machine jrdb.com; it must be readable by you "
                       "alone). During a race day's 08:00-19:00 (Japan) JRDB asks members not to download past "
                       "data in bulk: --years then needs --force. On a terminal, progress is shown on standard "
                       "error.",
              .options = {{{"--from"}, "YYMMDD", "the first race date (default: 6 days before today, in Japan)"},
                          {{"--to"}, "YYMMDD", "the last race date (default: 2 days after today)"},
                          {{"--years"}, "YYYY[-YYYY]", "the yearly archives of a year or a range of years"},
                          {{"--user"}, "ID", "the JRDB member ID (with --password-stdin)"},
                          {{"--password-stdin"}, "", "read the password from the first line of standard input"},
                          {{"--base-url"}, "URL", "the member area (default " + std::string(fetch::kDefaultBaseUrl) + ")"},
                          {{"--force"}, "", "download past years during a race day's busy hours"},
                          {{"--tables"}, "", "rewrite {tables} even when the current ones were not made by an import"},
                          {{"--verbose"}, "", "list every course too thin for a standard time, every file skipped and every file already imported"}},
              .examples = "zenk-cli fetch                     this week: last weekend's results, the coming cards\n"
                          "zenk-cli fetch --years 2023-2025   three years of history for the tables\n"
                          "pass show jrdb | zenk-cli fetch --user ID --password-stdin\n"
                          "                                   the password from a password manager\n",
              .exitStatus = "0 when everything published came in, 1 when any file failed, the import refused "
                            "something, the fetch was cancelled or another run held the folder, 2 for a usage error, "
                            "3 when JRDB refused the member ID or password.",
          }) {}

protected:
    int execute(const Arguments& args) const override;
};

// Progress on a terminal: the file, its bytes and the files left; then the import's.
class ConsoleFetch : public fetch::FetchListener {
public:
    // Whether standard error is a terminal is decided once, here. Progress lines are drawn only on
    // a terminal, but warnings and meeting lines are printed either way.
    ConsoleFetch() : terminal_(isatty(STDERR_FILENO) != 0) {}
    // Erasing on destruction keeps a drawn progress line from sitting in front of whatever is
    // printed next, even when execute returns early.
    ~ConsoleFetch() override { clear(); }

    // left is the number of files still to download. It is shown after the file name until the
    // next file starts.
    void downloadStarted(const std::string& file, int left) override {
        file_ = file;
        left_ = left;
        show("");
    }
    // Sizes are shown in whole KB, rounded down: 1536 bytes of 4096 shows " 1 / 4 KB". When the
    // total is 0 or less, only the amount received is shown.
    void downloadProgress(long long bytes, long long total) override {
        char text[64];
        if (total > 0)
            std::snprintf(text, sizeof text, " %lld / %lld KB", bytes / 1024, total / 1024);
        else
            std::snprintf(text, sizeof text, " %lld KB", bytes / 1024);
        show(text);
    }
    // index counts from zero: file 2 of 5 leaves 5 - 2 - 1 = 2 after it. The import phase reuses
    // the same line, with its display name behind a prefix.
    void fileStarted(const std::string& display, int index, int count) override {
        file_ = "取り込み " + display;
        left_ = count - index - 1;
        show("");
    }
    // The progress line is erased first, so the warning starts at the beginning of the line and
    // not after the progress text.
    void warning(const std::u16string& text) override {
        clear();
        PrintError(text);
    }
    // stdout is flushed at once, so the meeting line appears before the next progress redraw on
    // standard error.
    void meetingWritten(const std::u16string& line) override {
        clear();
        PrintUtf8(line + u"\n");
        std::fflush(stdout);
    }
    // "\r\033[K" puts the cursor at the line start and erases to the end of the line. shown_ keeps
    // this from writing anything when nothing was drawn, as when standard error is not a terminal.
    void clear() {
        if (shown_) std::fprintf(stderr, "\r\033[K");
        shown_ = false;
    }

private:
    // Every redraw starts with the same erase, so a shorter line never leaves the tail of a longer
    // one behind it.
    void show(const char* tail) {
        if (!terminal_) return;
        std::fprintf(stderr, "\r\033[K%s%s（残り %d）", file_.c_str(), tail, left_);
        std::fflush(stderr);
        shown_ = true;
    }

    bool terminal_;
    bool shown_ = false;
    std::string file_;
    int left_ = 0;
};

// Accepts "YYYY", where first and last are the same year, or "YYYY-YYYY" with first not after
// last. Each year must be four digits from 1990 to 2099. "2023-2025" gives 2023 and 2025;
// "2025-2023" fails. On failure, first may already have been overwritten.
bool ParseYears(const std::string& text, int& first, int& last) {
    auto year = [](const std::string& t, int& y) {
        // Checking for digits first means stoi never sees signs, blanks or trailing text, and
        // never throws.
        if (t.size() != 4 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        y = std::stoi(t);
        return y >= 1990 && y <= 2099;
    };
    auto dash = text.find('-');
    if (dash == std::string::npos) return year(text, first) && year(text, last);
    return year(text.substr(0, dash), first) && year(text.substr(dash + 1), last) && first <= last;
}

}  // namespace

const Command& FetchCommand() {
    static const FetchCommand_ command;
    return command;
}

// Every usage check runs before the credentials are read or anything is downloaded, so a bad
// argument never touches the keyring, standard input or the network.
int FetchCommand_::execute(const Arguments& args) const {
    if (!args.operands.empty()) return usageError("fetch takes no operand: " + args.operands.front());
    fetch::FetchRequest request;
    // The default period is set first. Each --from or --to value then overrides it, so the last
    // one given wins.
    fetch::DefaultPeriod(request.from, request.to);
    for (const std::string& v : args.values("--from")) {
        std::optional<std::string> date = fetch::ParseDate(v);
        if (!date) return usageError("--from needs a date YYMMDD: " + v);
        request.from = *date;
    }
    for (const std::string& v : args.values("--to")) {
        std::optional<std::string> date = fetch::ParseDate(v);
        if (!date) return usageError("--to needs a date YYMMDD: " + v);
        request.to = *date;
    }
    // The check runs after all overrides, so a --from later than the default end is refused too,
    // even when --to is not given.
    if (request.from > request.to) return usageError("--from comes after --to");
    // Every --years value is validated. A later valid value overwrites the range of an earlier
    // one.
    for (const std::string& v : args.values("--years"))
        if (!ParseYears(v, request.firstYear, request.lastYear))
            return usageError("--years needs a year YYYY or a range YYYY-YYYY: " + v);
    for (const std::string& v : args.values("--base-url")) {
        if (fetch::Origin(v).empty() || (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0))
            return usageError("--base-url needs an http:// or https:// URL: " + v);
        request.baseUrl = v.back() == '/' ? v : v + "/";
    }
    request.force = args.has("--force");
    // The two flags must come together or not at all, so the password can only come from standard
    // input.
    if (args.has("--user") != args.has("--password-stdin"))
        return usageError("--user and --password-stdin go together (the password is never an argument)");
    // Only a request with years (firstYear above zero) is held back during busy hours. A date
    // range alone is fetched at any time.
    if (request.firstYear > 0 && !request.force && fetch::InBusyHours())
        return usageError("past years are not downloaded during a race day's 08:00-19:00 (Japan), as JRDB asks; "
                          "add --force to download them all the same");

    // The member ID and password: given, else the keyring, else ~/.netrc.
    fetch::Credentials credentials;
    if (args.has("--user")) {
        // Only one line of standard input is read, and an empty one is a usage error. With several
        // --user values, the last is used.
        std::string password = fetch::ReadPasswordLine(STDIN_FILENO);
        if (password.empty()) return usageError("--password-stdin read no password from standard input");
        credentials = fetch::Credentials(args.values("--user").back(), std::move(password), fetch::CredentialSource::Given);
    } else {
        std::u16string problem;
        // A keyring problem is printed but does not stop the run; ~/.netrc is tried next. If
        // neither source gives credentials, the default-constructed value goes to FetchJrdb.
        if (std::optional<fetch::Credentials> saved = KeyringCredentials(problem)) {
            credentials = std::move(*saved);
        } else {
            if (!problem.empty()) PrintError(u"zenk-cli: " + problem);
            const std::string netrc = fetch::NetrcPath();
            if (fetch::NetrcUsable(netrc, problem))
                credentials = fetch::Credentials::FromNetrc(netrc);
            else if (!problem.empty())
                PrintError(u"zenk-cli: " + problem);
        }
    }

    fetch::FetchOptions options;
    options.import.rewriteTables = args.has("--tables");
    AppFolder folder(args.appFolder());
    ConsoleFetch listener;
    fetch::FetchSummary summary = fetch::FetchJrdb(folder, request, credentials, options, listener);
    // The progress line is erased before the summary, so no summary line starts after leftover
    // progress text.
    listener.clear();
    for (const std::u16string& line : summary.lines(args.has("--verbose"))) {
        // "エラー: " is five UTF-16 units, so substr(5) drops exactly that prefix before the line
        // goes to standard error behind "zenk-cli: ".
        if (line.rfind(u"エラー: ", 0) == 0)
            PrintError(u"zenk-cli: " + line.substr(5));
        else
            PrintUtf8(line + u"\n");
    }
    // Status 3 is returned as kRefused, which has the same number. Every other status is returned
    // as the summary gives it.
    return summary.exitStatus() == 3 ? kRefused : summary.exitStatus();
}

}  // namespace zenk::cli
