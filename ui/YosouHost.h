// The prediction run's host inside the prediction dialog: progress in the status bar's
// second panel, the run's message boxes over the dialog, one repaint per race, and the
// runs' remarks together once the batch is over.
#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "dialogs.h"
#include "port.h"

namespace zenk {

class YosouHost : public Host {
public:
    // `owner` carries the message boxes; `panel` is the progress panel (progressPanel).
    YosouHost(QWidget* owner, QLabel* panel, Dialogs& dialogs);

    void setProgress(const std::u16string& text) override;
    std::u16string progress() const override;
    // Waits for the user: the run stands still until the box is closed.
    void message(const std::u16string& text, const std::u16string& title, MessageIcon icon) override;
    void processEvents() override;
    // Kept until the batch of runs is over (showRemarks): a run goes on meanwhile.
    void remark(const std::u16string& text) override;

    // The remarks kept, in one box over the dialog, and forgotten; nothing when there are
    // none.
    void showRemarks();

private:
    QWidget* owner_;
    QLabel* panel_;
    Dialogs& dialogs_;
    QStringList remarks_;
};

QMessageBox::Icon ToQtIcon(MessageIcon icon);

}  // namespace zenk
