// What every window and dialog test shares: a temporary application folder, and a desktop
// that records what the program asked and answers as the test says.
//
// What the test has not answered is dismissed as the Escape key would: a question gets its
// No or Cancel, a notice its OK, a choice -1; the folder, file, save and font dialogs are
// cancelled; a modal dialog is shown and closed at once. A test that needs another answer
// scripts it (answers, choiceAnswers, folderAnswers, filesAnswer, saveAnswers, fontAnswer,
// onModal).
#pragma once

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Keyring.h"
#include "dialogs.h"
#include "input/torikesi.h"
#include "predict/run.h"
#include "registry.h"
#include "text/text.h"

namespace zenk::testing {

// The title every window and message box carries, written out here so that a changed
// constant shows in the tests.
inline QString ProgramTitle() { return QStringLiteral("Ｚ！ for Windows95"); }

// An application folder with empty JraData, WFILE and KFILE and no tables, removed afterwards.
class AppFolderFixture {
public:
    AppFolderFixture() {
        for (const char* sub : {"JraData", "WFILE", "KFILE"}) QDir(dir.path()).mkpath(QLatin1String(sub));
    }
    QString path() const { return dir.path(); }
    // The folder as the engine takes it, ending in its separator.
    std::string folder() const { return dir.path().toStdString() + "/"; }
    QString file(const QString& relative) const { return QDir(dir.path()).filePath(relative); }
    bool exists(const QString& relative) const { return QFile::exists(file(relative)); }
    QString settingsFile() const { return file(QStringLiteral("settings/zenk.ini")); }

    // A report as the prediction run writes it: Shift_JIS, CR LF.
    void write(const QString& relative, const QString& text) const {
        QDir(dir.path()).mkpath(QFileInfo(file(relative)).path());
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        std::string bytes = ToSjis(crlf.toStdU16String());
        QFile out(file(relative));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), qint64(bytes.size()));
    }

    QString archive(const QString& name) const { return file(QStringLiteral("JraData/") + name); }
    // An archive file; its contents matter only to a real run.
    void addArchive(const QString& name) const {
        QFile f(archive(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an archive");
    }
    bool hasArchive(const QString& name) const { return QFile::exists(archive(name)); }

#ifdef ZENK_SAMPLE
    // The sample application folder copied in: its tables and archives.
    bool copySample() const {
        std::error_code ec;
        std::filesystem::copy(ZENK_SAMPLE, dir.path().toStdString(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              ec);
        return !ec;
    }
#endif

    QTemporaryDir dir;
};

#ifdef ZENK_SAMPLE
// The sample meeting 9805175 predicted into the folder with a fixed seed.
inline void PredictSample(const AppFolderFixture& app) {
    const QString sample = QStringLiteral(ZENK_SAMPLE);
    for (const char* table : {"KIJUN.DAT", "ZENK.DAT", "KISYU.DAT"})
        QFile::copy(sample + u'/' + QLatin1String(table), app.file(QLatin1String(table)));
    QFile::copy(sample + QStringLiteral("/JraData/9805175.lzh"), app.archive(QStringLiteral("9805175.lzh")));
    RunState state;
    SilentHost host;
    RunOptions options;
    options.seed = 3;
    QCOMPARE(RunPrediction(state, app.path().toStdString(), u"9805175", host, {}, options).outcome,
             RunOutcome::Done);
}
#endif

class FakeRegistry : public Registry {
public:
    bool GetKeyValue(KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal) override {
        auto it = values.find(KeyName + u'|' + SubKeyRef);
        KeyVal = it == values.end() ? QString() : it->second;
        return it != values.end();
    }
    std::map<QString, QString> values;   // "key|value name" -> text
};

// The desktop's keyring in memory: a test never reaches the keyring of whoever runs it.
class MemoryKeyring : public Keyring {
public:
    bool read(std::string& user, std::string& password, QString& problem) override {
        problem = readProblem;
        if (!entry) return false;
        user = entry->first;
        password = entry->second;
        return true;
    }
    bool save(const std::string& user, const std::string& password, QString& problem) override {
        ++saves;
        problem = saveProblem;
        if (!saveProblem.isEmpty()) return false;
        entry.emplace(user, password);
        return true;
    }
    bool remove(QString& problem) override {
        ++removals;
        problem.clear();
        entry.reset();
        return true;
    }
    std::optional<std::pair<std::string, std::string>> entry;   // ID and password
    QString readProblem, saveProblem;                            // what the keyring says instead
    int saves = 0, removals = 0;
};

// The button Escape presses in a message box with these buttons.
inline QMessageBox::StandardButton EscapeAnswer(QMessageBox::StandardButtons buttons) {
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::Close, QMessageBox::Abort,
                                          QMessageBox::No, QMessageBox::NoToAll, QMessageBox::Ok})
        if (buttons.testFlag(b)) return b;
    return QMessageBox::NoButton;
}

class RecordingDialogs : public Dialogs {
public:
    // One message box as the user would have seen it.
    struct Message {
        QWidget* parent;
        QString text, title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QString details;   // behind the details button; empty when the box has none
    };
    struct Choice {
        QString text, title;
        QStringList buttons;
        int defaultIndex;
    };
    struct Popup {
        QString menu;
        std::map<QString, bool> enabled;   // item name -> enabled
    };

    QMessageBox::StandardButton message(QWidget* parent, const QString& text, const QString& title,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override {
        messages.push_back({parent, text, title, icon, buttons, defaultButton, {}});
        if (onMessage) onMessage(messages.back());
        if (answers.empty()) return EscapeAnswer(buttons);
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void messageWithDetails(QWidget* parent, const QString& text, const QString& details, const QString& title,
                            QMessageBox::Icon icon) override {
        messages.push_back({parent, text, title, icon, QMessageBox::Ok, QMessageBox::NoButton, details});
        if (onMessage) onMessage(messages.back());
        // Answered like any box: a scripted answer is taken, whichever it is.
        if (!answers.empty()) answers.pop_front();
    }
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
    QString chooseSaveFile(QWidget*, const QString& title, const QString& suggested, const QString& filters,
                           QString* filter) override {
        saves.push_back({title, suggested, filters});
        if (saveAnswers.empty()) return {};
        auto [path, chosen] = saveAnswers.front();
        saveAnswers.pop_front();
        if (filter && !chosen.isEmpty()) *filter = chosen;
        return path;
    }
    bool chooseFont(QWidget*, QFont& font, QString& error) override {
        offeredFont = font;
        if (!fontError.isEmpty()) { error = fontError; return false; }
        if (!fontAnswer) return false;
        font = *fontAnswer;
        return true;
    }
    void popup(QMenu* menu, const QPoint&) override {
        Popup shown{menu->objectName(), {}};
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) shown.enabled[a->objectName()] = a->isEnabled();
        popups.push_back(shown);
    }
    void showModal(QDialog* dialog) override {
        modals << dialog->objectName();
        if (onModal) {
            auto handler = onModal;   // a nested dialog may replace it
            handler(dialog);
        } else {
            dialog->show();
            dialog->reject();
        }
    }
    std::unique_ptr<QPrinter> defaultPrinter() override {
        ++printerRequests;
        if (pdfPath.isEmpty()) return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        return printer;
    }
    void help(QWidget*, const QString& file, int command) override { helpCalls << qMakePair(file, command); }
    bool startProgram(const QString& path) override {
        started << path;
        return startSucceeds;
    }
    Registry& registry() override { return fakeRegistry; }
    Keyring& keyring() override { return memoryKeyring; }

    QStringList texts() const {
        QStringList t;
        for (const Message& m : messages) t << m.text;
        return t;
    }

    // Scripted answers, taken in order.
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<int> choiceAnswers;
    std::deque<QString> folderAnswers;
    QStringList filesAnswer;
    // Save dialogs: the path, and the filter chosen ("" leaves the one offered).
    std::deque<std::pair<QString, QString>> saveAnswers;
    std::optional<QFont> fontAnswer;
    QString fontError;                              // the font dialog cannot be shown
    std::function<void(QDialog*)> onModal;          // what the user does in a modal dialog
    std::function<void(const Message&)> onMessage;  // while a message box is up
    QString pdfPath;                                // the default printer prints here; none if ""
    bool startSucceeds = true;
    FakeRegistry fakeRegistry;
    MemoryKeyring memoryKeyring;

    // What was asked.
    std::vector<Message> messages;
    std::vector<Choice> choices;
    int folderRequests = 0;
    QString fileFilter;
    struct SaveRequest {
        QString title, suggested, filters;
    };
    std::vector<SaveRequest> saves;
    QFont offeredFont;
    std::vector<Popup> popups;
    QStringList modals;
    int printerRequests = 0;
    QList<QPair<QString, int>> helpCalls;
    QStringList started;
};

}  // namespace zenk::testing
