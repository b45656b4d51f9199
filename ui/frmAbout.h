// The About box: title, version, notices, and the way to the system information program.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "dialogs.h"

namespace zenk {

// "ﾊﾞｰｼﾞｮﾝ " and the version's major, minor and revision numbers.
QString VersionLine(const QString& version);

class frmAbout : public QDialog {
public:
    frmAbout(QWidget* parent, Dialogs& dialogs, const QString& version = QStringLiteral(ZENK_VERSION));

    void StartSysInfo();

    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* Label1;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Dialogs& dialogs_;
};

}  // namespace zenk
