/*
 * Checks help parsing, the viewer's search, and the help entry point of Dialogs. ParseHelpFile
 * turns text with # and ## headings into a title and topics, and the viewer filters its topic list
 * by the search words. Dialogs.help looks for the file in its help folders in turn, opens it with
 * kHelpFinder and hides it with kHelpQuit. Message boxes go into QuietDialogs' list, so a missing
 * file shows up as one recorded text.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "HelpViewer.h"
#include "dialogs.h"

using namespace zenk;

namespace {

// The desktop as the window has it, with message boxes recorded instead of shown.
class QuietDialogs : public Dialogs {
public:
    // Records only the text and answers Ok; the title, icon and buttons are ignored.
    QMessageBox::StandardButton message(QWidget*, const QString& text, const QString&, QMessageBox::Icon,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override {
        messages << text;
        return QMessageBox::Ok;
    }
    QStringList messages;
};

QStringList Titles(const HelpViewer& viewer) {
    QStringList out;
    for (int i = 0; i < viewer.topics->count(); ++i) out << viewer.topics->item(i)->text();
    return out;
}

}  // namespace

class tst_HelpViewer : public QObject {
    Q_OBJECT
private slots:
    void parsesTopicsUnderTheirHeadings();
    void searchKeepsTopicsHoldingEveryWord_data();
    void searchKeepsTopicsHoldingEveryWord();
    void finderOpensTheShippedFileAndQuitClosesIt();
    void missingHelpFileIsReported();
};

void tst_HelpViewer::parsesTopicsUnderTheirHeadings() {
    // CRLF and LF are both read. The # line gives the title and each ## line starts a topic. Blank
    // lines around a body are dropped, and a ### line stays inside the body as text.
    HelpFile file = ParseHelpFile(QStringLiteral("# 題\r\n\r\n## 一\r\n本文１\r\n\r\n## 二\n### 小見出し\n本文２\n"));
    QCOMPARE(file.title, QStringLiteral("題"));
    QCOMPARE(file.topics.size(), size_t(2));
    QCOMPARE(file.topics[0].title, QStringLiteral("一"));
    QCOMPARE(file.topics[0].body, QStringLiteral("本文１"));
    QCOMPARE(file.topics[1].body, QStringLiteral("### 小見出し\n本文２"));
}

void tst_HelpViewer::searchKeepsTopicsHoldingEveryWord_data() {
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("titles");
    // With no words every topic stays, in file order. Each word must occur in the title or the
    // body, whatever its letter case, and a full-width space also separates words: 予想 alone would
    // keep two topics, 削除 narrows them to one.
    QTest::newRow("no words") << "" << QStringList{"予想のしかた", "印刷", "予想結果の削除"};
    QTest::newRow("one word, title or text") << "印刷" << QStringList{"印刷"};
    QTest::newRow("two words, full-width space") << "予想　削除" << QStringList{"予想結果の削除"};
    QTest::newRow("letter case ignored") << "ctrl+p" << QStringList{"印刷"};
    QTest::newRow("no match") << "存在しない" << QStringList{};
}

void tst_HelpViewer::searchKeepsTopicsHoldingEveryWord() {
    QFETCH(QString, words);
    QFETCH(QStringList, titles);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Vedurar.hlp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("# ヘルプ\n## 予想のしかた\n予想ボタンを押します。\n## 印刷\nCtrl+P で印刷します。\n"
                              "## 予想結果の削除\n一覧から削除します。\n").toUtf8());
    file.close();
    HelpViewer viewer;
    QVERIFY(viewer.open(file.fileName()));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("ヘルプ"));
    viewer.search->setText(words);
    QCOMPARE(Titles(viewer), titles);
    // The page shows the first listed topic, starting with its title; with nothing listed it is
    // empty.
    if (!titles.isEmpty()) QVERIFY(viewer.page->toPlainText().startsWith(titles.first()));
    else QVERIFY(viewer.page->toPlainText().isEmpty());
}

void tst_HelpViewer::finderOpensTheShippedFileAndQuitClosesIt() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(QStringLiteral(ZENK_HELP_FILE), dir.filePath(QStringLiteral("Vedurar.hlp"))));
    QuietDialogs dialogs;
    // The first folder does not exist, so the shipped guide is found in the second.
    dialogs.setHelpFolders({QDir::tempPath() + QStringLiteral("/absent"), dir.path()});
    QWidget owner;
    dialogs.help(&owner, QStringLiteral("Vedurar.hlp"), kHelpFinder);
    HelpViewer* viewer = dialogs.helpViewer();
    QVERIFY(viewer && viewer->isVisible());
    QVERIFY(dialogs.messages.isEmpty());
    // The shipped guide covers what the window does.
    for (const char* topic : {"開催データの置き場所", "データフォルダー", "開催データの追加", "予想のしかた", "出走取消", "印刷",
                              "予想結果の削除"}) {
        viewer->search->setText(QString::fromUtf8(topic));
        QVERIFY2(viewer->topics->count() > 0, topic);
    }
    dialogs.help(&owner, QStringLiteral("Vedurar.hlp"), kHelpQuit);
    QVERIFY(!viewer->isVisible());
}

void tst_HelpViewer::missingHelpFileIsReported() {
    QTemporaryDir dir;
    QuietDialogs dialogs;
    dialogs.setHelpFolders({dir.path()});
    // With the file in no folder, one message naming it is recorded and no viewer is left visible.
    dialogs.help(nullptr, QStringLiteral("Vedurar.hlp"), kHelpFinder);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].contains(QStringLiteral("Vedurar.hlp")));
    QVERIFY(!dialogs.helpViewer() || !dialogs.helpViewer()->isVisible());
    dialogs.help(nullptr, QStringLiteral("Vedurar.hlp"), kHelpQuit);   // nothing open: no harm
}

QTEST_MAIN(tst_HelpViewer)
#include "tst_HelpViewer.moc"
