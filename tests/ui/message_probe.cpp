// Not a test: a probe that a test loads into the real zenk as a Qt generic plugin
// (QT_PLUGIN_PATH=<folder holding generic/>, QT_QPA_GENERIC_PLUGINS=zenkmessageprobe). The
// first message box the program shows is written to standard output as one JSON object
// (title, text, icon, buttons); then the box is left unanswered and the program ends with
// exit code 0. The program itself has no hook for tests.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace {

class MessageProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || done_) return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box) return false;
        done_ = true;
        QJsonArray buttons;
        for (QAbstractButton* b : box->buttons()) buttons.append(b->text());
        const QJsonObject shown{{"title", box->windowTitle()},
                                {"text", box->text()},
                                {"icon", int(box->icon())},
                                {"buttons", buttons}};
        const QByteArray line = QJsonDocument(shown).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        // Once the box waits in its own event loop: leaving every loop closes it unanswered
        // and returns from the program's main loop.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace

class MessageProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "message_probe.json")
public:
    QObject* create(const QString&, const QString&) override {
        // The application filters every event of every object before it is delivered.
        auto* probe = new MessageProbe;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "message_probe.moc"
