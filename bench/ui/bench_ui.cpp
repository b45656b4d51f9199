// The result list over 1,000 meetings: rebuilding it, and showing a selected meeting.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "frmZenk.h"
#include "text/text.h"

namespace {

constexpr int kMeetings = 1000;

// A report of the usual size: K about 300 lines of 79 bytes, W about 16.
std::string Report(int lines) {
    std::u16string text;
    for (int i = 0; i < lines; ++i)
        text += u" １( 1)シルバーパレード　 加藤浩     53.0 ???? D 82 D 82   76   77  Mn 76 Mx 82\r\n";
    return zenk::ToSjis(text);
}

struct Folder {
    Folder() {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("WFILE"));
        root.mkpath(QStringLiteral("KFILE"));
        const std::string w = Report(16), k = Report(300);
        for (int i = 0; i < kMeetings; ++i) {
            // yymmdd + place digit, one meeting per day back from the newest.
            QString key = QStringLiteral("%1%2%3%4").arg(90 + i / 300).arg(1 + (i / 25) % 12, 2, 10, QChar(u'0'))
                              .arg(1 + i % 25, 2, 10, QChar(u'0')).arg(i % 10);
            QFile wf(root.filePath(QStringLiteral("WFILE/W%1.dat").arg(key)));
            QFile kf(root.filePath(QStringLiteral("KFILE/K%1.dab").arg(key)));
            if (wf.open(QIODevice::WriteOnly)) wf.write(w.data(), qint64(w.size()));
            if (kf.open(QIODevice::WriteOnly)) kf.write(k.data(), qint64(k.size()));
        }
    }
    QTemporaryDir dir;
};

Folder& Meetings() {
    static Folder folder;
    return folder;
}

// The window lives from the first benchmark until main ends it, before the application:
// widgets must not outlive QApplication.
std::unique_ptr<zenk::Dialogs> gDialogs;
std::unique_ptr<zenk::frmZenk> gWindow;

zenk::frmZenk& Window() {
    if (!gWindow) {
        gDialogs = std::make_unique<zenk::Dialogs>();
        gWindow = std::make_unique<zenk::frmZenk>(zenk::ZenkOptions{
            Meetings().dir.path(), Meetings().dir.filePath(QStringLiteral("zenk.ini")), gDialogs.get()});
        gWindow->Form_Load();
        gWindow->show();   // selecting repaints the panes, as on the screen
    }
    return *gWindow;
}

void BM_RefreshFileList(benchmark::State& state) {
    zenk::frmZenk& window = Window();
    for (auto _ : state) window.RefreshFileList();
    state.counters["meetings"] = double(window.lstFiles->count());
}
BENCHMARK(BM_RefreshFileList)->Unit(benchmark::kMillisecond);

void BM_SelectMeeting(benchmark::State& state) {
    zenk::frmZenk& window = Window();
    int row = 0;
    for (auto _ : state) {
        row = (row + 37) % window.lstFiles->count();
        window.lstFiles->setCurrentRow(row);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SelectMeeting)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gWindow.reset();
    gDialogs.reset();
    return 0;
}
