// The scratch dialog: records runners withdrawn after the race card was published, per
// meeting, race and horse number, into the session's scratch collection.
#pragma once

#include <QDialog>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <string>

#include "dialogs.h"
#include "input/torikesi.h"

namespace zenk {

// Whether a key of the horse number box reaches it: digits, keypad digits and the
// editing keys; everything else is discarded.
bool UmaBanKeyAllowed(int qtKey);
// Shift with a digit key, known by the character it gives on the usual layouts (US and
// Japanese): let through like the digit key itself.
bool ShiftedDigitKey(const QKeyEvent& e);

class frmTORIKESI : public QDialog {
public:
    frmTORIKESI(QWidget* parent, Dialogs& dialogs, const std::string& appFolder,
                ScratchCollection& scratches);

    // Set by the caller before the dialog is shown: enables "予想実行".
    bool fYosou = false;
    // Read by the caller after the dialog has closed: true when left with "予想実行".
    bool Result = false;

    // Opening the dialog; runs when it is shown.
    void Form_Load();

    void cmdAdd_Click();
    void cmdDel_Click();
    void cmdReturn_Click();
    void cmdYosou_Click();
    void lstTorikesi_Click();
    // The enabling rule of "出走取消", after every pick of a meeting or race and every
    // change of the horse number.
    void UpdateAddButton();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QListWidget* lstFile;
    QListWidget* lstRace;
    QLineEdit* txtUmaBan;
    QPushButton* cmdAdd;
    QFrame* Line1;
    QListWidget* lstTorikesi;
    QPushButton* cmdDel;
    QFrame* Line2;
    QPushButton* cmdReturn;
    QPushButton* cmdYosou;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool refuse(const QString& text, QWidget* focus);

    Dialogs& dialogs_;
    std::string appFolder_;
    ScratchCollection& scratches_;
};

}  // namespace zenk
