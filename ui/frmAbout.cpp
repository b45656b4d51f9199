/*
 * Builds the About dialog at a fixed size from twip coordinates: icon, title, version line,
 * description, notice, disclaimer, and the OK and system-information buttons. Labels then grow to
 * fit the installed fonts, and the dialog grows with them. paintEvent draws the etched separator
 * above the disclaimer. The system-information button looks up a program path through Dialogs'
 * registry layer and starts it through Dialogs. A message box appears when that fails.
 */
#include "frmAbout.h"

#include <QFileInfo>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "fit.h"
#include "fonts.h"
#include "registry.h"
#include "widgets.h"

namespace zenk {
namespace {

const QString kDisclaimer = QStringLiteral(
    "警告：このプログラムは著作権法および\r\n"
    "国際条約により保護されています。\r\n"
    "このプログラムの全部または一部を無断で\r\n"
    "複製・配布することは法律で禁じられて\r\n"
    "おり、違反者は処罰の対象となります。");

}  // namespace

QString VersionLine(const QString& version) {
    QStringList parts = version.split(u'.');
    while (parts.size() < 3) parts << QStringLiteral("0");
    QStringList numbers;
    for (int i = 0; i < 3; ++i) numbers << QString::number(parts[i].toInt());
    return QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + numbers.join(u'.');
}

frmAbout::frmAbout(QWidget* parent, Dialogs& dialogs, const QString& version)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(Px(5730), Px(3690));
    const QString title = AppTitle();
    setWindowTitle(title + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));

    picIcon = MakeLabel(this, "picIcon", {}, 240, 240, 540, 540);
    // A 32-pixel rendering of the application icon, centred in its label.
    picIcon->setPixmap(AppIcon().pixmap(32, 32));
    picIcon->setAlignment(Qt::AlignCenter);

    lblTitle = MakeLabel(this, "lblTitle", {}, 1050, 240, 3885, 480);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblTitle->setText(title);

    lblVersion = MakeLabel(this, "lblVersion", VersionLine(version), 1050, 780, 3885, 225);

    lblDescription = MakeLabel(this, "lblDescription",
                               QStringLiteral("開催データから各馬の能力を求め、\n"
                                              "レースを1000回走らせて予想します。"),
                               1050, 1125, 3885, 450);
    QPalette black = lblDescription->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    // The description is always drawn in black, whatever the palette says.
    lblDescription->setPalette(black);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("予想結果は参考としてご利用ください。"), 1080, 1800, 3975, 255);

    lblDisclaimer = MakeLabel(this, "lblDisclaimer", {}, 255, 2625, 3870, 945);
    lblDisclaimer->setFont(DefaultPaneFont());
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setText(kDisclaimer);

    cmdOK = MakeButton(this, "cmdOK", QStringLiteral("OK"), 4260, 2625, 1310, 345);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);   // Esc closes the dialog too

    cmdSysInfo = MakeButton(this, "cmdSysInfo", QStringLiteral("ｼｽﾃﾑ情報(&S)..."), 4260, 3075, 1310, 345);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });

    // The designed heights assume the reports' home fonts; where the installed fonts set
    // lines further apart, the labels (and the box below the notice) grow so no line is cut.
    for (QLabel* label : {lblTitle, lblVersion, lblDescription, Label1, lblDisclaimer})
        label->resize(label->width(),
                      std::max(label->height(), label->wordWrap() ? label->heightForWidth(label->width())
                                                                  : label->sizeHint().height()));
    // When the disclaimer grew, the fixed height grows to keep 120 twips below it.
    int bottom = lblDisclaimer->geometry().bottom() + Px(120);
    if (bottom > height()) setFixedSize(width(), bottom);
    // Then captions that need more width grow, and the dialog stays fixed-size at any new size.
    GrowToText(this);
}

void frmAbout::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    // The etched separator: a grey line with a white one just below it.
    QPainter p(this);
    // The line lies between the notice label, which ends at 2055 twips, and the disclaimer, which
    // starts at 2625.
    const int left = Px(90), right = Px(5654), y = Px(2445);
    p.fillRect(QRect(QPoint(left, y), QPoint(right, y)), QColor(0x80, 0x80, 0x80));
    p.fillRect(QRect(QPoint(Px(105), Px(2460)), QPoint(right, Px(2460) + 1)), Qt::white);
}

void frmAbout::StartSysInfo() {
    Registry& registry = dialogs_.registry();
    QString path;
    // The first value names the program itself. The second names a folder in which MSINFO32.EXE is
    // looked for.
    if (registry.GetKeyValue(KeyRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                             QStringLiteral("PATH"), path)) {
        // When the first value is found but the program does not start, the second key is not
        // tried and the message follows.
        if (dialogs_.startProgram(path)) return;
    } else if (registry.GetKeyValue(KeyRoot::LocalMachine,
                                    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                                    QStringLiteral("MSINFO"), path)) {
        QString program = path + QStringLiteral("/MSINFO32.EXE");
        if (QFileInfo(program).isFile() && dialogs_.startProgram(program)) return;
    }
    // Shown when neither value is found or when the program could not be started.
    dialogs_.message(this, QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"), AppTitle(),
                     QMessageBox::NoIcon);
}

}  // namespace zenk
