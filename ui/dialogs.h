// Everything the window asks of the desktop that a test must be able to answer: message
// boxes, the font dialog, pop-up menus, modal dialogs, the printer, the help viewer, the
// registry, the keyring and starting another program.
#pragma once

#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <memory>

#include "HelpViewer.h"

class QDialog;
class QMenu;
class QPoint;
class QPrinter;
class QWidget;

namespace zenk {

class Keyring;
class Registry;

// A font of symbols or pictures (emoji), which the font dialog does not offer: report text
// needs a font with letters.
bool IsSymbolFamily(const QString& family);

// Loads Qt's own Japanese texts (qtbase_ja from Qt's translations folder), so standard
// buttons read はい/いいえ and Qt's dialogs and context menus are Japanese. False when the
// translation is not installed.
bool LoadQtTranslations();

// What every start of the window sets on the application: its name (the settings and the
// single-instance check go by it), its version and Qt's Japanese texts. No display name:
// the platform would append it to every window title.
void PrepareApplication(const QString& appName);

// Commands of the help viewer.
inline constexpr int kHelpQuit = 2;     // close the system's help file
inline constexpr int kHelpFinder = 11;  // the topics window

class Dialogs {
public:
    Dialogs();
    virtual ~Dialogs();

    // A message box; returns the button the user chose.
    virtual QMessageBox::StandardButton message(QWidget* parent, const QString& text,
                                                const QString& title, QMessageBox::Icon icon,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // A message box with an OK button and, when `details` is not empty, a button that
    // shows them: a long list the text only counts.
    virtual void messageWithDetails(QWidget* parent, const QString& text, const QString& details,
                                    const QString& title, QMessageBox::Icon icon);

    // A message box with buttons of its own; the index of the button chosen, or -1 when
    // the box was closed otherwise.
    virtual int choose(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon,
                       const QStringList& buttons, int defaultIndex);

    // The folder dialog; "" when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& start);

    // The file dialog for several files; empty when cancelled.
    virtual QStringList chooseFiles(QWidget* parent, const QString& title, const QString& start,
                                    const QString& filter);

    // The save-file dialog, suggesting `suggested`; "" when cancelled. `filter`, when given,
    // holds the filter to start with and comes back as the one the user chose.
    virtual QString chooseSaveFile(QWidget* parent, const QString& title, const QString& suggested,
                                   const QString& filters, QString* filter);

    // The font dialog, prepared from `font`. True with the choice in `font`; false when
    // the user cancelled, or with `error` set when the dialog could not be shown.
    virtual bool chooseFont(QWidget* parent, QFont& font, QString& error);

    // Shows a pop-up menu at a screen position and waits until it closes.
    virtual void popup(QMenu* menu, const QPoint& globalPos);

    // Shows a dialog modally.
    virtual void showModal(QDialog* dialog);

    // The default printer, ready for a job; null when there is none.
    virtual std::unique_ptr<QPrinter> defaultPrinter();

    // The help viewer: `command` is kHelpFinder or kHelpQuit.
    virtual void help(QWidget* parent, const QString& helpFile, int command);

    // Starts a program in its own window, without a shell; false when it could not start.
    virtual bool startProgram(const QString& path);

    // The registry layer behind the About box's system information button.
    virtual Registry& registry();

    // The desktop's keyring, where the JRDB member's ID and password may be saved.
    virtual Keyring& keyring();

    // Folders searched for the help file, in order.
    void setHelpFolders(const QStringList& folders) { helpFolders_ = folders; }
    HelpViewer* helpViewer() const { return helpViewer_; }

private:
    QStringList helpFolders_;
    QPointer<HelpViewer> helpViewer_;
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<Keyring> keyring_;
};

}  // namespace zenk
