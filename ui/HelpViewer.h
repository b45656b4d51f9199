// The help viewer: the system's help file, its topics in a list with a search field.
//
// The help file is Markdown text in UTF-8. Its "# " line is the file's title, and every
// "## " heading starts a topic that runs to the next one.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QTextBrowser>
#include <QWidget>
#include <vector>

namespace zenk {

struct HelpTopic {
    QString title;
    QString body;     // Markdown, without its heading
};

struct HelpFile {
    QString title;
    std::vector<HelpTopic> topics;
};

HelpFile ParseHelpFile(const QString& text);

class HelpViewer : public QWidget {
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Loads the file and shows its first topic. False when it cannot be read.
    bool open(const QString& path);
    // Lists only the topics whose title or text holds the words (all of them, any case).
    void filter(const QString& words);
    void showTopic(int index);

    QLineEdit* search;
    QListWidget* topics;
    QTextBrowser* page;

private:
    HelpFile file_;
};

}  // namespace zenk
