#include "ImportJrdb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "dialogs.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "folder/names.h"
#include "widgets.h"

namespace zenk {

namespace {

// Each file takes this many steps of the bar, filled as its bytes are read.
constexpr int kFileSteps = 1000;

// A summary longer than this (a folder of years, say) is cut short in the box: the
// first lines carry the counts, and the rest is named by its number.
constexpr int kShownLines = 40;

bool IsJrdbName(const QString& name) {
    for (const char* extension : {".txt", ".lzh", ".zip"})
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) return true;
    return false;
}

// Shows the import as it goes in the progress dialog, and lets the window live meanwhile:
// the import runs on the window's own thread.
class ProgressListener : public jrdb::ImportListener {
public:
    explicit ProgressListener(QProgressDialog& dialog) : dialog_(dialog) {}

    void fileStarted(const std::string& display, int index, int count) override {
        file_ = index;
        dialog_.setRange(0, std::max(count, 1) * kFileSteps);
        dialog_.setLabelText(QStringLiteral("JRDBデータを読んでいます（%1/%2）\n").arg(index + 1).arg(count) +
                             QString::fromStdString(display));
        dialog_.setValue(index * kFileSteps);
        QCoreApplication::processEvents();
    }

    void fileProgress(long, long long bytes, long long size) override {
        const int part = size > 0 ? int(std::min<long long>(bytes, size) * (kFileSteps - 1) / size) : 0;
        dialog_.setValue(file_ * kFileSteps + part);
        QCoreApplication::processEvents();
    }

    void deriving(const std::u16string& what, int index, int count) override {
        dialog_.setRange(0, std::max(count, 1));
        QString label = Q(what) + QStringLiteral("を書き出しています（%1/%2）").arg(index + 1).arg(count);
        if (!lastMeeting_.isEmpty()) label += u'\n' + lastMeeting_;
        dialog_.setLabelText(label);
        dialog_.setValue(index);
        QCoreApplication::processEvents();
    }

    void meetingWritten(const std::u16string& line) override { lastMeeting_ = Q(line); }

    bool cancelled() override {
        QCoreApplication::processEvents();
        return dialog_.wasCanceled();
    }

private:
    QProgressDialog& dialog_;
    int file_ = 0;
    QString lastMeeting_;
};

QString SummaryText(const jrdb::ImportSummary& summary) {
    QString heading = summary.cancelled        ? QStringLiteral("JRDBデータの取り込みを取り消しました。")
                      : summary.errors.empty() ? QStringLiteral("JRDBデータを取り込みました。")
                                               : QStringLiteral("JRDBデータの取り込みでエラーがありました。");
    const std::vector<std::u16string> lines = summary.lines(false, u"一覧は「詳細を表示」で見られます。");
    QStringList shown;
    for (size_t i = 0; i < lines.size() && i < size_t(kShownLines); ++i) shown << Q(lines[i]);
    if (lines.size() > size_t(kShownLines))
        shown << QStringLiteral("ほか %1 行").arg(qsizetype(lines.size()) - kShownLines);
    return heading + QStringLiteral("\n\n") + shown.join(u'\n');
}

// The courses too thin for a standard time, one a line, behind the box's details button.
QString SummaryDetails(const jrdb::ImportSummary& summary) {
    if (summary.thinCourses.empty()) return {};
    QStringList lines{QStringLiteral("基準タイムを作らなかったコース（括弧内はレース数）:")};
    for (const std::u16string& line : summary.thinCourseLines()) lines << Q(line);
    return lines.join(u'\n');
}

}  // namespace

QString JrdbFileFilter() {
    return QStringLiteral("JRDB データ (*.txt *.lzh *.zip *.TXT *.LZH *.ZIP);;すべてのファイル (*)");
}

DroppedData SortDropped(const QMimeData* data) {
    DroppedData sorted;
    if (!data || !data->hasUrls()) return sorted;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (info.isDir()) {
            sorted.jrdb << path;
        } else if (info.fileName().endsWith(QLatin1String(kArchiveExtension), Qt::CaseInsensitive) &&
                   IsValidArchiveKey(RemoveExtension(info.fileName().toStdU16String()))) {
            sorted.archives << path;
        } else if (IsJrdbName(info.fileName())) {
            sorted.jrdb << path;
        }
    }
    return sorted;
}

jrdb::ImportSummary ImportJrdbData(QWidget* parent, Dialogs& dialogs, const AppFolder& folder,
                                   const QStringList& inputs) {
    QProgressDialog progress(QStringLiteral("JRDBデータを読む準備をしています"), QStringLiteral("キャンセル"), 0,
                             kFileSteps, parent);
    progress.setObjectName(QStringLiteral("prgImport"));
    progress.setWindowTitle(QStringLiteral("JRDBデータの取り込み"));
    progress.setWindowModality(Qt::WindowModal);
    // Shown at once and kept up to the end, whatever the bar says meanwhile.
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.show();
    progress.setValue(0);

    std::vector<std::string> paths;
    paths.reserve(size_t(inputs.size()));
    for (const QString& input : inputs) paths.push_back(input.toStdString());

    ProgressListener listener(progress);
    jrdb::ImportSummary summary;
    try {
        summary = jrdb::ImportJrdb(folder, paths, jrdb::ImportOptions{}, listener);
    } catch (const std::exception& e) {
        // The window outlives a fault of the import: it is reported like any refusal.
        summary.errors.push_back(u"取り込みを続けられませんでした: " + QString::fromLocal8Bit(e.what()).toStdU16String());
    }
    progress.close();
    dialogs.messageWithDetails(parent, SummaryText(summary), SummaryDetails(summary), AppTitle(),
                               summary.ok() ? QMessageBox::Information : QMessageBox::Warning);
    return summary;
}

}  // namespace zenk
