// What the race chart's tests share: the window on a test's folder, a meeting shown in the
// chart, the sample's tables, and JRDB days made by the generator in tools/.
#pragma once

#include <QProcess>

#include "RaceChart.h"
#include "frmZenk.h"
#include "gui_test_base.h"
#include "python.h"

namespace zenk::testing {

// The window on the folder, its first meeting chosen.
struct Window {
    Window(const AppFolderFixture& app, RecordingDialogs& dialogs)
        : form(ZenkOptions{app.path(), app.settingsFile(), &dialogs}) {
        form.Form_Load();
        form.lstFiles->setCurrentRow(0);
        form.resize(1000, 800);
        form.show();
    }
    frmZenk form;
};

// Shows the meeting of this list row in the chart, on race `raceNo`, once its chances are in.
inline const ChartRace* ShowMeeting(frmZenk& form, int row, int raceNo) {
    form.lstFiles->setCurrentRow(row);
    form.raceChart->setShown(false);
    form.raceChart->setShown(true);
    form.raceChart->waitForChances();
    return form.raceChart->chart->showRace(raceNo) ? form.raceChart->chart->chartRace() : nullptr;
}

// The list row of the meeting with this key; -1 when it is not listed.
inline int RowOf(const frmZenk& form, const QString& key) {
    for (int i = 0; i < form.lstFiles->count(); ++i)
        if (form.lstFiles->item(i)->text().startsWith(key)) return i;
    return -1;
}

// The sample's three tables, as a folder in use has them: the standard times of courses
// that a few generated days cannot give come from them.
inline void CopySampleTables(const AppFolderFixture& app) {
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        QVERIFY(QFile::copy(QStringLiteral(ZENK_SAMPLE "/") + QLatin1String(table), app.file(QLatin1String(table))));
}

// `days` generated meeting days (2025-01-04 on, three meetings a day) written into `out`.
inline void GenerateSyntheticDays(const QString& out, int days, int seed) {
    QVERIFY_PYTHON();
    QProcess gen;
    gen.start(QStringLiteral(ZENK_PYTHON), {QStringLiteral(ZENK_JRDBGEN), QStringLiteral("--synthetic-days"),
                                           QString::number(days), QStringLiteral("--seed"), QString::number(seed),
                                           QStringLiteral("--out"), out});
    QVERIFY(gen.waitForFinished(120000));
    QVERIFY2(gen.exitCode() == 0, gen.readAllStandardError().constData());
}

}  // namespace zenk::testing
