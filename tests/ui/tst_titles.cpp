// The titles the window system shows, read back from the X server: every form's title is
// exactly its designed caption, with nothing appended by the toolkit. Runs on the xcb
// platform under Xvfb (see CMakeLists.txt); skipped where there is no X display.
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include "HelpViewer.h"
#include "folder/findfolder.h"
#include "frmAbout.h"
#include "frmTORIKESI.h"
#include "frmYosou.h"
#include "frmZenk.h"
#include "gui_test_base.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

// The window's title as the X server holds it (_NET_WM_NAME, UTF-8).
QString ServerTitle(QWidget* w) {
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000)) return QStringLiteral("<xprop did not answer>");
    QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    int eq = out.indexOf(QStringLiteral(" = \""));
    if (eq < 0) return QStringLiteral("<no title: ") + out + u'>';
    return out.mid(eq + 4).chopped(1);
}

}  // namespace

class tst_titles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyFormHasItsDesignedTitle();
};

void tst_titles::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs the xcb platform");
    PrepareApplication(QStringLiteral("zenk"));  // as the window's own start does
}

void tst_titles::everyFormHasItsDesignedTitle() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("app"));
    QVERIFY(OpenSampleCopy(ZENK_SAMPLE, folder.toStdString()));
    RecordingDialogs d;
    frmZenk form({folder, dir.filePath(QStringLiteral("zenk.ini")), &d});
    QVERIFY(form.Form_Load());
    ScratchCollection scratches;
    frmYosou yosou(&form, d, form.appFolder(), scratches);
    frmTORIKESI torikesi(&yosou, d, form.appFolder(), scratches);
    frmAbout about(&form, d);
    HelpViewer help;
    QMessageBox box(QMessageBox::Critical, ProgramTitle(), QStringLiteral("削除します。"),
                    QMessageBox::Yes | QMessageBox::No, &form);

    const QString app = ProgramTitle();
    struct Case { QWidget* w; QString want; };
    for (const auto& [w, want] : std::vector<Case>{{&form, app},
                                                    {&yosou, QStringLiteral("予想")},
                                                    {&torikesi, QStringLiteral("出走取消情報の設定")},
                                                    {&about, app + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報")},
                                                    {&help, app + QStringLiteral(" ヘルプ")},
                                                    {&box, app}}) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), want);
        QTRY_COMPARE(ServerTitle(w), want);
        w->hide();
    }
}

QTEST_MAIN(tst_titles)
#include "tst_titles.moc"
