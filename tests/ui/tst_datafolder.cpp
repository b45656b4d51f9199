// The window's data folder: what a folder without tables tells the user, choosing another
// folder or a copy of the sample, and taking archives in from the menu or by dropping them.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "folder/appfolder.h"
#include "folder/findfolder.h"
#include "LastFolder.h"
#include "frmYosou.h"
#include "frmZenk.h"
#include "gui_test_base.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// A folder with the sample's tables, archives and empty report folders.
QString SampleCopy(const QTemporaryDir& dir, const QString& name) {
    // An empty path comes back when OpenSampleCopy fails, so callers must check it before use.
    QString path = QDir(dir.path()).filePath(name);
    if (!OpenSampleCopy(ZENK_SAMPLE, path.toStdString())) return {};
    return path;
}

// The sample archive is copied under the name given, so a file's name and its content can differ.
// For example, "9805175.lzh" can hold the bytes of 9805165.lzh. The copy's result is not checked.
QString Download(const QTemporaryDir& dir, const QString& name, const char* sample = "9805175.lzh") {
    QDir(dir.path()).mkpath(QStringLiteral("downloads"));
    QString path = QDir(dir.path()).filePath(QStringLiteral("downloads/") + name);
    QFile::copy(QStringLiteral(ZENK_SAMPLE "/JraData/") + QLatin1String(sample), path);
    return path;
}

QStringList Entries(const QString& folder) {
    // Hidden is included, so a leftover hidden file also shows up when lists are compared before
    // and after.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Sends a drag of `files` and its drop; whether the drop was taken.
bool Drop(QWidget* target, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    // As with a real drag, the drop is sent only if the enter was accepted. A target that refuses
    // the enter never sees the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

}  // namespace

class tst_datafolder : public QObject {
    Q_OBJECT
private slots:
    void missingTablesAreNamedWithTheirPlace();
    void anotherFolderIsUsedAtOnceAndRemembered();
    void theLastChoiceOfEarlierVersionsIsCarriedOverOnce();
    void sampleCopyOpensApartFromTheUsersData();
    void archivesFromTheMenuAreCheckedAndReplacedOnlyOnYes();
    void droppedArchivesGoIntoJraData();
    void damagedArchivesAreRefusedWithoutAskingToReplace();
    void deletionQuestionHasJapaneseButtons();
};

void tst_datafolder::missingTablesAreNamedWithTheirPlace() {
    AppFolderFixture app;
    // Only KIJUN.DAT exists, so the message's first line must name the missing tables, such as
    // ZENK.DAT and KISYU.DAT, and leave KIJUN.DAT out.
    app.write(QStringLiteral("KIJUN.DAT"), QStringLiteral("x"));
    RecordingDialogs d;
    d.choiceAnswers = {3};   // go on without tables
    frmZenk form({app.path(), app.settingsFile(), &d});
    QVERIFY(form.Form_Load());
    // CheckDataFolder gives false when the user goes on without tables.
    QVERIFY(!form.CheckDataFolder());
    QCOMPARE(d.choices.size(), size_t(1));
    const QString text = d.choices[0].text;
    // The missing names are looked for on the first line only. The folder's absolute path may be
    // anywhere in the text.
    QString firstLine = text.section(u'\n', 0, 0);
    QVERIFY2(firstLine.contains(QStringLiteral("ZENK.DAT")) && firstLine.contains(QStringLiteral("KISYU.DAT")),
             qPrintable(text));
    QVERIFY2(!firstLine.contains(QStringLiteral("KIJUN.DAT")), qPrintable(text));
    QVERIFY2(text.contains(QDir(app.path()).absolutePath()), qPrintable(text));
    QCOMPARE(d.choices[0].title, ProgramTitle());
    QCOMPARE(d.choices[0].buttons.size(), 4);
    QCOMPARE(d.choices[0].defaultIndex, 0);
    // The folder in use stays in sight; the title is the designed one.
    QVERIFY(form.lblFolder->text().contains(QDir(app.path()).absolutePath()));
    QCOMPARE(form.windowTitle(), ProgramTitle());
}

void tst_datafolder::anotherFolderIsUsedAtOnceAndRemembered() {
    AppFolderFixture app;
    QTemporaryDir other;
    QString chosen = SampleCopy(other, QStringLiteral("data"));
    QVERIFY(!chosen.isEmpty());
    // One W file is placed in the chosen folder, so the file list shows exactly one entry once
    // that folder is in use.
    QFile::copy(QStringLiteral(ZENK_SAMPLE "/KIJUN.DAT"), chosen + QStringLiteral("/WFILE/W9805175.dat"));

    RecordingDialogs d;
    d.choiceAnswers = {0};        // choose another folder
    d.folderAnswers = {chosen};
    ZenkOptions options{app.path(), app.settingsFile(), &d};
    // The last-folder file lives inside the fixture, so ReadLastFolder below reads what this form
    // wrote.
    options.lastFolderFile = app.file(QStringLiteral("config/zenk/last-folder"));
    frmZenk form(options);
    QVERIFY(form.Form_Load());
    QVERIFY(form.CheckDataFolder());
    QCOMPARE(QString::fromStdString(form.appFolder()), chosen + u'/');
    QCOMPARE(form.lstFiles->count(), 1);
    QVERIFY(form.lblFolder->text().contains(chosen));
    // Kept where the next start and zenk-cli read it.
    QCOMPARE(ReadLastFolder(options.lastFolderFile.toStdString()), std::optional(chosen.toStdString()));

    // The menu item does the same; a cancelled folder dialog changes nothing.
    form.mnuFileFolder->trigger();
    QCOMPARE(QString::fromStdString(form.appFolder()), chosen + u'/');
    // Two folder requests, from the start and from the menu, show that the menu really asked. The
    // folder is still the one chosen the first time.
    QCOMPARE(d.folderRequests, 2);
    QCOMPARE(form.mnuFileFolder->text(), QStringLiteral("データフォルダーの選択(&D)..."));
}

void tst_datafolder::theLastChoiceOfEarlierVersionsIsCarriedOverOnce() {
    AppFolderFixture app;
    // The last-folder file; it does not exist yet.
    const std::string kept = app.file(QStringLiteral("config/zenk/last-folder")).toStdString();
    // Neither kept: no folder, and nothing written.
    QCOMPARE(LastChosenFolder(kept, app.settingsFile()), QString());
    QVERIFY(!ReadLastFolder(kept));
    // Kept by an earlier version in the window's settings store: carried over.
    const QString earlier = app.file(QStringLiteral("競馬 data"));
    // The earlier value holds a space and non-ASCII characters, and it must come back unchanged
    // from the new file.
    QSettings(app.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("Zenk/DataFolder"), earlier);
    QCOMPARE(LastChosenFolder(kept, app.settingsFile()), earlier);
    QCOMPARE(ReadLastFolder(kept), std::optional(earlier.toStdString()));
    // From then on the new place decides, whatever the old store still says.
    QSettings(app.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("Zenk/DataFolder"), app.path());
    // The old store now says app.path(), yet the earlier folder still comes back. Once the new
    // file exists, the old store no longer decides.
    QCOMPARE(LastChosenFolder(kept, app.settingsFile()), earlier);
}

void tst_datafolder::sampleCopyOpensApartFromTheUsersData() {
    AppFolderFixture app;
    // The user's own W file: afterwards it must be the only entry in WFILE, and no KIJUN.DAT may
    // appear beside it.
    app.write(QStringLiteral("WFILE/W9801045.dat"), QStringLiteral("mine"));
    QTemporaryDir home;
    const QString copy = QDir(home.path()).filePath(QStringLiteral("zenk-sample"));
    RecordingDialogs d;
    d.choiceAnswers = {1};   // open the sample
    // The last two options give the sample to copy from and where the copy goes. The copy is
    // placed in a temporary folder apart from the fixture.
    ZenkOptions options{app.path(), app.settingsFile(), &d, QStringLiteral(ZENK_SAMPLE), copy};
    frmZenk form(options);
    QVERIFY(form.Form_Load());
    QVERIFY(form.CheckDataFolder());
    QCOMPARE(QString::fromStdString(form.appFolder()), copy + u'/');
    QVERIFY(AppFolder(copy.toStdString()).missingTables().empty());
    QVERIFY(QFile::exists(copy + QStringLiteral("/JraData/9805175.lzh")));
    // The user's own folder is as it was.
    QCOMPARE(Entries(app.path() + QStringLiteral("/WFILE")), QStringList{QStringLiteral("W9801045.dat")});
    QVERIFY(!QFile::exists(app.file(QStringLiteral("KIJUN.DAT"))));
}

void tst_datafolder::archivesFromTheMenuAreCheckedAndReplacedOnlyOnYes() {
    QTemporaryDir dir;
    const QString folder = SampleCopy(dir, QStringLiteral("app"));
    // Three picks: a new archive with an upper-case suffix, which is taken as it is; a name with
    // one digit more than the others, which is refused and named in a message; and the name of an
    // archive already in JraData but with other bytes, which asks to replace.
    const QString good = Download(dir, QStringLiteral("9806065.LZH"));
    const QString badName = Download(dir, QStringLiteral("98060655.lzh"));
    const QString same = Download(dir, QStringLiteral("9805175.lzh"), "9805165.lzh");
    RecordingDialogs d;
    d.answers = {QMessageBox::No};   // keep the archive already there
    frmZenk form({folder, folder + QStringLiteral("/zenk.ini"), &d});
    QVERIFY(form.Form_Load());
    d.filesAnswer = {good, badName, same};
    form.mnuFileAdd->trigger();
    QVERIFY(d.fileFilter.contains(QStringLiteral("*.lzh")));

    QVERIFY(QFile::exists(folder + QStringLiteral("/JraData/9806065.LZH")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/JraData/98060655.lzh")));
    // Two messages: the replace question first, then the one that names the refused file.
    QCOMPARE(d.messages.size(), size_t(2));
    QCOMPARE(d.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(d.messages[0].defaultButton, QMessageBox::No);
    QVERIFY(d.messages[0].text.contains(QStringLiteral("9805175")));
    QVERIFY2(d.messages[1].text.contains(QStringLiteral("98060655.lzh")), qPrintable(d.messages[1].text));
    QFile kept(folder + QStringLiteral("/JraData/9805175.lzh")), sample(QStringLiteral(ZENK_SAMPLE "/JraData/9805175.lzh"));
    QVERIFY(kept.open(QIODevice::ReadOnly) && sample.open(QIODevice::ReadOnly));
    // After the No answer, the archive in JraData still holds the sample's own bytes.
    QCOMPARE(kept.readAll(), sample.readAll());
    kept.close();

    d.messages.clear();
    // The same file again, answered Yes. Only the question is asked, and the archive now holds
    // 9805165's bytes.
    d.answers = {QMessageBox::Yes};
    d.filesAnswer = {same};
    form.mnuFileAdd->trigger();
    QCOMPARE(d.messages.size(), size_t(1));   // the question only
    QFile replaced(folder + QStringLiteral("/JraData/9805175.lzh")), source(same);
    QVERIFY(replaced.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    QCOMPARE(replaced.readAll(), source.readAll());
    // No name in JraData contains ".adding" once the replace is done.
    QVERIFY(!Entries(folder + QStringLiteral("/JraData")).join(u' ').contains(u'.' + QStringLiteral("adding")));
}

void tst_datafolder::droppedArchivesGoIntoJraData() {
    QTemporaryDir dir;
    const QString folder = SampleCopy(dir, QStringLiteral("app"));
    RecordingDialogs d;
    frmZenk form({folder, folder + QStringLiteral("/zenk.ini"), &d});
    QVERIFY(form.Form_Load());
    // notes.doc is never created. The drop is refused either at the enter or at the drop.
    QVERIFY(!Drop(&form, {dir.filePath(QStringLiteral("notes.doc"))}));   // neither an archive nor JRDB data: not taken
    QVERIFY(Drop(&form, {Download(dir, QStringLiteral("9806065.lzh"))}));
    QVERIFY(QFile::exists(folder + QStringLiteral("/JraData/9806065.lzh")));
    QVERIFY(d.messages.empty());

    // The prediction dialog lists a dropped archive at once and keeps the ticks it had.
    ScratchCollection scratches;
    frmYosou dialog(&form, d, form.appFolder(), scratches);
    dialog.Form_Load();
    // The count of 4 includes the archive dropped on the form above. One more drop on the dialog
    // makes 5.
    QCOMPARE(dialog.lstJraData->count(), 4);
    dialog.lstJraData->item(0)->setCheckState(Qt::Checked);
    const QString ticked = dialog.lstJraData->item(0)->text();
    QVERIFY(Drop(&dialog, {Download(dir, QStringLiteral("9806075.lzh"))}));
    QCOMPARE(dialog.lstJraData->count(), 5);
    // After the dialog refills its list, only the item whose text matches the ticked one is
    // checked, wherever it now sits.
    for (int i = 0; i < dialog.lstJraData->count(); ++i)
        QCOMPARE(dialog.lstJraData->item(i)->checkState() == Qt::Checked, dialog.lstJraData->item(i)->text() == ticked);
}

void tst_datafolder::damagedArchivesAreRefusedWithoutAskingToReplace() {
    QTemporaryDir dir;
    const QString folder = SampleCopy(dir, QStringLiteral("app"));
    const QStringList before = Entries(folder + QStringLiteral("/JraData"));
    QFile sample(QStringLiteral(ZENK_SAMPLE "/JraData/9805175.lzh"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray good = sample.readAll();
    // The sample's archive of full length, one byte flipped: in the first header's method,
    // in the first file's data, in the last file's data.
    QStringList files;
    // Each flipped copy goes in its own subfolder, so all three keep the name 9805175.lzh, the
    // same as the archive already in JraData. XOR with 0xFF changes the byte whatever its value.
    for (int at : {3, 760, 8000}) {
        const QString sub = QStringLiteral("downloads/%1").arg(at);
        QDir(dir.path()).mkpath(sub);
        QFile f(dir.filePath(sub + QStringLiteral("/9805175.lzh")));
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0xFF);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        files << f.fileName();
    }
    RecordingDialogs d;
    // Three Yes answers are queued, so any replace question would replace. The test then shows
    // that none was asked and that JraData is unchanged.
    d.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};   // a question would replace
    frmZenk form({folder, folder + QStringLiteral("/zenk.ini"), &d});
    QVERIFY(form.Form_Load());
    d.filesAnswer = files;
    form.mnuFileAdd->trigger();

    QCOMPARE(d.messages.size(), size_t(1));   // the refusals, and no question
    QCOMPARE(d.messages[0].icon, QMessageBox::Warning);
    // One warning names each refused file in the same words, so the text appears three times.
    QCOMPARE(d.messages[0].text.count(QStringLiteral("9805175.lzh: LZH アーカイブとして読めません")), 3);
    QCOMPARE(Entries(folder + QStringLiteral("/JraData")), before);
    QFile kept(folder + QStringLiteral("/JraData/9805175.lzh"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The archive in JraData keeps the sample's undamaged bytes.
    QCOMPARE(kept.readAll(), good);
}

void tst_datafolder::deletionQuestionHasJapaneseButtons() {
    // The translations must load for the standard buttons to show Japanese text.
    QVERIFY2(LoadQtTranslations(), "qtbase_ja is not installed (Debian: qt6-translations-l10n)");
    AppFolderFixture app;
    app.write(QStringLiteral("WFILE/W9801045.dat"), QStringLiteral("w"));
    Dialogs real;   // the real message box, answered below
    frmZenk form({app.path(), app.settingsFile(), &real});
    QVERIFY(form.Form_Load());
    form.show();
    QStringList buttons;
    QString defaultButton;
    // The zero-delay timer runs inside the message box's own event loop once mnuFileDel_Click
    // opens it. It records the buttons and the default, then clicks No, which ends the modal call.
    // If no box is open, it does nothing and the comparisons below fail.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        if (box->defaultButton()) defaultButton = box->defaultButton()->text();
        box->button(QMessageBox::No)->click();
    });
    form.mnuFileDel_Click();
    // Sorted, so the comparison does not depend on the order in which the box lists its buttons.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
    QCOMPARE(defaultButton, QStringLiteral("いいえ(&N)"));
    // The No answer left the W file in place.
    QVERIFY(app.exists(QStringLiteral("WFILE/W9801045.dat")));
}

QTEST_MAIN(tst_datafolder)
#include "tst_datafolder.moc"
