// Pictures of the main window, the About box and the help viewer, for the README: the
// windows are made as zenk makes them, on the given application folder.
//
//   shoot_window --app-folder DIR --out DIR
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "dialogs.h"
#include "frmAbout.h"
#include "frmZenk.h"

namespace {

bool Save(QWidget* w, const QString& path) {
    w->show();
    w->raise();
    if (!QTest::qWaitForWindowExposed(w)) return false;
    QTest::qWait(300);
    return w->grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption appFolder(QStringLiteral("app-folder"), QStringLiteral("application folder"), QStringLiteral("DIR"));
    QCommandLineOption out(QStringLiteral("out"), QStringLiteral("where the pictures go"), QStringLiteral("DIR"));
    parser.addOption(appFolder);
    parser.addOption(out);
    parser.process(app);
    QDir outDir(parser.value(out));
    QTemporaryDir settings;

    zenk::Dialogs dialogs;
    zenk::frmZenk window({parser.value(appFolder), settings.filePath(QStringLiteral("zenk.ini")), &dialogs});
    dialogs.setHelpFolders({QFileInfo(QStringLiteral(ZENK_HELP_FILE)).path()});
    if (!window.Form_Load()) return 1;
    window.resize(900, 620);
    bool ok = Save(&window, outDir.filePath(QStringLiteral("main.png")));

    zenk::frmAbout about(&window, dialogs);
    ok = Save(&about, outDir.filePath(QStringLiteral("about.png"))) && ok;
    about.hide();

    dialogs.help(&window, QStringLiteral("Vedurar.hlp"), zenk::kHelpFinder);
    if (zenk::HelpViewer* viewer = dialogs.helpViewer()) {
        viewer->search->setText(QStringLiteral("予想"));
        viewer->topics->setCurrentRow(1);
        ok = Save(viewer, outDir.filePath(QStringLiteral("help.png"))) && ok;
    } else {
        ok = false;
    }
    return ok ? 0 : 1;
}
