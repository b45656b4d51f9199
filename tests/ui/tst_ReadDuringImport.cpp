// The window reading the store while zenk-cli imports into it from another process. The
// import is held in the middle of a file (the file is a pipe the test writes into), so the
// window is sure to read while the import holds the folder and the store's write lock;
// then it reads on as the import goes to its end. The race chart of a meeting the import
// gives its results must show the store as it was, or as one of the files committed since,
// and the chances and the 成績 dialog say the folder is busy: never part of a file, never a
// failure, never a wait without end.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>

#include "RaceChartResults.h"
#include "frmSeiseki.h"
#include "gui_test_base.h"
#include "import/importer.h"
#include "predict/run.h"
#include "predict/runstate.h"
#include "race_chart_support.h"
#include "widgets.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// The generated days the test takes, and how many of them the window starts with: the last
// of those without its results (SED, HJC), which the child imports with the days after.
constexpr int kDays = 12, kOldDays = 8;

// What the chart shows of one race's results: the line under it, each runner's place, and
// what ◎ and the first pair did, when the W report predicted it.
struct RaceShown {
    QString line, places, pick, pair;
    bool predicted = false;
    bool operator==(const RaceShown&) const = default;
};

// The chart of the meeting in this list row, race by race, read afresh from the store.
// The chances are not waited for: they wait for the folder's lock themselves.
std::vector<RaceShown> Shown(frmZenk& form, int row) {
    form.lstFiles->setCurrentRow(row);
    form.raceChart->setShown(false);
    form.raceChart->setShown(true);
    std::vector<RaceShown> races;
    for (int no = 1; form.raceChart->chart->showRace(no); ++no) {
        const ChartRace& race = *form.raceChart->chart->chartRace();
        RaceShown shown{race.resultLine, {}, {}, {}, !race.win.empty()};
        for (const ChartRunner& r : race.runners) shown.places += r.finish + u',';
        if (shown.predicted) shown.pick = race.win.front().outcome;
        if (!race.pairs.empty()) shown.pair = race.pairs.front().outcome;
        races.push_back(shown);
    }
    return races;
}

// The race as it shows with its results committed and its payouts (HJC) not yet.
RaceShown WithoutPayouts(RaceShown race) {
    const QString none = QStringLiteral("  (払戻データなし)");
    if (!race.predicted) return race;   // no picks: no payouts shown
    if (!race.line.endsWith(none)) race.line += none;
    race.pick = race.pick.section(u' ', 0, 0);   // "的中 450円" -> "的中"
    race.pair = race.pair.section(u' ', 0, 0);
    return race;
}

QString Text(const std::vector<RaceShown>& races) {
    QString text;
    for (const RaceShown& r : races) text += r.line + u'|' + r.places + u'|' + r.pick + u'|' + r.pair + u'\n';
    return text;
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class tst_ReadDuringImport : public QObject {
    Q_OBJECT
private slots:
    void windowShowsTheStoreAsItWasOrAsCommittedOrBusy();
};

void tst_ReadDuringImport::windowShowsTheStoreAsItWasOrAsCommittedOrBusy() {
    // A child gone before it read the pipe: the write fails instead of ending the test.
    signal(SIGPIPE, SIG_IGN);
    QVERIFY_PYTHON();
    AppFolderFixture app;
    CopySampleTables(app);
    // The days the build made (ZENK_JRDB_DAYS): the first N are what --synthetic-days N makes.
    const QDir generated(QStringLiteral(ZENK_JRDB_DAYS));
    QVERIFY2(generated.exists(QStringLiteral("BAC250104.txt")),
             "no generated days in " ZENK_JRDB_DAYS ": the build makes them (the target jrdb_days)");
    QTemporaryDir files;
    QVERIFY(files.isValid());

    // The first days here, the watched day without its results; the next ones for the child,
    // but for their past runs (ZED): those would bring the watched day's results runner by
    // runner, a file at a time, where SED brings them all in one.
    const QStringList names = generated.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    QStringList days;
    for (const QString& name : names)
        if (name.startsWith(QLatin1String("BAC"))) days << name.mid(3, 6);
    QVERIFY(days.size() >= kDays);
    const QString day = days[kOldDays - 1];
    std::vector<std::string> old;
    QStringList later;
    for (const QString& name : names) {
        const QString date = name.mid(3, 6), kind = name.left(3);
        if (date > days[kDays - 1] || (kind == QLatin1String("ZED") && date > day)) continue;
        if (date < day || (date == day && kind != QLatin1String("SED") && kind != QLatin1String("HJC")))
            old.push_back(generated.filePath(name).toStdString());
        else if (name != QStringLiteral("SED%1.txt").arg(day))
            later << generated.filePath(name);
    }
    jrdb::ImportListener quiet;
    QVERIFY(jrdb::ImportJrdb(AppFolder(app.folder()), old, {}, quiet).errors.empty());
    // The watched meeting: the day's first racecourse (its code's last digit ends the key).
    const QByteArray programme = Read(generated.filePath(QStringLiteral("BAC%1.txt").arg(day)));
    QVERIFY(programme.size() > 2);
    const QString key = day + QChar(programme[1]);
    {
        RunState state;
        SilentHost host;
        RunOptions options;
        options.seed = 3;
        QCOMPARE(RunPrediction(state, app.path().toStdString(), key.toStdU16String(), host, {}, options).outcome,
                 RunOutcome::Done);
    }
    // The day's results reach the child through a pipe named as the file.
    const QString pipe = files.filePath(QStringLiteral("SED%1.txt").arg(day));
    const QByteArray results = Read(generated.filePath(QStringLiteral("SED%1.txt").arg(day)));
    QVERIFY(results.size() > 1000);
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    RecordingDialogs dialogs;
    Window w(app, dialogs);
    const int row = RowOf(w.form, key);
    QVERIFY2(row >= 0, qPrintable(key));
    const std::vector<RaceShown> before = Shown(w.form, row);
    QVERIFY(before.size() >= 10);
    for (const RaceShown& r : before) QVERIFY2(r.line.isEmpty(), qPrintable(r.line));
    w.form.raceChart->waitForChances();

    QProcess child;
    // Killed with the test, whatever ends it: it never outlives it waiting on the pipe.
    child.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    child.start(QStringLiteral(ZENK_CLI),
                QStringList{QStringLiteral("import"), QStringLiteral("--app-folder"), app.path(), pipe} + later);
    QVERIFY(child.waitForStarted());
    // The pipe opens for writing once the child opened it to read: it is then inside the
    // file's transaction, the folder's lock held, the days before stored.
    int fd = -1;
    while (fd < 0 && child.state() != QProcess::NotRunning) {
        fd = open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) QTest::qWait(10);
    }
    QVERIFY2(fd >= 0, child.readAllStandardError().constData());
    QCOMPARE(fcntl(fd, F_SETFL, 0), 0);

    // Held there: the chart shows the store as it was, its chances and the 成績 dialog say
    // the folder is busy.
    QCOMPARE(Text(Shown(w.form, row)), Text(before));
    w.form.raceChart->waitForChances();
    QVERIFY(w.form.raceChart->chart->chances());
    QCOMPARE(w.form.raceChart->chart->chances()->line, QStringLiteral("補正: 別の予想か取り込みが実行中のため計算できません"));
    {
        RecordingDialogs asked;
        frmSeiseki form(nullptr, asked, AppFolder(app.folder()));
        const QString busy = Q(FolderBusyText(AppFolder(app.folder()).path()));
        QCOMPARE(form.lblStatus->text(), busy);
        QVERIFY(!form.Run());
        QCOMPARE(asked.messages.size(), size_t(1));
        QCOMPARE(asked.messages[0].text, busy);
    }

    // Let go: the results go in, then the payouts and the days after, while the chart is
    // read again and again.
    for (qsizetype at = 0; at < results.size();) {
        const ssize_t n = write(fd, results.constData() + at, size_t(results.size() - at));
        QVERIFY2(n > 0, "the child stopped reading");
        at += n;
    }
    close(fd);
    std::vector<std::vector<RaceShown>> seen;
    while (child.state() != QProcess::NotRunning) {
        seen.push_back(Shown(w.form, row));
        QCoreApplication::processEvents();
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());

    // After it: the results with their payouts, and chances worked out.
    w.form.raceChart->waitForChances();
    const std::vector<RaceShown> after = Shown(w.form, row);
    QCOMPARE(after.size(), before.size());
    for (const RaceShown& r : after) QVERIFY2(r.line.startsWith(QStringLiteral("成績  1着 ")), qPrintable(r.line));
    w.form.raceChart->waitForChances();
    const QString chances = w.form.raceChart->chart->chances()->line;
    QVERIFY2(chances.startsWith(QStringLiteral("補正: ")) && !chances.contains(QStringLiteral("実行中")) &&
                 !chances.contains(QStringLiteral("計算しています")),
             qPrintable(chances));
    std::vector<RaceShown> between;
    for (const RaceShown& r : after) between.push_back(WithoutPayouts(r));
    QVERIFY2(Text(between) != Text(after), "a state of its own between the two files");
    // Each read the store as it was, or as it stood after a file's commit: the results
    // without their payouts, or both.
    int counts[3] = {};
    for (const std::vector<RaceShown>& s : seen) {
        QVERIFY2(s == before || s == between || s == after, qPrintable(Text(s)));
        ++counts[s == before ? 0 : s == between ? 1 : 2];
    }
    qInfo("reads while the import went on: %d as before, %d with the results alone, %d with the payouts",
          counts[0], counts[1], counts[2]);

    // The dialog counts the meeting's day now.
    {
        RecordingDialogs asked;
        frmSeiseki form(nullptr, asked, AppFolder(app.folder()));
        const QDate date = QDate::fromString(QStringLiteral("20") + day, QStringLiteral("yyyyMMdd"));
        form.dtpFrom->setDate(date);
        form.dtpTo->setDate(date);
        QVERIFY(form.Run());
        QVERIFY(asked.messages.empty());
        QVERIFY(form.tblTotals->item(frmSeiseki::Races, 0)->text().toInt() > 0);
    }
    QVERIFY(dialogs.messages.empty());
}

QTEST_MAIN(tst_ReadDuringImport)
#include "tst_ReadDuringImport.moc"
