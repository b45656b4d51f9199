// The prediction dialog: the downloaded meeting archives with a check box each, from which
// predictions are started, scratches recorded and archives deleted.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <functional>
#include <memory>
#include <string>

#include "dialogs.h"
#include "input/torikesi.h"
#include "predict/run.h"

namespace zenk {

class frmZenk;
class frmTORIKESI;

class frmYosou : public QDialog {
public:
    // One prediction over the archive `key`, reporting to `host`. RunPrediction by default;
    // tests put a recorder in its place.
    using Runner = std::function<RunSummary(const std::u16string& key, Host& host)>;

    frmYosou(QWidget* parent, Dialogs& dialogs, const std::string& appFolder,
             ScratchCollection& scratches);
    ~frmYosou() override;

    void setRunner(Runner runner) { runner_ = std::move(runner); }
    // Whether a prediction is running now (its events pass through once per race).
    bool running() const { return running_; }

    void Form_Load();
    // Runs the prediction for every ticked entry in list order; the number of entries
    // processed.
    int16_t RunSelected();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdTorikesi_Click();
    void cmdDel_Click();

    QListWidget* lstJraData;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* Label1;
    QPushButton* cmdTorikesi;
    QPushButton* cmdDel;
    QStatusBar* stbStatus;
    QLabel* Panel1;   // the archive being processed
    QLabel* Panel2;   // the run's progress panel

    // The scratch dialog while it is open (for whoever answers it), else null.
    frmTORIKESI* scratchDialog() const { return scratchDialog_; }

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    // Archives dropped on the dialog go into JraData and appear in the list.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // The buttons that start or end something, off while a run or a deletion is going on.
    void setBusy(bool busy);
    bool ticked(int row) const;
    // The archive key of a ticked entry; nothing, after telling the user, when its label
    // names no archive of its own.
    std::optional<std::u16string> entryKey(int row, const QString& refusal);

    Dialogs& dialogs_;
    std::string appFolder_;
    ScratchCollection& scratches_;
    std::unique_ptr<RunState> state_;
    Runner runner_;
    bool running_ = false;
    frmTORIKESI* scratchDialog_ = nullptr;
};

// Plugs the prediction dialog into the main window's "予想(&Y)" button. The dialog works
// on the window's application folder and the session's scratches, which must outlive
// the window.
void InstallPredictionDialog(frmZenk& window, ScratchCollection& scratches);

}  // namespace zenk
