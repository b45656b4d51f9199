/*
 * Parses a Markdown help text into a title and topics, then shows them with a search field and
 * topic list on the left and the topic page on the right. `open` parses the file, clears the
 * search and calls `filter` with no words, which lists every topic and selects the first. That
 * selection fires `currentRowChanged`, which calls `showTopic`. Each list item keeps its topic's
 * index in Qt::UserRole, so a filtered row maps back to the right topic.
 */
#include "HelpViewer.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>

#include "fonts.h"
#include "widgets.h"

namespace zenk {

HelpFile ParseHelpFile(const QString& text) {
    HelpFile file;
    HelpTopic* topic = nullptr;
    for (const QString& line : text.split(u'\n')) {
        QString plain = line;
        // Strips the carriage return of CRLF files. For example, "# Help\n## A\ntext\r\n" gives
        // the title "Help" and one topic "A" with the body "text".
        if (plain.endsWith(u'\r')) plain.chop(1);
        if (plain.startsWith(QLatin1String("## "))) {
            file.topics.push_back({plain.mid(3).trimmed(), {}});
            topic = &file.topics.back();
        } else if (!topic && plain.startsWith(QLatin1String("# "))) {
            file.title = plain.mid(2).trimmed();
        } else if (topic) {
            topic->body += plain + u'\n';
        }
    }
    for (HelpTopic& t : file.topics) t.body = t.body.trimmed();
    return file;
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowIcon(AppIcon());
    setWindowTitle(AppTitle() + QStringLiteral(" ヘルプ"));
    resize(720, 480);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* searchLabel = new QLabel(QStringLiteral("キーワード(&N):"));
    leftLayout->addWidget(searchLabel);
    search = new QLineEdit;
    searchLabel->setBuddy(search);
    search->setObjectName(QStringLiteral("search"));
    search->setClearButtonEnabled(true);
    leftLayout->addWidget(search);
    auto* topicsLabel = new QLabel(QStringLiteral("トピック(&T):"));
    leftLayout->addWidget(topicsLabel);
    topics = new QListWidget;
    topicsLabel->setBuddy(topics);
    topics->setObjectName(QStringLiteral("topics"));
    leftLayout->addWidget(topics);

    page = new QTextBrowser;
    page->setObjectName(QStringLiteral("page"));
    // Link clicks do not make the browser load another document in place of the topic.
    page->setOpenLinks(false);

    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(page);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 520});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(split);

    connect(search, &QLineEdit::textChanged, this, [this](const QString& words) { filter(words); });
    // The row is -1 while the list is cleared, and that row is ignored.
    connect(topics, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showTopic(topics->item(row)->data(Qt::UserRole).toInt());
    });
}

bool HelpViewer::open(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return false;
    file_ = ParseHelpFile(QString::fromUtf8(in.readAll()));
    if (!file_.title.isEmpty()) setWindowTitle(file_.title);
    // Clearing an empty field emits no textChanged, so `filter` is called directly to fill the
    // list.
    search->clear();
    filter({});
    return true;
}

void HelpViewer::filter(const QString& words) {
    // Splits on ASCII whitespace and on the ideographic space U+3000.
    static const QRegularExpression kSpaces(QStringLiteral("[\\s\\x{3000}]+"));
    const QStringList wanted = words.split(kSpaces, Qt::SkipEmptyParts);
    topics->clear();
    for (size_t i = 0; i < file_.topics.size(); ++i) {
        const HelpTopic& t = file_.topics[i];
        // With no words, all_of is true, so every topic is listed.
        bool all = std::all_of(wanted.begin(), wanted.end(), [&](const QString& w) {
            return t.title.contains(w, Qt::CaseInsensitive) || t.body.contains(w, Qt::CaseInsensitive);
        });
        if (!all) continue;
        auto* item = new QListWidgetItem(t.title, topics);
        item->setData(Qt::UserRole, int(i));
    }
    // Selecting row 0 shows that topic through `currentRowChanged`. When nothing matches, the page
    // is blanked instead.
    if (topics->count() > 0) topics->setCurrentRow(0);
    else page->clear();
}

void HelpViewer::showTopic(int index) {
    if (index < 0 || index >= int(file_.topics.size())) return;
    const HelpTopic& t = file_.topics[size_t(index)];
    page->setMarkdown(QStringLiteral("## ") + t.title + QStringLiteral("\n\n") + t.body);
}

}  // namespace zenk
