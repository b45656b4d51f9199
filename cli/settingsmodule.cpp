// zenk-cli-settings.so: the folder last chosen in the window, read from the window's
// settings store with Qt. zenk-cli loads it only when it needs that folder, so that the
// commands given a folder never map Qt.
#include <QSettings>
#include <QString>

#include <cstring>

extern "C" __attribute__((visibility("default"))) int zenk_setting(const char* file, const char* key, char* out,
                                                                   unsigned size) {
    QSettings store(QString::fromUtf8(file), QSettings::IniFormat);
    const QByteArray value = store.value(QString::fromUtf8(key)).toString().toUtf8();
    if (size == 0 || size_t(value.size()) >= size) return -1;
    std::memcpy(out, value.constData(), size_t(value.size()) + 1);
    return 0;
}
