// Pictures of the main window, the About box and the help viewer, for the README: the
// windows are made as zenk makes them, on the given application folder.
//
//   shoot_window --app-folder DIR --out DIR [--suffix -2x]
//   shoot_window --app-folder DIR --out DIR --seiseki
//
// With --seiseki, only the 成績 dialog after its 集計 over the whole store (seiseki.png) and
// its two charts on their own (seiseki-return.png, seiseki-calibration.png): the folder
// must hold imported JRDB data.
//
// Besides: the prediction and scratch dialogs, the first-start message of a folder without
// its tables (first-start.png) and the deletion question (delete-question.png), in the
// desktop's usual font (Noto Sans CJK JP 11 pt) with Qt's Japanese texts.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QMessageBox>
#include <QPushButton>

#include "folder/appfolder.h"
#include "dialogs.h"
#include "frmAbout.h"
#include "frmSeiseki.h"
#include "SeisekiCharts.h"
#include "frmTORIKESI.h"
#include "frmYosou.h"
#include "frmZenk.h"
#include "port.h"

namespace {

bool Save(QWidget* w, const QString& path) {
    w->show();
    w->raise();
    if (!QTest::qWaitForWindowExposed(w)) return false;
    QTest::qWait(300);
    return w->grab().save(path);
}

// Message boxes are shown as the window shows them, saved, and answered at once.
class ShootingDialogs : public zenk::Dialogs {
public:
    QDir out;
    QString suffix;
    QString nextName;   // the file the next box goes to
    bool ok = true;

    QMessageBox::StandardButton message(QWidget* parent, const QString& text, const QString& title,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override {
        QMessageBox box(icon, title, text, buttons, parent);
        if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
        shoot(&box);
        return QMessageBox::No;
    }
    int choose(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon,
               const QStringList& buttons, int defaultIndex) override {
        QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
        QList<QPushButton*> made;
        for (const QString& caption : buttons) made << box.addButton(caption, QMessageBox::AcceptRole);
        if (defaultIndex >= 0 && defaultIndex < made.size()) box.setDefaultButton(made[defaultIndex]);
        shoot(&box);
        return -1;
    }

private:
    void shoot(QMessageBox* box) {
        if (nextName.isEmpty()) return;
        ok = Save(box, out.filePath(nextName + suffix + QStringLiteral(".png"))) && ok;
        box->hide();
        nextName.clear();
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption appFolder(QStringLiteral("app-folder"), QStringLiteral("application folder"), QStringLiteral("DIR"));
    QCommandLineOption out(QStringLiteral("out"), QStringLiteral("where the pictures go"), QStringLiteral("DIR"));
    QCommandLineOption suffixOption(QStringLiteral("suffix"), QStringLiteral("added to every file name"), QStringLiteral("TEXT"));
    parser.addOption(appFolder);
    parser.addOption(out);
    QCommandLineOption seiseki(QStringLiteral("seiseki"), QStringLiteral("only the 成績 dialog and its charts"));
    parser.addOption(suffixOption);
    parser.addOption(seiseki);
    parser.process(app);
    QDir outDir(parser.value(out));
    const QString suffix = parser.value(suffixOption);
    QTemporaryDir settings;
    zenk::PrepareApplication(QStringLiteral("zenk"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 11));
    auto name = [&](const char* base) { return outDir.filePath(QLatin1String(base) + suffix + QStringLiteral(".png")); };

    ShootingDialogs dialogs;
    dialogs.out = outDir;
    dialogs.suffix = suffix;
    if (parser.isSet(seiseki)) {
        zenk::frmSeiseki form(nullptr, dialogs, zenk::AppFolder(parser.value(appFolder).toStdString()));
        form.resize(1000, 760);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form) || !form.Run()) return 1;
        bool ok = Save(&form, name("seiseki"));
        ok = form.chtReturn->grab().save(name("seiseki-return")) && ok;
        ok = form.chtCalibration->grab().save(name("seiseki-calibration")) && ok;
        return ok && dialogs.ok ? 0 : 1;
    }
    zenk::frmZenk window({parser.value(appFolder), settings.filePath(QStringLiteral("zenk.ini")), &dialogs});
    dialogs.setHelpFolders({QFileInfo(QStringLiteral(ZENK_HELP_FILE)).path()});
    if (!window.Form_Load()) return 1;
    window.resize(900, 620);
    bool ok = Save(&window, name("main"));

    zenk::frmAbout about(&window, dialogs);
    ok = Save(&about, name("about")) && ok;
    about.hide();

    zenk::ScratchCollection scratches;
    zenk::frmYosou yosou(&window, dialogs, window.appFolder(), scratches);
    ok = Save(&yosou, name("yosou")) && ok;
    zenk::frmTORIKESI torikesi(&yosou, dialogs, window.appFolder(), scratches);
    ok = Save(&torikesi, name("torikesi")) && ok;
    torikesi.hide();
    yosou.hide();

    // The deletion question of the newest meeting, answered No.
    dialogs.nextName = QStringLiteral("delete-question");
    window.mnuFileDel_Click();

    // A new user's first start: a folder without its tables.
    QTemporaryDir empty;
    zenk::AppFolder(empty.path().toStdString()).makeFolders();
    ShootingDialogs firstDialogs;
    firstDialogs.out = outDir;
    firstDialogs.suffix = suffix;
    firstDialogs.nextName = QStringLiteral("first-start");
    zenk::frmZenk first({empty.path(), settings.filePath(QStringLiteral("first.ini")), &firstDialogs});
    if (first.Form_Load()) {
        first.show();
        first.CheckDataFolder();
    }
    first.hide();
    ok = ok && dialogs.ok && firstDialogs.ok;

    dialogs.help(&window, QStringLiteral("Vedurar.hlp"), zenk::kHelpFinder);
    if (zenk::HelpViewer* viewer = dialogs.helpViewer()) {
        viewer->search->setText(QStringLiteral("予想"));
        viewer->topics->setCurrentRow(1);
        ok = Save(viewer, name("help")) && ok;
    } else {
        ok = false;
    }
    return ok ? 0 : 1;
}
