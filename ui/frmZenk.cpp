/*
 * The main window: a list of meetings with result reports in the data folder, and two report
 * panes, W above and K below, that show the selected meeting's reports, with a splitter between
 * the panes that is driven by mouse events the surface and the event filter pass on. The
 * constructor builds the controls, then the menus (which use the controls), then sets the folder.
 * Form_Load restores the window's bounds, the font and the window state from the settings, creates
 * the splitter and builds the list; Form_Unload writes those settings back. ResultFiles_ is kept
 * row for row with the list. While importing_ is set, every action that writes to the folder is
 * switched off and the window cannot be closed.
 */
#include "frmZenk.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QStatusBar>
#include <QStyle>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "AddArchives.h"
#include "ExportActions.h"
#include "ImportJrdb.h"
#include "RaceChart.h"
#include "ZenkPrint.h"
#include "fit.h"
#include "folder/appfolder.h"
#include "folder/findfolder.h"
#include "folder/names.h"
#include "folder/paths.h"
#include "folder/reportfiles.h"
#include "fonts.h"
#include "frmAbout.h"
#include "frmDownload.h"
#include "frmSeiseki.h"
#include "port.h"
#include "text/text.h"
#include "widgets.h"

namespace zenk {

namespace {

// Seven significant digits in 'g' form, which is about what a float holds: 1234.5 gives "1234.5",
// and 12345678 gives "1.234568e+07". Form_Load reads these back through SettingNumber.
QString SettingText(float value) { return QString::number(double(value), 'g', 7); }
// Written in this spelling; SettingTruth reads it back in any letter case.
QString TruthText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// The whole file decoded from Shift_JIS; "" when it cannot be read.
QString ReadReport(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A report that cannot be opened comes back empty, so its pane stays blank instead of showing
    // an error.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    // The byte count is passed along with the data, so a NUL inside the file does not cut the text
    // short.
    return Q(FromSjis(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

QString DeletionQuestion(const QString& label) {
    return label + QStringLiteral("を削除します。よろしいですか？");
}

}  // namespace

// Clears the list and refills it with the labels from the folder, as plain items. The prediction
// dialog calls this and then adds its own check boxes.
void ListArchives(QListWidget* list, const std::string& appFolder) {
    list->clear();
    for (const std::u16string& label : ListArchives(appFolder)) list->addItem(Q(label));
}

// Surrounding spaces are ignored, so " 12.5 " gives 12.5. Text that is not a number, including an
// empty string, gives nothing, and so does an infinite or NaN result. Callers then fall back to
// their default.
std::optional<double> SettingNumber(const QString& text) {
    bool ok = false;
    double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// True and False are matched in any case, and any number also counts: "0" is false, while "-1" and
// "2.5" are true. Anything else gives nothing, so the caller keeps its fallback.
std::optional<bool> SettingTruth(const QString& text) {
    QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    if (auto number = SettingNumber(t)) return *number != 0;
    return std::nullopt;
}

// ---- Surface -------------------------------------------------------------------------

ZenkSurface::ZenkSurface(frmZenk* form) : QWidget(form), form_(form) {
    setObjectName(QStringLiteral("frmZenk"));
    // Without tracking, only moves with a button held would arrive here, and the splitter would
    // never see the pointer cross its band before a press.
    setMouseTracking(true);
    // The splitter's band is drawn over the panes as well as the gap.
    setProperty("clipControls", false);
    setAutoFillBackground(true);
}

void ZenkSurface::mousePressEvent(QMouseEvent* e) {
    // Press and release pass on the single button that changed.
    form_->Form_MouseDown(ButtonMask(e->button()), ShiftMask(e->modifiers()), e->position().x(), e->position().y());
}

void ZenkSurface::mouseMoveEvent(QMouseEvent* e) {
    // A move passes on every button held at the time (buttons(), not button()), because a move has
    // no button of its own.
    form_->Form_MouseMove(ButtonMask(e->buttons()), ShiftMask(e->modifiers()), e->position().x(), e->position().y());
}

void ZenkSurface::mouseReleaseEvent(QMouseEvent* e) {
    form_->Form_MouseUp(ButtonMask(e->button()), ShiftMask(e->modifiers()), e->position().x(), e->position().y());
}

void ZenkSurface::resizeEvent(QResizeEvent* e) {
    // The base handler runs first, so the surface already has its new size when Form_Resize sizes
    // the list and Picture1 from it.
    QWidget::resizeEvent(e);
    form_->Form_Resize();
}

// ---- Window --------------------------------------------------------------------------

frmZenk::frmZenk(ZenkOptions options) : options_(std::move(options)) {
    // When the options bring a Dialogs object the window uses it; otherwise it makes its own and
    // keeps it in ownDialogs_. dialogs_ points to whichever one is in use.
    if (!options_.dialogs) ownDialogs_ = std::make_unique<Dialogs>();
    dialogs_ = options_.dialogs ? options_.dialogs : ownDialogs_.get();
    setObjectName(QStringLiteral("frmZenk"));
    setWindowTitle(AppTitle());
    setWindowIcon(AppIcon());
    setAcceptDrops(true);
    InstallFontSubstitutes();
    // The controls must come first, because buildMenus reads txtK, txtW and lstFiles.
    buildControls();
    buildMenus();
    // Created before setAppFolder below, which writes the folder's name into it.
    lblFolder = new QLabel(this);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    statusBar()->addPermanentWidget(lblFolder, 1);
    statusBar()->setSizeGripEnabled(true);
    // With remember false, the folder the window starts with is not saved as the last folder
    // chosen.
    setAppFolder(options_.appFolder, false);
    // The designed size. Form_Load can replace it from the settings later.
    resize(Px(kDesignWidth), Px(kDesignHeight));
}

frmZenk::~frmZenk() = default;

CHSplitter& frmZenk::HSplitter() {
    // Made on first use: sizing the window during start-up reaches it before Create.
    if (!splitter_) splitter_ = std::make_unique<CHSplitter>();
    return *splitter_;
}

void frmZenk::buildControls() {
    surface = new ZenkSurface(this);
    setCentralWidget(surface);

    // Hidden at all times. Form_Resize keeps it the size of the surface.
    Picture1 = new QWidget(surface);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, 0, Px(9375), Px(6495));
    Picture1->hide();

    cmdYosou = new QPushButton(QStringLiteral("予想(&Y)"), surface);
    cmdYosou->setObjectName(QStringLiteral("cmdYosou"));
    cmdYosou->setGeometry(Px(120), Px(120), Px(1215), Px(495));
    // Enter on the focused button presses it, as Space does.
    cmdYosou->setAutoDefault(true);
    connect(cmdYosou, &QPushButton::clicked, this, [this] { cmdYosou_Click(); });
    // The button grows with its caption in a larger desktop font; the list keeps its place.
    cmdYosou->resize(cmdYosou->size().expandedTo(TextRoom(cmdYosou)));

    lstFiles = new QListWidget(surface);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    // Starts below the Yosou button. Form_Resize stretches its height down to the bottom of the
    // surface.
    lstFiles->setGeometry(0, Px(720), Px(1575), Px(5640));
    lstFiles->setToolTip(QStringLiteral("予想結果ファイル一覧"));
    lstFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFiles->setUniformItemSizes(true);
    // The filter records the row at each left press, and turns the right button into the list's
    // pop-up.
    lstFiles->viewport()->installEventFilter(this);
    // Also fires when RefreshFileList clears the list (row -1, which lstFiles_Click ignores) and
    // when it then selects row 0, which loads the first meeting's reports.
    connect(lstFiles, &QListWidget::currentRowChanged, this, [this] { lstFiles_Click(); });

    // A label ("9805175 - 東京") fits the list in a larger desktop font too: the list then
    // grows and the panes start further right, the designed gap kept.
    const int labelWidth = lstFiles->fontMetrics().horizontalAdvance(QStringLiteral("0000000 - 札幌")) +
                           lstFiles->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * lstFiles->frameWidth() + 8;
    // Only ever grows: a small font keeps the designed width.
    lstFiles->resize(std::max(lstFiles->width(), labelWidth), lstFiles->height());
    // The designed gap, 1680 - 1575, is measured from the list's actual right edge. A list 20 px
    // wider therefore moves both panes 20 px to the right.
    const int paneLeft = lstFiles->width() + Px(1680 - 1575);

    QFont paneFont = DefaultPaneFont();
    txtW = new ReportPane(QStringLiteral("txtW"), false, surface);
    txtW->setGeometry(paneLeft, 0, Px(7695), Px(2895));
    txtK = new ReportPane(QStringLiteral("txtK"), true, surface);
    txtK->setGeometry(paneLeft, Px(3000), Px(7695), Px(3375));
    for (ReportPane* pane : {txtW, txtK}) {
        pane->setFont(paneFont);
        // The viewport's filter handles the right-button pop-up and tells the splitter when the
        // pointer has moved inside the text.
        pane->viewport()->installEventFilter(this);
        // The sizing pointer belongs to the bar alone: a pane's frame and scroll bars keep
        // the normal pointer, and entering them ends the splitter's pointer.
        pane->setCursor(Qt::ArrowCursor);
        for (QWidget* part : {static_cast<QWidget*>(pane), static_cast<QWidget*>(pane->verticalScrollBar()),
                              static_cast<QWidget*>(pane->horizontalScrollBar())})
            part->installEventFilter(this);
    }
    // A click on the meeting already selected reads its reports again, as any click does.
    connect(lstFiles, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click that changes the row has already been handled through currentRowChanged. Only
        // when the row is the one recorded at the press is it read again here, so no click loads
        // the reports twice.
        if (lstFiles->row(item) == rowAtPress_) lstFiles_Click();
    });
}

void frmZenk::buildMenus() {
    // Makes a named action with an optional shortcut and calls the given member function on this
    // window when the action is triggered.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, void (frmZenk::*slot)(),
                       const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return action;
    };
    auto menu = [](QMenu* m, const char* name) { m->setObjectName(QLatin1String(name)); return m; };

    mnuFile = menu(menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)")), "mnuFile");
    mnuFileFind = item(mnuFile, "mnuFileFind", QStringLiteral("ﾌｧｲﾙの再検索(&O)"), &frmZenk::RefreshFileList,
                       QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileDel = item(mnuFile, "mnuFileDel", QStringLiteral("結果ﾌｧｲﾙの削除(&D)"), &frmZenk::mnuFileDel_Click);
    mnuPrint = item(mnuFile, "mnuPrint", QStringLiteral("印刷(&P)"), &frmZenk::mnuPrint_Click,
                    QKeySequence(Qt::CTRL | Qt::Key_P));
    // Export, PDF and print preview of the selected meeting.
    exportActions = new ExportActions(
        this, *dialogs_,
        [this] { return SelectedMeeting(); },
        [this] { return ExportActions::Texts{txtW->toPlainText(), txtK->toPlainText()}; });
    exportActions->addTo(mnuFile);
    mnuFile->addSeparator();
    mnuFileFolder = item(mnuFile, "mnuFileFolder", QStringLiteral("データフォルダーの選択(&D)..."),
                         &frmZenk::mnuFileFolder_Click);
    mnuFileAdd = item(mnuFile, "mnuFileAdd", QStringLiteral("アーカイブの追加(&A)..."), &frmZenk::mnuFileAdd_Click);
    // A file dialog takes several files but no folder, so a folder of JRDB data has an
    // item of its own.
    mnuFileImport = item(mnuFile, "mnuFileImport", QStringLiteral("JRDBデータの取り込み(&J)..."),
                         &frmZenk::mnuFileImport_Click);
    mnuFileImportFolder = item(mnuFile, "mnuFileImportFolder", QStringLiteral("JRDBデータの取り込み（フォルダー）(&F)..."),
                               &frmZenk::mnuFileImportFolder_Click);
    mnuFileDownload = item(mnuFile, "mnuFileDownload", QStringLiteral("JRDBからダウンロード(&W)..."),
                           &frmZenk::mnuFileDownload_Click);
    mnuFileSeiseki = item(mnuFile, "mnuFileSeiseki", QStringLiteral("成績(&R)..."), &frmZenk::mnuFileSeiseki_Click);
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("終了(&X)"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    // Closing goes through closeEvent, which refuses during an import and otherwise saves the
    // settings.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    // Delete and Print are switched on or off each time the menu opens.
    connect(mnuFile, &QMenu::aboutToShow, this, [this] { mnuFile_Open(); });

    mnuEdit = menu(menuBar()->addMenu(QStringLiteral("編集(&E)")), "mnuEdit");
    mnuCopy = item(mnuEdit, "mnuCopy", QStringLiteral("コピー(&C)"), &frmZenk::mnuCopy_Click,
                   QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuAllSelect = item(mnuEdit, "mnuAllSelect", QStringLiteral("全て選択(&A)"), &frmZenk::mnuAllSelect_Click);
    mnuEdit->addSeparator();
    mnuFont = item(mnuEdit, "mnuFont", QStringLiteral("フォント(&F)..."), &frmZenk::mnuFont_Click);
    // Marks in colour in the K pane, the PDF, the preview and the print; kept in the settings.
    mnuColourMarks = mnuEdit->addAction(QStringLiteral("印を色で表示(&M)"));
    mnuColourMarks->setObjectName(QStringLiteral("mnuColourMarks"));
    mnuColourMarks->setCheckable(true);
    {
        // The Zenk/ColourMarks key sits in the same Zenk group that Form_Load and Form_Unload use.
        // A missing or unreadable value means off.
        QSettings store(options_.settingsFile, QSettings::IniFormat);
        const bool on = SettingTruth(store.value(QStringLiteral("Zenk/ColourMarks")).toString()).value_or(false);
        // Set before the toggled signal is connected below, so restoring the state does not write
        // it back to the file.
        mnuColourMarks->setChecked(on);
        txtK->setColourMarks(on);
    }
    connect(mnuColourMarks, &QAction::toggled, this, [this](bool on) {
        txtK->setColourMarks(on);
        // Each toggle is saved at once, not when the window closes.
        QSettings store(options_.settingsFile, QSettings::IniFormat);
        store.setValue(QStringLiteral("Zenk/ColourMarks"), TruthText(on));
    });
    // Read at export time, so the export always follows the menu's current check.
    exportActions->colourMarks = [this] { return mnuColourMarks->isChecked(); };
    // The race chart over the K pane, for the selected meeting.
    raceChart = new RaceChartPane(txtK, lstFiles, [this] { return SelectedMeeting(); }, [this] { return folder(); });
    raceChart->addTo(mnuEdit);

    mnuHelp = menu(menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)")), "mnuHelp");
    mnuHelpTopic = item(mnuHelp, "mnuHelpTopic", QStringLiteral("ﾄﾋﾟｯｸの検索(&H)..."), &frmZenk::mnuHelpTopic_Click);
    mnuHelp->addSeparator();
    mnuAbout = item(mnuHelp, "mnuAbout", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)..."), &frmZenk::mnuAbout_Click);
    // F1 anywhere in the window opens the help guide; the menu item keeps its own caption.
    helpKey = new QAction(this);
    helpKey->setObjectName(QStringLiteral("helpKey"));
    helpKey->setShortcut(QKeySequence(Qt::Key_F1));
    helpKey->setShortcutContext(Qt::WindowShortcut);
    addAction(helpKey);
    connect(helpKey, &QAction::triggered, this, [this] { mnuHelpTopic_Click(); });

    // The two pop-ups are menus of their own that never stand in the menu bar.
    mnuPopUpText = menu(new QMenu(QStringLiteral("テキストポップ"), this), "mnuPopUpText");
    mnuPopCopy = item(mnuPopUpText, "mnuPopCopy", QStringLiteral("コピー(&C)"), &frmZenk::mnuCopy_Click);
    mnuPopUpText->addSeparator();
    mnuPopAllSelect = item(mnuPopUpText, "mnuPopAllSelect", QStringLiteral("全て選択(&A)"), &frmZenk::mnuAllSelect_Click);

    mnuPopUpList = menu(new QMenu(QStringLiteral("リストポップアップ"), this), "mnuPopUpList");
    mnuPopFileFind = item(mnuPopUpList, "mnuPopFileFind", QStringLiteral("ファイルの再検索(&O)"), &frmZenk::RefreshFileList);
    mnuPopUpList->addSeparator();
    mnuPopListDel = item(mnuPopUpList, "mnuPopListDel", QStringLiteral("削除(&D)"), &frmZenk::mnuFileDel_Click);
}

// ---- Start-up and shutdown -------------------------------------------------------------

bool frmZenk::Form_Load() {
    // Restores a minimized window before its geometry is set. The stored state is applied at the
    // end.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);

    QSettings store(options_.settingsFile, QSettings::IniFormat);
    store.beginGroup(QStringLiteral("Zenk"));
    // A missing key gives nothing. An INI value such as 1,5 comes back as a string list, and
    // joining it with commas gives back the text "1,5".
    auto text = [&](const char* key) -> std::optional<QString> {
        QVariant v = store.value(QLatin1String(key));
        if (!v.isValid()) return std::nullopt;
        return v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
    };
    // With positive set, zero or a negative number counts as missing. A stored Width of "0"
    // therefore keeps the current width.
    auto number = [&](const char* key, double fallback, bool positive = false) {
        auto t = text(key);
        auto n = t ? SettingNumber(*t) : std::nullopt;
        return n && (!positive || *n > 0) ? *n : fallback;
    };
    auto truth = [&](const char* key, bool fallback) {
        auto t = text(key);
        auto b = t ? SettingTruth(*t) : std::nullopt;
        return b ? *b : fallback;
    };

    // Before the window is on a screen, the primary screen is used.
    QRect screenRect = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry();
    double screenWidth = Tw(screenRect.width()), screenHeight = Tw(screenRect.height());
    // Position first, so its defaults centre the designed size.
    move(Px(number("Left", (screenWidth - Tw(width())) / 2)), y());
    move(x(), Px(number("Top", (screenHeight - Tw(height())) / 2)));
    // Width and height are set one at a time, each keeping the other's current value.
    resize(Px(number("Width", Tw(width()), true)), height());
    resize(width(), Px(number("Height", Tw(height()), true)));

    QFont current = txtK->font();
    QFont font = current;
    QString name = text("FontName").value_or(current.family());
    // An empty stored name keeps the current family, as a missing one does.
    font.setFamily(name.isEmpty() ? current.family() : name);
    font.setPointSizeF(number("FontSize", current.pointSizeF(), true));
    font.setBold(truth("FontBold", current.bold()));
    font.setItalic(truth("FontItalic", current.italic()));
    txtW->setFont(font);
    // Both panes get the same font; Form_Unload saves the font from txtK.
    txtK->setFont(font);

    // A stored position past 90% of the screen would leave the window almost off screen. On a
    // 1920-pixel-wide screen, any x above 1728 goes back to 0.
    if (x() > 0.9 * screenRect.width()) move(0, y());
    if (y() > 0.9 * screenRect.height()) move(x(), 0);

    // A splitter that cannot be created is reported, and Form_Load returns false before the list
    // is built.
    if (!HSplitter().Create(txtW, txtK, 4, true, true)) {
        dialogs_->message(this, QStringLiteral("Can't create splitter"), AppTitle(), QMessageBox::NoIcon);
        return false;
    }
    // The first full build of the list; setAppFolder only refreshes it once the splitter exists.
    RefreshFileList();

    // By default the window keeps its current maximized state. 2 maximizes and 1 minimizes; any
    // other number, or a value that is not a number, gives a normal window.
    int state = int(number("State", isMaximized() ? 2 : 0));
    if (state == 2) setWindowState(Qt::WindowMaximized);
    else if (state == 1) setWindowState(Qt::WindowMinimized);
    else setWindowState(Qt::WindowNoState);
    return true;
}

void frmZenk::closeEvent(QCloseEvent* e) {
    // The import returns to the window; it stays until then (a cancelled import ends at
    // its next safe point).
    if (importing_) {
        e->ignore();
        return;
    }
    Form_Unload();
    e->accept();
}

void frmZenk::Form_Unload() {
    // Only the first call writes anything, so later calls change nothing.
    if (unloaded_) return;
    unloaded_ = true;
    QSettings store(options_.settingsFile, QSettings::IniFormat);
    store.beginGroup(QStringLiteral("Zenk"));
    // A minimized window counts as a normal one; the bounds stored are always the
    // restored ones, so a maximized window comes back maximized over its own bounds.
    int state = !isMinimized() && isMaximized() ? 2 : 0;
    store.setValue(QStringLiteral("State"), QString::number(state));
    // An invalid normalGeometry falls back to the current geometry.
    QRect normal = normalGeometry();
    if (!normal.isValid()) normal = geometry();
    // geometry() is the inner area and pos() the outer frame. For a frame at (100, 80) and an
    // inner area at (108, 111), the offset is (8, 31), and the stored Left and Top are the frame's
    // corner, which is what move() in Form_Load places.
    QPoint frameOffset = geometry().topLeft() - pos();
    // Written as float text through SettingText and read back by number() in Form_Load.
    store.setValue(QStringLiteral("Left"), SettingText(float(Tw(normal.x() - frameOffset.x()))));
    store.setValue(QStringLiteral("Top"), SettingText(float(Tw(normal.y() - frameOffset.y()))));
    store.setValue(QStringLiteral("Width"), SettingText(float(Tw(normal.width()))));
    store.setValue(QStringLiteral("Height"), SettingText(float(Tw(normal.height()))));
    QFont font = txtK->font();
    store.setValue(QStringLiteral("FontName"), font.family());
    store.setValue(QStringLiteral("FontSize"), SettingText(float(font.pointSizeF())));
    store.setValue(QStringLiteral("FontBold"), TruthText(font.bold()));
    store.setValue(QStringLiteral("FontItalic"), TruthText(font.italic()));
    store.endGroup();
    store.sync();
    // Calls the help with the same file that mnuHelpTopic_Click opens, this time with kHelpQuit.
    dialogs_->help(this, QStringLiteral("Vedurar.hlp"), kHelpQuit);
}

// ---- Layout and the splitter ------------------------------------------------------------

void frmZenk::Form_Resize() {
    // The splitter gets every resize. The list and Picture1 are only resized when the window is
    // not minimized.
    HSplitter().HSplitter_Resize();
    if (isMinimized()) return;
    // A surface lower than the list's top leaves the list with no height rather than a
    // negative one.
    lstFiles->resize(lstFiles->width(), std::max(0, surface->height() - lstFiles->y()));
    Picture1->resize(surface->size());
}

void frmZenk::Form_MouseDown(int button, int shift, double X, double Y) {
    HSplitter().HSplitter_MouseDown(button, shift, X, Y);
}
void frmZenk::Form_MouseMove(int button, int shift, double X, double Y) {
    HSplitter().HSplitter_MouseMove(button, shift, X, Y);
}
void frmZenk::Form_MouseUp(int button, int shift, double X, double Y) {
    HSplitter().HSplitter_MouseUp(button, shift, X, Y);
}

bool frmZenk::eventFilter(QObject* watched, QEvent* e) {
    // Null for events that are not mouse events. The branches below check the event type before
    // they use it.
    auto* mouse = dynamic_cast<QMouseEvent*>(e);
    // The pane widgets themselves and their scroll bars, not their viewports. Entering or moving
    // over any of them takes the sizing pointer away from the splitter.
    const bool paneOutside = watched == txtW || watched == txtK || watched == txtW->verticalScrollBar() ||
                             watched == txtK->verticalScrollBar() || watched == txtW->horizontalScrollBar() ||
                             watched == txtK->horizontalScrollBar();
    if (paneOutside && (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove ||
                        e->type() == QEvent::HoverMove))
        HSplitter().HSplitter_MouseOff();
    // The filter runs before the list handles the press, so this is the row as it was before the
    // click. If row 3 is current, a click on row 3 reads it again at the itemClicked handler,
    // while a click on row 5 is loaded through currentRowChanged alone.
    if (watched == lstFiles->viewport() && e->type() == QEvent::MouseButtonPress && mouse &&
        mouse->button() == Qt::LeftButton)
        rowAtPress_ = lstFiles->currentRow();
    if (watched == txtW->viewport() || watched == txtK->viewport()) {
        if (e->type() == QEvent::MouseMove) HSplitter().HSplitter_MouseOff();
        // The right press is swallowed, so the pane's cursor and selection stay as they were; only
        // which pane was pressed is noted.
        if (e->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
            // The release goes to Picture1, which shows the window's own pop-up.
            PopupPane_ = watched == txtW->viewport() ? QStringLiteral("W") : QStringLiteral("K");
            return true;
        }
        // The release that goes with a noted press opens the text pop-up and is swallowed too.
        if (e->type() == QEvent::MouseButtonRelease && !PopupPane_.isEmpty()) {
            Picture1_MouseUp(ButtonMask(mouse->button()), mouse->globalPosition().toPoint());
            return true;
        }
    } else if (watched == lstFiles->viewport() && mouse && mouse->button() == Qt::RightButton) {
        // The right button never changes the selection; its release opens the list's pop-up.
        if (e->type() == QEvent::MouseButtonRelease)
            dialogs_->popup(mnuPopUpList, mouse->globalPosition().toPoint());
        // Press, release and double-click are all consumed, so the list never sees the right
        // button.
        return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
               e->type() == QEvent::MouseButtonDblClick;
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmZenk::Picture1_MouseUp(int button, const QPoint& globalPos) {
    // Only after a right press on a pane. The pane gets the focus so that Copy and Select All,
    // which act on the focused pane, apply to it. Copy is on only when there is a selection.
    if (button == kRightButton && (PopupPane_ == QLatin1String("K") || PopupPane_ == QLatin1String("W"))) {
        ReportPane* pane = PopupPane_ == QLatin1String("W") ? txtW : txtK;
        pane->setFocus(Qt::PopupFocusReason);
        mnuPopCopy->setEnabled(pane->textCursor().hasSelection());
        PopupPane_.clear();
        dialogs_->popup(mnuPopUpText, globalPos);
    }
    // Cleared on every path, so a stale pane never carries over to a later release.
    PopupPane_.clear();
}

// ---- The data folder and adding archives ---------------------------------------------------

void frmZenk::setAppFolder(const QString& folder, bool remember) {
    // Kept as an absolute path. appFolder_ is the same path with a trailing separator, which is
    // the form the archive listing and the prediction dialog get.
    options_.appFolder = QDir(folder).absolutePath();
    appFolder_ = WithTrailingSep(options_.appFolder.toStdString());
    // Help is looked for in the data folder, then next to the program, then in ../share/zenk
    // relative to it.
    dialogs_->setHelpFolders({options_.appFolder, QCoreApplication::applicationDirPath(),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zenk")});
    lblFolder->setText(QStringLiteral("データフォルダー: ") + QDir::toNativeSeparators(options_.appFolder));
    // Only folders the user picks are written to the last-folder file.
    if (remember) WriteLastFolder(lastFolderFile(), options_.appFolder.toStdString());
    if (splitter_) RefreshFileList();   // at start-up the list is built by Form_Load
}

std::string frmZenk::lastFolderFile() const {
    // An explicit lastFolderFile option wins. Otherwise the file is named from the folder of the
    // settings file.
    if (!options_.lastFolderFile.isEmpty()) return options_.lastFolderFile.toStdString();
    return LastFolderFile(QFileInfo(options_.settingsFile).absolutePath().toStdString());
}

bool frmZenk::CheckDataFolder() {
    // Asks again until the tables are present or the user chooses to go on. Each pass reads
    // folder() again, because the choices can change the folder. A cancelled folder choice, a
    // failed sample copy or a download all lead back to the check.
    for (;;) {
        const AppFolder app = folder();
        std::vector<std::string> missing = app.missingTables();
        if (missing.empty()) return true;
        QString text = Q(app.missingTablesText(missing)) +
                       QStringLiteral("\n\n基準表のある別のフォルダーを選ぶか、付属のサンプルのコピーを開いてください。"
                                      "JRDBの会員なら、データをダウンロードして基準表を作れます。");
        QStringList buttons{QStringLiteral("フォルダーを選ぶ(&F)..."), QStringLiteral("サンプルを開く(&S)"),
                            QStringLiteral("JRDBからダウンロード(&W)..."), QStringLiteral("このまま続ける(&C)")};
        int answer = dialogs_->choose(this, text, AppTitle(), QMessageBox::Warning, buttons, 0);
        if (answer == 0) {
            QString chosen = dialogs_->chooseFolder(this, QStringLiteral("データフォルダーの選択"), options_.appFolder);
            if (!chosen.isEmpty()) setAppFolder(chosen, true);
        } else if (answer == 1) {
            if (options_.bundledSample.isEmpty() ||
                !OpenSampleCopy(options_.bundledSample.toStdString(), options_.sampleCopy.toStdString())) {
                dialogs_->message(this, QStringLiteral("サンプルを ") + options_.sampleCopy +
                                            QStringLiteral(" にコピーできませんでした。"),
                                  AppTitle(), QMessageBox::Warning);
                continue;
            }
            setAppFolder(options_.sampleCopy, true);
        } else if (answer == 2) {
            mnuFileDownload_Click();
        } else {
            return false;
        }
    }
}

void frmZenk::mnuFileFolder_Click() {
    QString chosen = dialogs_->chooseFolder(this, QStringLiteral("データフォルダーの選択"), options_.appFolder);
    if (chosen.isEmpty()) return;
    setAppFolder(chosen, true);
    // The result is not used: the check only warns and offers its choices.
    CheckDataFolder();
}

void frmZenk::mnuFileAdd_Click() {
    const QString extension = QLatin1String(kArchiveExtension);
    QStringList files = dialogs_->chooseFiles(this, QStringLiteral("アーカイブの追加"), QDir::homePath(),
                                              QStringLiteral("LZH アーカイブ (*%1 *%2)").arg(extension, extension.toUpper()));
    if (!files.isEmpty()) AddArchiveFiles(files);
}

int frmZenk::AddArchiveFiles(const QStringList& files) {
    int taken = AddArchives(this, *dialogs_, folder(), files);
    // The message stays for 10 seconds. The list is refreshed even when nothing was taken.
    if (taken > 0)
        statusBar()->showMessage(QStringLiteral("アーカイブを %1 件追加しました。「予想(Y)」で予想できます。").arg(taken), 10000);
    RefreshFileList();
    return taken;
}

void frmZenk::mnuFileImport_Click() {
    QStringList files =
        dialogs_->chooseFiles(this, QStringLiteral("JRDBデータの取り込み"), QDir::homePath(), JrdbFileFilter());
    if (!files.isEmpty()) ImportJrdbFiles(files);
}

void frmZenk::mnuFileImportFolder_Click() {
    QString chosen = dialogs_->chooseFolder(this, QStringLiteral("JRDBデータのフォルダーの選択"), QDir::homePath());
    if (!chosen.isEmpty()) ImportJrdbFiles({chosen});
}

bool frmZenk::ImportJrdbFiles(const QStringList& inputs) {
    // Refuses a second import while one is running, and an empty input. Otherwise it returns true
    // whatever the import achieved.
    if (importing_ || inputs.isEmpty()) return false;
    // Switches off the folder actions and blocks closing for the length of the import.
    setImporting(true);
    const jrdb::ImportSummary summary = ImportJrdbData(this, *dialogs_, folder(), inputs);
    setImporting(false);
    if (!summary.meetings.empty())
        statusBar()->showMessage(
            QStringLiteral("JRDBデータから開催を %1 件書き出しました。「予想(Y)」で予想できます。").arg(summary.meetings.size()),
            10000);
    RefreshFileList();
    return true;
}

void frmZenk::mnuFileDownload_Click() {
    if (importing_) return;
    frmDownload download(this, *dialogs_, folder(), options_.settingsFile);
    // Lets whoever built the window adjust the download dialog before it is shown.
    if (prepareDownload_) prepareDownload_(download);
    // The fetch imports into the folder: the window keeps off it meanwhile, as for an import.
    setImporting(true);
    dialogs_->showModal(&download);
    setImporting(false);
    // Only an accepted dialog gets the message; the list is refreshed either way.
    if (download.result() == QDialog::Accepted)
        statusBar()->showMessage(QStringLiteral("JRDBからダウンロードしました。「予想(Y)」で予想できます。"), 10000);
    RefreshFileList();
}

void frmZenk::mnuFileSeiseki_Click() {
    frmSeiseki seiseki(this, *dialogs_, folder());
    dialogs_->showModal(&seiseki);
}

void frmZenk::setImporting(bool importing) {
    importing_ = importing;
    // These menu items and the Yosou button are the actions that write to the folder or read from
    // it.
    for (QAction* a : {mnuFileFolder, mnuFileAdd, mnuFileImport, mnuFileImportFolder, mnuFileDownload, mnuFileSeiseki})
        a->setEnabled(!importing);
    cmdYosou->setEnabled(!importing);
}

void frmZenk::dragEnterEvent(QDragEnterEvent* e) {
    // Offers the drop only when SortDropped finds archives or JRDB data in it.
    if (!importing_ && !SortDropped(e->mimeData()).empty()) e->acceptProposedAction();
}

void frmZenk::dropEvent(QDropEvent* e) {
    const DroppedData dropped = SortDropped(e->mimeData());
    if (importing_ || dropped.empty()) return;
    e->acceptProposedAction();
    // Archives are added straight away, before the import that is queued below.
    if (!dropped.archives.isEmpty()) AddArchiveFiles(dropped.archives);
    // After the drop has ended: the program the files came from waits for its end, and
    // must not wait for the whole import.
    if (!dropped.jrdb.isEmpty())
        QMetaObject::invokeMethod(this, [this, files = dropped.jrdb] { ImportJrdbFiles(files); }, Qt::QueuedConnection);
}

// ---- The result list ---------------------------------------------------------------------

void frmZenk::RefreshFileList() {
    // Cleared first, so no report of a meeting that has gone stays on screen.
    txtW->clear();
    txtK->clear();
    const AppFolder app = folder();
    app.settleLeftovers();   // a cut-off run's reports, settled before they are listed
    // Row i of the list always shows ResultFiles_[i]. lstFiles_Click, SelectedMeeting and
    // mnuFileDel all rely on that.
    ResultFiles_ = app.resultFiles();
    QStringList labels;
    labels.reserve(qsizetype(ResultFiles_.size()));
    for (const ZenkFile& entry : ResultFiles_) labels << Q(MeetingLabel(entry.name));
    lstFiles->clear();
    lstFiles->addItems(labels);
    // Selecting row 0 loads that meeting's reports through currentRowChanged.
    if (lstFiles->count() > 0) lstFiles->setCurrentRow(0);
}

void frmZenk::lstFiles_Click() {
    int row = lstFiles->currentRow();
    // Covers -1, which is no selection or a cleared list, and any row past the end of
    // ResultFiles_.
    if (row < 0 || row >= int(ResultFiles_.size())) return;
    txtK->clear();
    txtW->clear();
    const ZenkFile& entry = ResultFiles_[size_t(row)];
    // When the label does not name this entry, both panes are left empty and switched off.
    bool named = LabelNamesEntry(lstFiles->item(row)->text().toStdU16String(), entry);
    txtW->setEnabled(named);
    txtK->setEnabled(named);
    if (named) ShowResultFiles(entry);
}

const ZenkFile* frmZenk::SelectedMeeting() const {
    const int row = lstFiles->currentRow();
    if (row < 0 || row >= int(ResultFiles_.size())) return nullptr;
    const ZenkFile& entry = ResultFiles_[size_t(row)];
    // Export and the race chart get null for no selection or a label that names no entry.
    return LabelNamesEntry(lstFiles->item(row)->text().toStdU16String(), entry) ? &entry : nullptr;
}

void frmZenk::ShowResultFiles(const ZenkFile& entry) {
    // An empty path leaves its pane as cleared above.
    if (!entry.WFile.empty()) txtW->setPlainText(ReadReport(entry.WFile));
    if (!entry.KFile.empty()) txtK->setPlainText(ReadReport(entry.KFile));
}

void frmZenk::mnuFileDel_Click() {
    int row = lstFiles->currentRow();
    if (row < 0 || row >= int(ResultFiles_.size())) return;
    QString label = lstFiles->item(row)->text();
    auto answer = dialogs_->message(this, DeletionQuestion(label), AppTitle(), QMessageBox::Critical,
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    // Only the line's own meeting: a label can begin with another meeting's key.
    const ZenkFile entry = ResultFiles_[size_t(row)];
    if (LabelNamesEntry(label.toStdU16String(), entry)) {
        // Under the folder's run lock: a run on the folder (zenk-cli predict) keeps it.
        const RemoveResult removed = folder().removeReports(entry.name);
        if (!removed.removed())
            dialogs_->message(this, Q(removed.reason), AppTitle(), QMessageBox::Warning);
    }
    // Rebuilt after an attempted removal, whether it worked or not.
    RefreshFileList();
}

// ---- Menus ---------------------------------------------------------------------------------

void frmZenk::mnuFile_Open() {
    // The state is taken from the current row at the moment the menu opens.
    bool selected = lstFiles->currentRow() >= 0;
    mnuFileDel->setEnabled(selected);
    mnuPrint->setEnabled(selected);
}

void frmZenk::mnuPrint_Click() {
    // The item's state is only refreshed when the menu opens; Ctrl+P can come later.
    if (lstFiles->currentRow() < 0) return;
    ZenkPrint();
}

void frmZenk::ZenkPrint() {
    QString w = txtW->toPlainText(), k = txtK->toPlainText();
    // Nothing is printed when both panes are empty.
    if (w.isEmpty() && k.isEmpty()) return;
    std::unique_ptr<QPrinter> printer = dialogs_->defaultPrinter();
    if (!printer) {
        dialogs_->message(this, QStringLiteral("印刷できるプリンタがありません。\nプリンタを設定してから印刷してください。"),
                          AppTitle(), QMessageBox::Warning);
        return;
    }
    // Printed in the default pane font, not the font chosen for the panes, with colour marks as
    // the menu currently shows them.
    if (!PrintReports(*printer, w, k, DefaultPaneFont(), mnuColourMarks->isChecked()))
        dialogs_->message(this, QStringLiteral("印刷できませんでした。"), AppTitle(), QMessageBox::Warning);
}

ReportPane* frmZenk::focusedPane() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return nullptr;
    // Matched by object name, which is the name the panes were given when they were built. Any
    // other focus gives null, and then Copy and Select All do nothing.
    if (focus->objectName() == QLatin1String("txtK")) return txtK;
    if (focus->objectName() == QLatin1String("txtW")) return txtW;
    return nullptr;
}

void frmZenk::mnuCopy_Click() {
    ReportPane* pane = focusedPane();
    if (!pane || !pane->textCursor().hasSelection()) return;
    // Only the selected text, as plain text.
    QApplication::clipboard()->setText(pane->textCursor().selection().toPlainText());
}

void frmZenk::mnuAllSelect_Click() {
    if (ReportPane* pane = focusedPane()) pane->selectAll();
}

void frmZenk::mnuFont_Click() {
    QFont font = txtK->font();
    QString error;
    // False means the dialog was cancelled or failed. A message is shown only when it failed with
    // an error text.
    if (!dialogs_->chooseFont(this, font, error)) {
        if (!error.isEmpty()) dialogs_->message(this, error, AppTitle(), QMessageBox::Warning);
        return;
    }
    // Only family, size, bold and italic are taken over; each pane keeps its other font settings.
    // Form_Unload saves them when the window closes.
    for (ReportPane* pane : {txtW, txtK}) {
        QFont f = pane->font();
        f.setBold(font.bold());
        f.setItalic(font.italic());
        f.setFamily(font.family());
        f.setPointSizeF(font.pointSizeF());
        pane->setFont(f);
    }
}

void frmZenk::mnuHelpTopic_Click() { dialogs_->help(this, QStringLiteral("Vedurar.hlp"), kHelpFinder); }

void frmZenk::mnuAbout_Click() {
    frmAbout about(this, *dialogs_);
    dialogs_->showModal(&about);
}

void frmZenk::cmdYosou_Click() {
    // The import holds the folder: a run would wait for it and then be refused.
    if (importing_) {
        dialogs_->message(this, QStringLiteral("JRDBデータの取り込み中です。取り込みが終わってから予想してください。"),
                          AppTitle(), QMessageBox::Information);
        return;
    }
    // Set through setPredictionDialog. Without it nothing opens, but the list is still refreshed.
    if (predictionDialog_) predictionDialog_(this);
    // A run may have written new reports.
    RefreshFileList();
}

}  // namespace zenk
