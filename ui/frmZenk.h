// The main window: the result list on the left, the selected meeting's W report above its
// K report on the right, divided by the splitter.
#pragma once

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CHSplitter.h"
#include "ReportPane.h"
#include "dialogs.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"

namespace zenk {

// One label per archive of JraData, for the dialogs that pick archives.
void ListArchives(QListWidget* list, const std::string& appFolder);

// Designed size of the main window, in twips.
inline constexpr double kDesignWidth = 9360;
inline constexpr double kDesignHeight = 6495;

// A stored setting read back: a decimal number or a truth value; nothing when the text is
// neither, so the default applies.
std::optional<double> SettingNumber(const QString& text);
std::optional<bool> SettingTruth(const QString& text);

struct ZenkOptions {
    QString appFolder;        // the application folder
    QString settingsFile;     // the per-user settings store (an INI file)
    Dialogs* dialogs = nullptr;
    QString bundledSample{};  // the sample folder that comes with the program ("" if none)
    QString sampleCopy{};     // where a copy of it is opened for the user
    // Where the folder chosen in the window is kept for the next start and for zenk-cli
    // (LastFolderFile); "" for zenk/last-folder beside the settings store.
    QString lastFolderFile{};
};

class frmZenk;
class frmDownload;
class ExportActions;
class RaceChartPane;

// The window's bare surface: its mouse events over no control, and its size changes, go
// to the window (and from there to the splitter).
class ZenkSurface : public QWidget {
public:
    explicit ZenkSurface(frmZenk* form);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    frmZenk* form_;
};

class frmZenk : public QMainWindow {
public:
    explicit frmZenk(ZenkOptions options);
    ~frmZenk() override;

    // The start-up sequence after the single-instance check. False when the splitter
    // could not be made; the system then ends.
    bool Form_Load();

    void RefreshFileList();

    // The application folder with exactly one trailing separator; every data path starts here.
    const std::string& appFolder() const { return appFolder_; }
    // The folder's owner: every path under it and every change of its files.
    AppFolder folder() const { return AppFolder(appFolder_); }
    // Works on another folder from now on and rebuilds the list; `remember` keeps it as the
    // folder last chosen, where the next start (and zenk-cli) finds it.
    void setAppFolder(const QString& folder, bool remember);
    // Tells the user when the folder lacks reference tables, and offers another folder or
    // a copy of the bundled sample. True when the folder in use then has all three.
    bool CheckDataFolder();
    // Copies archives into JraData (checked, asking before replacing) and rebuilds the list.
    int AddArchiveFiles(const QStringList& files);
    // Imports JRDB files, packs and folders into the folder under the progress dialog, shows
    // the summary and rebuilds the list. Refused (false) while an import is going on.
    bool ImportJrdbFiles(const QStringList& inputs);
    // Whether an import holds the folder now (its events pass through as it reads).
    bool importing() const { return importing_; }
    void ShowResultFiles(const ZenkFile& entry);
    void ZenkPrint();

    // What "予想(&Y)" opens, modally; the list is rebuilt when it returns.
    void setPredictionDialog(std::function<void(QWidget* owner)> dialog) { predictionDialog_ = std::move(dialog); }
    // Called on the download dialog before it opens (tests point it at their own server).
    void setDownloadPreparation(std::function<void(frmDownload&)> prepare) { prepareDownload_ = std::move(prepare); }

    const std::vector<ZenkFile>& ResultFiles() const { return ResultFiles_; }
    // The meeting the list's selected line stands for; null when none.
    const ZenkFile* SelectedMeeting() const;
    QString PopupPane() const { return PopupPane_; }
    CHSplitter& HSplitter();
    Dialogs& dialogs() { return *dialogs_; }

    // Controls, by their names.
    QWidget* surface = nullptr;
    QPushButton* cmdYosou = nullptr;
    QListWidget* lstFiles = nullptr;
    ReportPane* txtW = nullptr;
    ReportPane* txtK = nullptr;
    QWidget* Picture1 = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuFileFind = nullptr;
    QAction* mnuFileDel = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuFileFolder = nullptr;
    QAction* mnuFileAdd = nullptr;
    QAction* mnuFileImport = nullptr;         // JRDB files and packs
    QAction* mnuFileImportFolder = nullptr;   // a folder of them
    QAction* mnuFileDownload = nullptr;       // from JRDB's member area
    QAction* mnuFileSeiseki = nullptr;        // the backtest of the stored meetings
    QAction* helpKey = nullptr;       // F1
    QLabel* lblFolder = nullptr;      // the folder in use, in the status bar
    QAction* mnuExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuAllSelect = nullptr;
    QAction* mnuFont = nullptr;
    QAction* mnuColourMarks = nullptr;        // 印を色で表示: marks in colour, checkable
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpTopic = nullptr;
    QAction* mnuAbout = nullptr;
    QMenu* mnuPopUpText = nullptr;
    QAction* mnuPopCopy = nullptr;
    QAction* mnuPopAllSelect = nullptr;
    QMenu* mnuPopUpList = nullptr;
    QAction* mnuPopFileFind = nullptr;
    QAction* mnuPopListDel = nullptr;
    ExportActions* exportActions = nullptr;   // export, PDF and preview items of mnuFile
    RaceChartPane* raceChart = nullptr;       // the race chart over txtK, and its item in mnuEdit

    // Events of the window, as its controls raise them.
    void Form_Resize();
    void Form_MouseDown(int button, int shift, double X, double Y);
    void Form_MouseMove(int button, int shift, double X, double Y);
    void Form_MouseUp(int button, int shift, double X, double Y);
    void Picture1_MouseUp(int button, const QPoint& globalPos);
    void lstFiles_Click();
    void cmdYosou_Click();
    void mnuFile_Open();
    void mnuFileDel_Click();
    void mnuFileFolder_Click();
    void mnuFileAdd_Click();
    void mnuFileImport_Click();
    void mnuFileImportFolder_Click();
    void mnuFileDownload_Click();
    void mnuFileSeiseki_Click();
    void mnuPrint_Click();
    void mnuCopy_Click();
    void mnuAllSelect_Click();
    void mnuFont_Click();
    void mnuHelpTopic_Click();
    void mnuAbout_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildControls();
    void buildMenus();
    void Form_Unload();
    ReportPane* focusedPane() const;
    std::string lastFolderFile() const;
    // The controls that start work on the folder, off while an import holds it.
    void setImporting(bool importing);

    ZenkOptions options_;
    std::string appFolder_;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_;
    std::unique_ptr<CHSplitter> splitter_;
    std::vector<ZenkFile> ResultFiles_;     // row i of lstFiles is entry i
    QString PopupPane_;
    std::function<void(QWidget*)> predictionDialog_;
    std::function<void(frmDownload&)> prepareDownload_;
    bool unloaded_ = false;
    bool importing_ = false;
    int rowAtPress_ = -1;         // the list's selected row when the left button went down
};

}  // namespace zenk
