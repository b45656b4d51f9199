#include "registry.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace zenk {
namespace {

QString RootName(KeyRoot root) {
    switch (root) {
        case KeyRoot::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
        case KeyRoot::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
        case KeyRoot::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
        case KeyRoot::Users: return QStringLiteral("HKEY_USERS");
    }
    return {};
}

// A registry text value is read into a buffer of this many bytes, its text ending at the
// first NUL.
constexpr int kValueBuffer = 1024;

// The settings reader splits an unquoted value with commas into a list and drops the
// blanks after each comma, but a registry value is one text: "C:\Tools, v2" must stay as
// written. The written text is the line "name=..." of the file whose value splits into
// exactly that list; without one, the items are joined as they were read.
QString WholeValue(const QString& path, const QString& name, const QStringList& items) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll());
        for (QStringView line : QStringView(text).split(u'\n')) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0 || line.left(eq).trimmed() != name) continue;
            const QString value = line.mid(eq + 1).trimmed().toString();
            QStringList parts = value.split(u',');
            for (QString& part : parts) part = part.trimmed();
            if (parts == items) return value;
        }
    }
    return items.join(u',');
}

}  // namespace

bool RegistryFile::GetKeyValue(KeyRoot KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                               QString& KeyVal) {
    KeyVal.clear();
    if (!QFileInfo(path_).isReadable()) return false;
    QSettings store(path_, QSettings::IniFormat);
    QString key = RootName(KeyRoot) + u'/' + QString(KeyName).replace(u'\\', u'/');
    QVariant value = store.value(key + u'/' + SubKeyRef);
    if (!value.isValid()) return false;
    QString text = value.typeId() == QMetaType::QStringList ? WholeValue(path_, SubKeyRef, value.toStringList())
                                                            : value.toString();
    text = text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
    KeyVal = text.left(kValueBuffer - 1);
    return true;
}

}  // namespace zenk
