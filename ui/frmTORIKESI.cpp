#include "frmTORIKESI.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <optional>

#include "fit.h"
#include "frmZenk.h"
#include "text/text.h"
#include "widgets.h"

namespace zenk {
namespace {

// The dialog has no default button: Enter presses only a button that has the focus
// (the dialog's filter does that), and nothing elsewhere.
QPushButton* FocusButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                         int width, int height) {
    QPushButton* button = MakeButton(parent, name, caption, left, top, width, height);
    button->setAutoDefault(false);
    button->installEventFilter(parent);
    return button;
}

// The row of the selected line; -1 when none is selected (a current row alone, as a
// list gets on focus, is no choice).
int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

// A horse number as the box may hold it: half-width digits only, up to the largest
// Integer. Anything pasted in another form is no horse number.
std::optional<int16_t> HorseNumber(const std::u16string& text) {
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > 32767) return std::nullopt;
    }
    return int16_t(value);
}

// The recorded scratches show their tabs as a short gap: the list's default tab stops
// would push the horse number out of sight. The line's text stays the entry text.
class TabGapDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        return QStyledItemDelegate::displayText(value, locale).replace(u'\t', QStringLiteral("  "));
    }
};

}  // namespace

bool UmaBanKeyAllowed(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Backspace:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Insert:
        return true;
    default:
        // The keypad's digits arrive with the same key codes and the keypad modifier.
        return qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9;
    }
}

bool ShiftedDigitKey(const QKeyEvent& e) {
    // The filter looks at the key, not at the character: Shift on a digit key is still that
    // digit key, so its character (which depends on the keyboard layout: "!" or "\"" on
    // Shift+2, and so on) goes into the box and the number check refuses it.
    if (!(e.modifiers() & Qt::ShiftModifier) || e.text().size() != 1) return false;
    return QStringLiteral("!@#$%^&*()\"'~").contains(e.text());
}

frmTORIKESI::frmTORIKESI(QWidget* parent, Dialogs& dialogs, const std::string& appFolder,
                         ScratchCollection& scratches)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs), appFolder_(appFolder), scratches_(scratches) {
    setObjectName(QStringLiteral("frmTORIKESI"));
    setWindowTitle(QStringLiteral("出走取消情報の設定"));
    setFixedSize(Px(5775), Px(4065));

    Label2 = MakeLabel(this, "Label2", QStringLiteral("出走取消の選択"), 120, 0, 1575, 255);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("日付 - 競馬場"), 120, 360, 1695, 255);
    lstFile = MakeList(this, "lstFile", 120, 600, 2055, 1680);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("レース"), 1920, 360, 855, 255);
    lstRace = MakeList(this, "lstRace", 2280, 600, 975, 1680);
    for (int i = 1; i <= 13; ++i) lstRace->addItem(Q(RaceLineText(i)));
    Label5 = MakeLabel(this, "Label5", QStringLiteral("馬番"), 3480, 360, 855, 255);

    txtUmaBan = new QLineEdit(this);
    txtUmaBan->setObjectName(QStringLiteral("txtUmaBan"));
    txtUmaBan->setGeometry(Px(3480), Px(600), Px(735), Px(495));
    txtUmaBan->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Horse numbers are typed as plain digits; the input method would bring full-width ones.
    txtUmaBan->setAttribute(Qt::WA_InputMethodEnabled, false);
    txtUmaBan->installEventFilter(this);

    cmdAdd = FocusButton(this, "cmdAdd", QStringLiteral("出走取消"), 3360, 1800, 1095, 495);
    cmdAdd->setEnabled(false);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Line1->setGeometry(0, Px(2400) - 1, Px(4440), 3);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("出走取り消し情報"), 120, 2520, 1935, 255);
    lstTorikesi = MakeList(this, "lstTorikesi", 120, 2760, 3135, 1140);
    lstTorikesi->setSortingEnabled(true);
    lstTorikesi->setItemDelegate(new TabGapDelegate(lstTorikesi));
    cmdDel = FocusButton(this, "cmdDel", QStringLiteral("削除"), 3360, 2760, 1095, 495);
    cmdDel->setEnabled(false);

    Line2 = new QFrame(this);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line2->setFrameShape(QFrame::VLine);
    Line2->setFrameShadow(QFrame::Sunken);
    Line2->setGeometry(Px(4560) - 1, Px(120), 3, Px(3840));

    cmdReturn = FocusButton(this, "cmdReturn", QStringLiteral("戻る"), 4680, 120, 975, 495);
    cmdYosou = FocusButton(this, "cmdYosou", QStringLiteral("予想実行"), 4680, 720, 975, 495);

    connect(lstFile, &QListWidget::itemSelectionChanged, this, [this] { UpdateAddButton(); });
    connect(lstRace, &QListWidget::itemSelectionChanged, this, [this] { UpdateAddButton(); });
    connect(txtUmaBan, &QLineEdit::textChanged, this, [this] { UpdateAddButton(); });
    connect(lstTorikesi, &QListWidget::itemSelectionChanged, this, [this] { lstTorikesi_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDel_Click(); });
    connect(cmdReturn, &QPushButton::clicked, this, [this] { cmdReturn_Click(); });
    connect(cmdYosou, &QPushButton::clicked, this, [this] { cmdYosou_Click(); });
    GrowToText(this);
}

void frmTORIKESI::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) Form_Load();
}

void frmTORIKESI::Form_Load() {
    cmdYosou->setEnabled(fYosou);
    Result = false;
    ListArchives(lstFile, appFolder_);
    lstTorikesi->clear();
    for (int i = 1; i <= scratches_.count(); ++i) lstTorikesi->addItem(Q(scratches_(i).key));
    UpdateAddButton();
}

void frmTORIKESI::UpdateAddButton() {
    cmdAdd->setEnabled(!TrimSpaces(txtUmaBan->text().toStdU16String()).empty() &&
                       SelectedRow(lstFile) >= 0 && SelectedRow(lstRace) >= 0);
}

void frmTORIKESI::lstTorikesi_Click() { cmdDel->setEnabled(SelectedRow(lstTorikesi) >= 0); }

bool frmTORIKESI::refuse(const QString& text, QWidget* focus) {
    dialogs_.message(this, text, AppTitle(), QMessageBox::Warning);
    focus->setFocus();
    return false;
}

void frmTORIKESI::cmdAdd_Click() {
    const int file = SelectedRow(lstFile);
    if (file < 0) {
        refuse(QStringLiteral("「日付 - 競馬場」を選んでください。"), lstFile);
        return;
    }
    const int race = SelectedRow(lstRace);
    if (race < 0) {
        refuse(QStringLiteral("レースを選んでください。"), lstRace);
        return;
    }
    const std::u16string horseText = TrimSpaces(txtUmaBan->text().toStdU16String());
    const std::optional<int16_t> horseNo = HorseNumber(horseText);
    if (!horseNo) {
        refuse(QStringLiteral("馬番を入力してください。"), txtUmaBan);
        return;
    }
    // The date and racecourse come from the label by position; an archive not named by
    // its 7-character key gives neither (and a longer name would match another meeting).
    const std::u16string label = lstFile->item(file)->text().toStdU16String();
    std::optional<CTorikesi> entry;
    if (LabelArchiveKey(label)) entry = MakeScratch(label, race + 1, *horseNo, horseText);
    if (!entry) {
        refuse(QStringLiteral("「") + Q(label) +
                   QStringLiteral("」は名前から日付と競馬場が分からないため、出走取消を設定できません。"),
               lstFile);
        return;
    }
    if (scratches_.contains(entry->key)) {
        dialogs_.message(this, QStringLiteral("すでに取り消されています。"), AppTitle(), QMessageBox::Warning);
        return;
    }
    lstTorikesi->addItem(Q(entry->key));
    scratches_.add(*entry);
}

void frmTORIKESI::cmdDel_Click() {
    if (scratches_.count() == 0) return;
    const int row = SelectedRow(lstTorikesi);
    if (row < 0) return;   // pressed again after a removal: nothing is chosen
    scratches_.remove(lstTorikesi->item(row)->text().toStdU16String());
    // The button stays as it is until the next click on the list; no line is chosen now.
    const QSignalBlocker quiet(lstTorikesi);
    delete lstTorikesi->takeItem(row);
    lstTorikesi->clearSelection();
    lstTorikesi->setCurrentRow(-1);
}

void frmTORIKESI::cmdReturn_Click() { reject(); }

void frmTORIKESI::cmdYosou_Click() {
    Result = true;
    accept();
}

bool frmTORIKESI::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (button->isEnabled()) button->click();
            return true;
        }
    }
    if (watched == txtUmaBan && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Esc and Tab belong to the dialog (cancel, next control), not to the box.
        if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab) return false;
        if (!UmaBanKeyAllowed(key) && !ShiftedDigitKey(*static_cast<QKeyEvent*>(e))) return true;
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace zenk
