// Every caption of every form fits its control at the desktop's usual font (Noto Sans CJK
// JP 11 pt). CTest runs this once more with the fonts at twice their size in pixels
// (QT_FONT_DPI=192 without high-DPI scaling), the forms' designed sizes unchanged: what is
// laid out for the usual font alone is cut there.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QtTest>

#include "folder/findfolder.h"
#include "frmAbout.h"
#include "frmTORIKESI.h"
#include "frmYosou.h"
#include "frmZenk.h"
#include "gui_test_base.h"

using namespace zenk;
using namespace zenk::testing;

namespace {

bool InStatusBar(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QStatusBar*>(p)) return true;
    return false;
}

// What does not fit in `form`, one line per control.
QStringList Cut(QWidget* form) {
    QStringList cut;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (InStatusBar(w)) continue;
        const QFontMetrics fm = w->fontMetrics();
        QString text;
        QSize need;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            if (text.isEmpty()) continue;
            QRect r = label->wordWrap()
                          ? fm.boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, text)
                          : fm.boundingRect(QRect(0, 0, 100000, 100000), 0, text);
            need = r.size();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text().remove(u'&');
            if (text.isEmpty()) continue;
            need = QSize(fm.horizontalAdvance(text) + 8, fm.height() + 2);
        } else if (auto* list = qobject_cast<QListWidget*>(w); list && list->isVisible()) {
            // Every entry's text within the list's visible width.
            for (int i = 0; i < list->count(); ++i) {
                const int indicator = list->item(i)->data(Qt::CheckStateRole).isValid() ? 24 : 0;
                if (fm.horizontalAdvance(list->item(i)->text()) + indicator + 4 > list->viewport()->width())
                    cut << QStringLiteral("%1 %2 \"%3\": wider than the list")
                               .arg(form->objectName(), w->objectName(), list->item(i)->text());
            }
            continue;
        } else {
            continue;
        }
        if (!w->isVisible()) continue;
        // No sibling may cover the room the text needs.
        QString covered;
        const QRect room(w->pos(), need.boundedTo(w->size()));
        if (w->parentWidget() && !w->isWindow())
            for (QWidget* s : w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (s != w && !s->isWindow() && s->isVisible() && s->geometry().intersects(room))
                    covered = s->objectName();
        if (!covered.isEmpty())
            cut << QStringLiteral("%1 %2 \"%3\": covered by %4").arg(form->objectName(), w->objectName(), text, covered);
        if (need.width() > w->width() || need.height() > w->height())
            cut << QStringLiteral("%1 %2 \"%3\": needs %4x%5, has %6x%7")
                       .arg(form->objectName(), w->objectName(), text)
                       .arg(need.width()).arg(need.height()).arg(w->width()).arg(w->height());
    }
    return cut;
}

}  // namespace

class tst_fit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QFont font(QStringLiteral("Noto Sans CJK JP"), 11);
        QVERIFY2(QFontInfo(font).family().contains(QStringLiteral("Noto Sans CJK")),
                 "Noto Sans CJK JP is not installed (Debian: fonts-noto-cjk)");
        QApplication::setFont(font);
        LoadQtTranslations();
        // A font DPI that Qt turned into a scale factor would leave the layout as at 96 dpi
        // and this run would prove nothing.
        if (qEnvironmentVariableIsSet("QT_FONT_DPI"))
            QCOMPARE(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()),
                     qEnvironmentVariableIntValue("QT_FONT_DPI"));
    }

    void everyCaptionFits() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("app"));
        QVERIFY(OpenSampleCopy(ZENK_SAMPLE, folder.toStdString()));
        RecordingDialogs d;
        frmZenk form({folder, dir.filePath(QStringLiteral("zenk.ini")), &d});
        QVERIFY(form.Form_Load());
        ScratchCollection scratches;
        frmYosou yosou(&form, d, form.appFolder(), scratches);
        yosou.Form_Load();
        frmTORIKESI torikesi(&yosou, d, form.appFolder(), scratches);
        frmAbout about(&form, d);
        QMessageBox box(QMessageBox::Critical, ProgramTitle(),
                        QStringLiteral("9805175 - 東京を削除します。よろしいですか？"),
                        QMessageBox::Yes | QMessageBox::No, &form);
        QStringList cut;
        for (QWidget* w : std::initializer_list<QWidget*>{&form, &yosou, &torikesi, &about, &box}) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            cut << Cut(w);
        }
        for (const QString& line : cut) qWarning("%s", qPrintable(line));
        QVERIFY2(cut.isEmpty(), "captions are cut (listed above)");
    }
};

QTEST_MAIN(tst_fit)
#include "tst_fit.moc"
