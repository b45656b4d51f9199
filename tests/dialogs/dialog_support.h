// What the dialog tests share: a temporary application folder and a dialog service whose
// message boxes and modal dialogs the test answers.
#pragma once

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "dialogs.h"

namespace zenk::testing {

// An application folder with empty JraData, WFILE and KFILE, removed afterwards.
class TempApp {
public:
    TempApp() {
        for (const char* sub : {"JraData", "WFILE", "KFILE"}) QDir(dir_.path()).mkpath(QLatin1String(sub));
    }
    QString path() const { return dir_.path(); }
    std::string folder() const { return dir_.path().toStdString() + "/"; }
    QString archive(const QString& name) const { return dir_.path() + QStringLiteral("/JraData/") + name; }
    // An archive file; its contents matter only to a real run.
    void addArchive(const QString& name) const {
        QFile f(archive(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an archive");
    }
    bool hasArchive(const QString& name) const { return QFile::exists(archive(name)); }
    // The sample application folder copied in.
    bool copySample() const {
        std::error_code ec;
        std::filesystem::copy(ZENK_SAMPLE, dir_.path().toStdString(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              ec);
        return !ec;
    }

private:
    QTemporaryDir dir_;
};

// One message box as the user would have seen it.
struct Shown {
    QWidget* parent;
    QString text;
    QString title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

class ScriptedDialogs : public Dialogs {
public:
    // Answers for the next questions, in order; a box without a scripted answer gets its
    // default button (or OK).
    std::deque<QMessageBox::StandardButton> answers;
    QList<Shown> shown;
    // What happens to a modal dialog in place of the user; by default it is closed at once.
    std::function<void(QDialog*)> onModal;
    // Called while a message box is up, before it is answered.
    std::function<void(const Shown&)> onMessage;

    QMessageBox::StandardButton message(QWidget* parent, const QString& text, const QString& title,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override {
        shown.append({parent, text, title, icon, buttons, defaultButton});
        if (onMessage) onMessage(shown.back());
        if (!answers.empty()) {
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
    }

    void showModal(QDialog* dialog) override {
        if (onModal) {
            auto handler = onModal;   // a nested dialog may replace it
            handler(dialog);
        } else {
            dialog->show();
            dialog->reject();
        }
    }

    QStringList texts() const {
        QStringList t;
        for (const Shown& s : shown) t << s.text;
        return t;
    }
};

inline QString AppTitle() { return QStringLiteral("Ｚ！ for Windows95"); }

}  // namespace zenk::testing
