// What the window tests share: a temporary application folder with reports in it, and a
// desktop that records what the window asked and answers as the test says.
#pragma once

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <map>

#include "dialogs.h"
#include "frmZenk.h"
#include "registry.h"
#include "predict/run.h"
#include "text/text.h"

namespace zenk::testing {

class AppFolderFixture {
public:
    // WFILE and KFILE are created at once, so a form can load from an otherwise empty folder. The
    // whole tree goes away with the QTemporaryDir.
    AppFolderFixture() {
        QDir(dir.path()).mkpath(QStringLiteral("WFILE"));
        QDir(dir.path()).mkpath(QStringLiteral("KFILE"));
    }
    QString path() const { return dir.path(); }
    QString file(const QString& relative) const { return QDir(dir.path()).filePath(relative); }
    bool exists(const QString& relative) const { return QFile::exists(file(relative)); }

    // A report as the prediction run writes it: Shift_JIS, CR LF.
    void write(const QString& relative, const QString& text) const {
        // The parent folders of the relative path are made first, so paths like "JraData/x" or
        // "settings/..." can be written without setting them up beforehand.
        QDir(dir.path()).mkpath(QFileInfo(file(relative)).path());
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        std::string bytes = ToSjis(crlf.toStdU16String());
        QFile out(file(relative));
        // QVERIFY in a void helper returns from the helper on failure. The test itself records the
        // failure.
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), qint64(bytes.size()));
    }
    // Only the path is given here. The settings folder is not created by the fixture.
    QString settingsFile() const { return file(QStringLiteral("settings/zenk.ini")); }

    QTemporaryDir dir;
};

#ifdef ZENK_SAMPLE
// The sample meeting 9805175 predicted into the folder with a fixed seed.
inline void PredictSample(const AppFolderFixture& app) {
    const QString sample = QStringLiteral(ZENK_SAMPLE);
    // QFile::copy does not replace an existing target, so calling this twice keeps the first
    // copies.
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        QFile::copy(sample + u'/' + QLatin1String(table), app.file(QLatin1String(table)));
    QDir(app.path()).mkpath(QStringLiteral("JraData"));
    QFile::copy(sample + QStringLiteral("/JraData/9805175.lzh"), app.file(QStringLiteral("JraData/9805175.lzh")));
    RunState state;
    SilentHost host;
    RunOptions options;
    // A fixed seed makes the predicted reports the same on every run, so tests can compare their
    // text.
    options.seed = 3;
    QCOMPARE(RunPrediction(state, app.path().toStdString(), u"9805175", host, {}, options).outcome,
             RunOutcome::Done);
}
#endif

class FakeRegistry : public Registry {
public:
    // The root is ignored, and the lookup key joins the key name and the value name with '|'. A
    // missing entry clears KeyVal and returns false.
    bool GetKeyValue(KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal) override {
        auto it = values.find(KeyName + u'|' + SubKeyRef);
        KeyVal = it == values.end() ? QString() : it->second;
        return it != values.end();
    }
    std::map<QString, QString> values;   // "key|value name" -> text
};

// Each override records its arguments in a public member. Queued answers are consumed first in,
// first out. When a queue is empty, message returns Ok, choose returns -1 and chooseFolder returns
// an empty string.
class RecordingDialogs : public Dialogs {
public:
    struct Message {
        QString text, title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };
    struct Popup {
        QString menu;
        std::map<QString, bool> enabled;   // item name -> enabled
    };

    QMessageBox::StandardButton message(QWidget*, const QString& text, const QString& title, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override {
        messages.push_back({text, title, icon, buttons, defaultButton});
        if (answers.empty()) return QMessageBox::Ok;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    struct Choice {
        QString text, title;
        QStringList buttons;
        int defaultIndex;
    };
    int choose(QWidget*, const QString& text, const QString& title, QMessageBox::Icon, const QStringList& buttons,
               int defaultIndex) override {
        choices.push_back({text, title, buttons, defaultIndex});
        if (choiceAnswers.empty()) return -1;
        int answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override {
        ++folderRequests;
        if (folderAnswers.empty()) return {};
        QString answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }
    QStringList chooseFiles(QWidget*, const QString&, const QString&, const QString& filter) override {
        fileFilter = filter;
        return filesAnswer;
    }
    // fontError takes precedence over fontAnswer. offeredFont keeps the font that was passed in,
    // from before it might be overwritten.
    bool chooseFont(QWidget*, QFont& font, QString& error) override {
        offeredFont = font;
        if (!fontError.isEmpty()) { error = fontError; return false; }
        if (!fontAnswer) return false;
        font = *fontAnswer;
        return true;
    }
    // The menu is never shown. Only its object name and each non-separator action's enabled state,
    // keyed by object name, are kept.
    void popup(QMenu* menu, const QPoint&) override {
        Popup shown{menu->objectName(), {}};
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) shown.enabled[a->objectName()] = a->isEnabled();
        popups.push_back(shown);
    }
    // The dialog is not run. Only its object name is appended.
    void showModal(QDialog* dialog) override { modals << dialog->objectName(); }
    // Every call is counted. A PDF printer that writes to pdfPath is returned only when a path has
    // been set.
    std::unique_ptr<QPrinter> defaultPrinter() override {
        ++printerRequests;
        if (pdfPath.isEmpty()) return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        return printer;
    }
    void help(QWidget*, const QString& file, int command) override { helpCalls << qMakePair(file, command); }
    // The path is recorded whatever startSucceeds says, so a failed start is still visible to the
    // test.
    bool startProgram(const QString& path) override {
        started << path;
        return startSucceeds;
    }
    Registry& registry() override { return fakeRegistry; }

    std::deque<QMessageBox::StandardButton> answers;
    std::vector<Choice> choices;
    std::deque<int> choiceAnswers;
    std::deque<QString> folderAnswers;
    int folderRequests = 0;
    QStringList filesAnswer;
    QString fileFilter;
    std::vector<Message> messages;
    std::vector<Popup> popups;
    std::optional<QFont> fontAnswer;
    QString fontError;
    QFont offeredFont;
    QStringList modals;
    QString pdfPath;
    int printerRequests = 0;
    QList<QPair<QString, int>> helpCalls;
    QStringList started;
    bool startSucceeds = true;
    FakeRegistry fakeRegistry;
};

}  // namespace zenk::testing
