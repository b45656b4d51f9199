// zenk: the desktop window of the race-prediction tool.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include "SingleInstance.h"
#include "fonts.h"
#include "frmYosou.h"
#include "frmZenk.h"
#include "port.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The settings and the single-instance check go by the executable's own name.
    const QString appName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QApplication::setApplicationName(appName);
    QApplication::setApplicationDisplayName(QString::fromUtf16(zenk::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(ZENK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf16(zenk::kAppTitle));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption appFolder(QStringLiteral("app-folder"),
                                 QStringLiteral("The application folder (JraData, WFILE, KFILE and the tables); "
                                                "the executable's folder by default."),
                                 QStringLiteral("DIR"));
    // For timing the start-up: the window closes as soon as it has been drawn.
    QCommandLineOption quitWhenShown(QStringLiteral("quit-when-shown"), QStringLiteral("Close once drawn."));
    quitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(appFolder);
    parser.addOption(quitWhenShown);
    parser.process(app);

    zenk::SingleInstance instance(zenk::InstanceName(appName));
    if (instance.handOff()) return 0;

    const QString folder = parser.isSet(appFolder) ? QDir(parser.value(appFolder)).absolutePath()
                                                   : QCoreApplication::applicationDirPath();
    const QString settings = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                 .filePath(appName + QStringLiteral(".ini"));
    zenk::ScratchCollection scratches;   // the session's scratches: kept until the end, never saved
    zenk::frmZenk window({folder, settings, nullptr});
    instance.onComeForward([&window] { zenk::BringForward(&window); });
    zenk::InstallPredictionDialog(window, scratches);
    if (!window.Form_Load()) return 1;
    window.show();
    if (parser.isSet(quitWhenShown)) {
        QTimer::singleShot(0, &window, [&window] {
            window.repaint();
            window.close();
        });
    }
    return app.exec();
}
