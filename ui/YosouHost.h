// The prediction run's host inside the prediction dialog: progress in the status bar's
// second panel, the run's message boxes over the dialog, one repaint per race.
#pragma once

#include <QLabel>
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

private:
    QWidget* owner_;
    QLabel* panel_;
    Dialogs& dialogs_;
};

QMessageBox::Icon ToQtIcon(MessageIcon icon);

}  // namespace zenk
