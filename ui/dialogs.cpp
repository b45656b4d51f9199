/*
 * Default desktop implementation of Dialogs, plus application start-up helpers. Each dialog method
 * builds a Qt box or file dialog, runs it modally and maps the outcome back to a plain value. The
 * help viewer is created on the first kHelpFinder request and held by a QPointer, so it reads null
 * once Qt has deleted it. The registry and keyring are likewise created on first use and owned
 * through unique_ptr. The font dialog is filtered so it lists only families with letters.
 */
#include "dialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QLibraryInfo>
#include <QTranslator>
#include <QCoreApplication>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <vector>

#include "HelpViewer.h"
#include "Keyring.h"
#include "registry.h"
#include "widgets.h"

namespace zenk {

bool LoadQtTranslations() {
    // Kept for the life of the application; loaded once however often this is called.
    static QTranslator* translator = nullptr;
    // A repeat call returns true without loading again. A failed load leaves translator null, so
    // the next call tries again.
    if (translator) return true;
    // Parented to the application object, so it lives as long as the application does.
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

void PrepareApplication(const QString& appName) {
    QCoreApplication::setApplicationName(appName);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZENK_VERSION));
    LoadQtTranslations();
}

Dialogs::Dialogs() = default;
Dialogs::~Dialogs() {
    // The QPointer is null when the viewer was already deleted, for example along with its parent,
    // so it is not deleted twice.
    if (helpViewer_) delete helpViewer_.data();
}

QMessageBox::StandardButton Dialogs::message(QWidget* parent, const QString& text, const QString& title,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    // With NoButton, QMessageBox picks the default itself.
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void Dialogs::messageWithDetails(QWidget* parent, const QString& text, const QString& details,
                                 const QString& title, QMessageBox::Icon icon) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    if (!details.isEmpty()) box.setDetailedText(details);
    box.exec();
}

int Dialogs::choose(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon,
                    const QStringList& buttons, int defaultIndex) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> made;
    // Every button gets AcceptRole, so the choice is found by comparing clickedButton, not by the
    // role or the value exec returns.
    for (const QString& caption : buttons) made.push_back(box.addButton(caption, QMessageBox::AcceptRole));
    // An index out of range, such as -1 or 3 with three buttons, leaves the box without a default.
    if (defaultIndex >= 0 && defaultIndex < int(made.size()))
        box.setDefaultButton(static_cast<QPushButton*>(made[size_t(defaultIndex)]));
    box.exec();
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i]) return int(i);
    // Closing with Esc or the title bar's close button matches no button and gives -1.
    return -1;
}

QString Dialogs::chooseFolder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QStringList Dialogs::chooseFiles(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, start, filter);
}

QString Dialogs::chooseSaveFile(QWidget* parent, const QString& title, const QString& suggested,
                                const QString& filters, QString* filter) {
    return QFileDialog::getSaveFileName(parent, title, suggested, filters, filter);
}

bool IsSymbolFamily(const QString& family) {
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    // A family with no writing systems counts as symbols, as does any name containing "emoji" or
    // "symbol" in any case.
    return systems.isEmpty() || systems.contains(QFontDatabase::Symbol) ||
           family.contains(QStringLiteral("emoji"), Qt::CaseInsensitive) ||
           family.contains(QStringLiteral("symbol"), Qt::CaseInsensitive);
}

void OfferScriptFontsOnly(QFontDialog& dialog) {
    // The family list is the view whose entries are font families; its rows are hidden
    // again whenever the dialog refills it (a change of writing system does).
    for (QListView* view : dialog.findChildren<QListView*>()) {
        QAbstractItemModel* model = view->model();
        if (!model || model->rowCount() == 0) continue;
        // The dialog holds several list views (families, styles, sizes). The family list is the
        // one whose first entry is an installed family name.
        if (!QFontDatabase::families().contains(model->index(0, 0).data().toString())) continue;
        auto hide = [view, model] {
            for (int row = 0; row < model->rowCount(); ++row)
                view->setRowHidden(row, IsSymbolFamily(model->index(row, 0).data().toString()));
        };
        hide();
        QObject::connect(model, &QAbstractItemModel::modelReset, view, hide);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, view, hide);
        // Only the first matching view is filtered.
        break;
    }
}

// The error argument is never set here, so false always means the user cancelled.
bool Dialogs::chooseFont(QWidget* parent, QFont& font, QString&) {
    QFontDialog dialog(font, parent);
    // The non-native dialog is needed so its list views exist as child widgets that
    // OfferScriptFontsOnly can filter.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("フォント"));
    OfferScriptFontsOnly(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    font = dialog.selectedFont();
    return true;
}

void Dialogs::popup(QMenu* menu, const QPoint& globalPos) { menu->exec(globalPos); }

void Dialogs::showModal(QDialog* dialog) { dialog->exec(); }

std::unique_ptr<QPrinter> Dialogs::defaultPrinter() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void Dialogs::help(QWidget* parent, const QString& helpFile, int command) {
    // Quit closes the viewer only if it exists. Any command other than quit or kHelpFinder does
    // nothing.
    if (command == kHelpQuit) {
        if (helpViewer_) helpViewer_->close();
        return;
    }
    if (command != kHelpFinder) return;
    QString path;
    // The first folder holding the file wins. With no folders set, path stays empty and the
    // warning below is shown.
    for (const QString& folder : helpFolders_) {
        QString candidate = QDir(folder).filePath(helpFile);
        if (QFileInfo(candidate).isFile()) { path = candidate; break; }
    }
    // The viewer is created even when the file is missing, and is kept for later calls.
    if (!helpViewer_) helpViewer_ = new HelpViewer(parent);
    if (path.isEmpty() || !helpViewer_->open(path)) {
        message(parent, helpFile + QStringLiteral(" が見つかりません。"), AppTitle(),
                QMessageBox::Warning);
        return;
    }
    helpViewer_->show();
    helpViewer_->raise();
    helpViewer_->activateWindow();
}

bool Dialogs::startProgram(const QString& path) {
    // The path is run as a program of its own, never through a shell.
    return !path.isEmpty() && QProcess::startDetached(path, {});
}

Registry& Dialogs::registry() {
    if (!registry_) registry_ = std::make_unique<RegistryFile>();
    return *registry_;
}

Keyring& Dialogs::keyring() {
    if (!keyring_) keyring_ = std::make_unique<DesktopKeyring>();
    return *keyring_;
}

}  // namespace zenk
