#include "registry.h"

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

}  // namespace

bool RegistryFile::GetKeyValue(KeyRoot KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                               QString& KeyVal) {
    KeyVal.clear();
    if (!QFileInfo(path_).isReadable()) return false;
    QSettings store(path_, QSettings::IniFormat);
    QString key = RootName(KeyRoot) + u'/' + QString(KeyName).replace(u'\\', u'/');
    QVariant value = store.value(key + u'/' + SubKeyRef);
    if (!value.isValid()) return false;
    // The settings reader splits a value with commas into a list; a registry value is one text.
    QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',')
                                                            : value.toString();
    text = text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
    KeyVal = text.left(kValueBuffer - 1);
    return true;
}

}  // namespace zenk
