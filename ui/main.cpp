// zenk: the desktop window of the race-prediction tool.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include "LastFolder.h"
#include "SingleInstance.h"
#include "folder/findfolder.h"
#include "folder/names.h"
#include "dialogs.h"
#include "fonts.h"
#include "frmYosou.h"
#include "frmZenk.h"
#include "widgets.h"

// Command-line options are processed before the single-instance check, so --help and --version
// print and end the process without contacting a running instance.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The settings and the single-instance check go by the executable's own name.
    const QString appName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    zenk::PrepareApplication(appName);

    QCommandLineParser parser;
    parser.setApplicationDescription(zenk::AppTitle());
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption appFolder(QStringLiteral("app-folder"),
                                 QStringLiteral("The application folder (%1, %2, %3 and the tables). "
                                                "Without it: the executable's folder when it holds %4, "
                                                "else the folder last chosen, else ~/.local/share/zenk.")
                                     .arg(QLatin1String(zenk::kArchiveFolder), QLatin1String(zenk::kWReportFolder),
                                          QLatin1String(zenk::kKReportFolder), QLatin1String(zenk::kKijunTable)),
                                 QStringLiteral("DIR"));
    // For timing the start-up: the window closes as soon as it has been drawn.
    QCommandLineOption quitWhenShown(QStringLiteral("quit-when-shown"), QStringLiteral("Close once drawn."));
    quitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(appFolder);
    parser.addOption(quitWhenShown);
    parser.process(app);

    zenk::SingleInstance instance(zenk::InstanceName(appName));
    // When handOff reports true, this process ends at once with status 0 and never builds a
    // window.
    if (instance.handOff()) return 0;

    const QString settings = QString::fromStdString(zenk::SettingsFile(appName.toStdString()));
    const std::string lastFolderFile = zenk::LastFolderFile();
    const QString lastChosen = zenk::LastChosenFolder(lastFolderFile, settings);
    // The candidates follow the order given in the help text; the remembered folder is passed
    // empty when --app-folder is set, so an explicit choice is never mixed with the last one.
    const zenk::FolderChoice folder = zenk::FindAppFolder(
        {parser.value(appFolder).toStdString(), QCoreApplication::applicationDirPath().toStdString(),
         parser.isSet(appFolder) ? std::string() : lastChosen.toStdString(), ""});
    const QString sample = QString::fromStdString(zenk::BundledSampleFolder(
        QCoreApplication::applicationDirPath().toStdString(), ZENK_SAMPLE_SOURCE));
    // Declared before the window, so it is destroyed after it; the prediction dialog installed
    // below can rely on it for the window's whole life.
    zenk::ScratchCollection scratches;   // the session's scratches: kept until the end, never saved
    zenk::frmZenk window({QString::fromStdString(folder.folder), settings, nullptr, sample,
                          QString::fromStdString(zenk::PerUserSampleFolder()),
                          QString::fromStdString(lastFolderFile)});
    // Capturing the window by reference holds because the window lives on main's stack until
    // app.exec() returns.
    instance.onComeForward([&window] { zenk::BringForward(&window); });
    zenk::InstallPredictionDialog(window, scratches);
    // A failed load ends with status 1 before anything is shown.
    if (!window.Form_Load()) return 1;
    window.show();
    // A folder without its tables is never a silent empty window.
    if (!parser.isSet(quitWhenShown))
        QTimer::singleShot(0, &window, [&window] { window.CheckDataFolder(); });
    if (parser.isSet(quitWhenShown)) {
        QTimer::singleShot(0, &window, [&window] {
            // repaint() paints synchronously, so the window is fully drawn before close() ends the
            // loop.
            window.repaint();
            window.close();
        });
    }
    return app.exec();
}
