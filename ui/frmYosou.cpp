#include "frmYosou.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QShowEvent>
#include <algorithm>
#include <optional>

#include "AddArchives.h"
#include "YosouHost.h"
#include "frmTORIKESI.h"
#include "frmZenk.h"
#include "widgets.h"
#include "fit.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "folder/names.h"
#include "port.h"
#include "text/text.h"

namespace zenk {
namespace {

const QString kDone = QStringLiteral("予想終了");

// The dialog's buttons are all of one size. A focused button takes Enter for itself;
// elsewhere Enter is "予想", the default.
QPushButton* YosouButton(QWidget* parent, const char* name, const QString& caption, int left, int top) {
    QPushButton* button = MakeButton(parent, name, caption, left, top, 1215, 495);
    button->setAutoDefault(true);
    return button;
}

// The archive's file name behind a list label, with the extension the list looks for.
QString ArchiveFileOfLabel(const QString& label) {
    return Q(LabelArchiveName(label.toStdU16String())) + QLatin1String(kArchiveExtension);
}

// The hourglass for one entry of a run or a deletion round.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// A question or message over the dialog, with the ordinary pointer while it waits.
QMessageBox::StandardButton Ask(Dialogs& dialogs, QWidget* owner, const QString& text, QMessageBox::Icon icon,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    auto answer = dialogs.message(owner, text, AppTitle(), icon, buttons, defaultButton);
    QApplication::restoreOverrideCursor();
    return answer;
}

}  // namespace

frmYosou::frmYosou(QWidget* parent, Dialogs& dialogs, const std::string& appFolder,
                   ScratchCollection& scratches)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs), appFolder_(appFolder), scratches_(scratches) {
    setObjectName(QStringLiteral("frmYosou"));
    setWindowTitle(QStringLiteral("予想"));
    setFixedSize(Px(4590), Px(3990));
    setAcceptDrops(true);

    lstJraData = new QListWidget(this);
    lstJraData->setObjectName(QStringLiteral("lstJraData"));
    lstJraData->setGeometry(Px(120), Px(120), Px(2775), Px(3420));
    // The engine gives the archives in list order.
    lstJraData->setSelectionMode(QAbstractItemView::SingleSelection);

    cmdOK = YosouButton(this, "cmdOK", QStringLiteral("予想"), 3240, 120);
    cmdOK->setDefault(true);
    cmdCancel = YosouButton(this, "cmdCancel", QStringLiteral("閉じる"), 3240, 720);

    Label1 = new QLabel(QStringLiteral("予想を行う対象を選んで予想ボタンを押してください。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Px(3000), Px(1320), Px(1575), Px(615));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    // Taller where the installed font needs more lines: GrowToText below.

    cmdTorikesi = YosouButton(this, "cmdTorikesi", QStringLiteral("出走取消"), 3240, 2400);
    cmdDel = YosouButton(this, "cmdDel", QStringLiteral("元ﾃﾞｰﾀ削除"), 3240, 3120);

    stbStatus = new QStatusBar(this);
    stbStatus->setObjectName(QStringLiteral("stbStatus"));
    stbStatus->setSizeGripEnabled(false);
    stbStatus->setGeometry(0, height() - Px(375), width(), Px(375));
    Panel1 = new QLabel(stbStatus);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(Px(1800));
    Panel2 = new QLabel(stbStatus);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Panel 2 takes the rest of the bar.
    stbStatus->addWidget(Panel1);
    stbStatus->addWidget(Panel2, 1);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdTorikesi, &QPushButton::clicked, this, [this] { cmdTorikesi_Click(); });
    connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDel_Click(); });
    GrowToText(this);
}

frmYosou::~frmYosou() = default;

void frmYosou::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) Form_Load();
}

void frmYosou::dragEnterEvent(QDragEnterEvent* e) {
    if (!running_ && cmdDel->isEnabled() && !DroppedArchives(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void frmYosou::dropEvent(QDropEvent* e) {
    QStringList files = DroppedArchives(e->mimeData());
    if (running_ || !cmdDel->isEnabled() || files.isEmpty()) return;
    e->acceptProposedAction();
    // Ticks are kept for the archives that were already listed.
    QStringList ticks;
    for (int i = 0; i < lstJraData->count(); ++i)
        if (ticked(i)) ticks << lstJraData->item(i)->text();
    if (AddArchives(this, dialogs_, AppFolder(appFolder_), files) == 0) return;
    Form_Load();
    for (int i = 0; i < lstJraData->count(); ++i)
        if (ticks.contains(lstJraData->item(i)->text())) lstJraData->item(i)->setCheckState(Qt::Checked);
}

void frmYosou::Form_Load() {
    ListArchives(lstJraData, appFolder_);
    for (int i = 0; i < lstJraData->count(); ++i) {
        QListWidgetItem* item = lstJraData->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

bool frmYosou::ticked(int row) const { return lstJraData->item(row)->checkState() == Qt::Checked; }

void frmYosou::setBusy(bool busy) {
    // The scratch dialog and the list too: a second run must not start from inside a run.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdOK, cmdCancel, cmdDel, cmdTorikesi, lstJraData})
        w->setEnabled(!busy);
}

std::optional<std::u16string> frmYosou::entryKey(int row, const QString& refusal) {
    const QString label = lstJraData->item(row)->text();
    if (std::optional<std::u16string> key = LabelArchiveKey(label.toStdU16String())) return key;
    // Its first 7 characters could be another meeting's key: that archive is not touched.
    Ask(dialogs_, this,
        QLatin1String(kArchiveFolder) + QStringLiteral(" の ") + ArchiveFileOfLabel(label) +
            QStringLiteral(" は、名前が日付6桁と競馬場の番号1桁の7文字ではないため、") + refusal,
        QMessageBox::Warning);
    return std::nullopt;
}

int16_t frmYosou::RunSelected() {
    setBusy(true);
    running_ = true;
    int16_t count = 0;
    YosouHost host(this, Panel2, dialogs_);
    for (int i = 0; i < lstJraData->count(); ++i) {
        {
            Hourglass hourglass;
            if (ticked(i)) {
                Panel1->setText(lstJraData->item(i)->text());
                if (std::optional<std::u16string> key = entryKey(i, QStringLiteral("予想できません。"))) {
                    if (runner_) {
                        runner_(*key, host);
                    } else {
                        if (!state_) state_ = std::make_unique<RunState>();
                        RunPrediction(*state_, appFolder_, *key, host, scratches_);
                    }
                    ++count;
                }
            }
        }
        Panel1->setText(kDone);
    }
    // What the runs had to say about their tables, once, after the last of them.
    host.showRemarks();
    running_ = false;
    setBusy(false);
    return count;
}

void frmYosou::cmdOK_Click() {
    if (RunSelected() > 0) accept();
}

void frmYosou::cmdCancel_Click() { reject(); }

void frmYosou::reject() {
    // Esc and the close box while a run or a deletion round is going on: the dialog stays.
    if (!cmdCancel->isEnabled()) return;
    QDialog::reject();
}

void frmYosou::cmdTorikesi_Click() {
    frmTORIKESI dialog(this, dialogs_, appFolder_, scratches_);
    dialog.fYosou = false;
    for (int i = 0; i < lstJraData->count(); ++i) {
        if (ticked(i)) {
            dialog.fYosou = true;
            break;
        }
    }
    scratchDialog_ = &dialog;
    dialogs_.showModal(&dialog);
    scratchDialog_ = nullptr;
    if (dialog.Result && RunSelected() > 0) accept();
}

void frmYosou::cmdDel_Click() {
    setBusy(true);
    const AppFolder app(appFolder_);
    bool busy = false;   // a run holds the folder: the round stops at the first refusal
    for (int i = 0; i < lstJraData->count() && !busy; ++i) {
        {
            Hourglass hourglass;
            if (ticked(i)) {
                if (std::optional<std::u16string> key = entryKey(i, QStringLiteral("削除できません。"))) {
                    auto answer = Ask(dialogs_, this, lstJraData->item(i)->text() + QStringLiteral("を削除します。"),
                                      QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                    // A file removed from outside meanwhile is simply gone already.
                    if (answer == QMessageBox::Yes) {
                        const RemoveResult removed = app.removeArchive(*key);
                        busy = removed.status == RemoveStatus::Busy;
                        if (!removed.removed()) Ask(dialogs_, this, Q(removed.reason), QMessageBox::Warning);
                    }
                }
            }
        }
        Panel1->setText(kDone);
    }
    setBusy(false);
    Form_Load();
}

void InstallPredictionDialog(frmZenk& window, ScratchCollection& scratches) {
    window.setPredictionDialog([&window, &scratches](QWidget* owner) {
        frmYosou dialog(owner, window.dialogs(), window.appFolder(), scratches);
        window.dialogs().showModal(&dialog);
    });
}

}  // namespace zenk
