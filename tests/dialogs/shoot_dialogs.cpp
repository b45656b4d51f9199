// Draws the prediction dialog and the scratch dialog as a user first meets them, on a copy
// of the sample application folder, and saves yosou.png and torikesi.png.
//
//   shoot_dialogs OUTDIR
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <cstdio>

#include "gui_test_base.h"
#include "fonts.h"
#include "frmTORIKESI.h"
#include "frmYosou.h"
#include "folder/meetings.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// Shows and raises the widget, then lets pending events run and waits 200 ms so it is laid out and
// painted before grab() renders it. It prints whether the PNG was written and returns that.
bool Save(QWidget* w, const QString& path) {
    w->show();
    w->raise();
    QApplication::processEvents();
    QTest::qWait(200);
    bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // Exit codes: 2 for a wrong argument count, 1 when the sample folder cannot be copied or
    // either picture fails, 0 when both are written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: shoot_dialogs OUTDIR\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    InstallFontSubstitutes();
    AppFolderFixture app;
    if (!app.copySample()) {
        std::fprintf(stderr, "no sample folder at %s\n", ZENK_SAMPLE);
        return 1;
    }
    RecordingDialogs dialogs;
    ScratchCollection scratches;
    // Both dialogs are built over this one collection, so these two scratches are already there
    // when they open.
    scratches.add(*MakeScratch(MeetingLabel(u"9805175"), 1, 3));
    scratches.add(*MakeScratch(MeetingLabel(u"9805178"), 11, 12));

    bool ok = true;
    frmYosou yosou(nullptr, dialogs, app.folder(), scratches);
    yosou.show();
    for (int i = 0; i < yosou.lstJraData->count(); ++i)
        if (yosou.lstJraData->item(i)->text().startsWith(QStringLiteral("9805175")))
            yosou.lstJraData->item(i)->setCheckState(Qt::Checked);
    yosou.Panel1->setText(QStringLiteral("予想終了"));
    // Save comes before "&& ok", so a failed first picture does not stop the second from being
    // taken.
    ok = Save(&yosou, out + "/yosou.png") && ok;

    frmTORIKESI torikesi(nullptr, dialogs, app.folder(), scratches);
    torikesi.fYosou = true;
    torikesi.show();
    // Picks the second meeting in the list and the tenth race row (R１０) before typing a horse
    // number.
    torikesi.lstFile->item(1)->setSelected(true);
    torikesi.lstRace->item(9)->setSelected(true);
    torikesi.txtUmaBan->setText(QStringLiteral("5"));
    ok = Save(&torikesi, out + "/torikesi.png") && ok;
    return ok ? 0 : 1;
}
