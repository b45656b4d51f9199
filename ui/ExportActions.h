// ﾌｧｲﾙ menu items for the selected meeting beyond printing: export to CSV or JSON, save
// the printed pages as PDF, and the print preview.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>
#include <functional>

#include "folder/meetings.h"

class QPrintPreviewDialog;

namespace zenk {

class Dialogs;

class ExportActions : public QObject {
public:
    struct Texts {
        QString w, k;
    };
    // `selected`: the meeting the list's selected line stands for, or null. `texts`: the
    // W and K texts as the panes show them.
    ExportActions(QWidget* window, Dialogs& dialogs, std::function<const ZenkFile*()> selected,
                  std::function<Texts()> texts);

    // Adds the three items to the menu, enabled while a meeting is selected.
    void addTo(QMenu* menu);

    void exportMeeting();     // エクスポート(&E)...
    void savePdf();           // PDFに保存(&S)...
    void preview();           // 印刷ﾌﾟﾚﾋﾞｭｰ(&V)

    QAction* mnuExport = nullptr;
    QAction* mnuSavePdf = nullptr;
    QAction* mnuPreview = nullptr;

    // The save-file dialog: a path, or "" when cancelled. `filter` comes back as the one
    // the user chose. Tests answer it.
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggested,
                          const QString& filters, QString* filter)>
        askSaveFile;
    // Shows the preview dialog modally. Tests replace it.
    std::function<void(QPrintPreviewDialog& dialog)> showPreview;
    // Whether the pages draw the marks in colour.
    std::function<bool()> colourMarks = [] { return false; };

    static const QString kCsvRunners;
    static const QString kCsvRaces;
    static const QString kJson;

private:
    QWidget* window_;
    Dialogs& dialogs_;
    std::function<const ZenkFile*()> selected_;
    std::function<Texts()> texts_;
};

}  // namespace zenk
